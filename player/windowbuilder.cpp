#include "player/windowbuilder.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/olecolor.h"
#include "platform/controls/sevtext.h"
#include "platform/shell/shell.h"

#include <QCheckBox>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

// Splits a row at blanks; double quotes group, \" and \\ escape inside them.
std::optional<QStringList> tokenize(QStringView line)
{
    QStringList out;
    QString cur;
    bool inQuotes = false;
    bool have = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < line.size() && (line[i + 1] == u'"' || line[i + 1] == u'\\')) {
                cur += line[++i];
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            have = true;
        } else if (c.isSpace()) {
            if (have || !cur.isEmpty())
                out << cur;
            cur.clear();
            have = false;
        } else {
            cur += c;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (have || !cur.isEmpty())
        out << cur;
    return out;
}

const QSet<QString> &knownKinds()
{
    static const QSet<QString> kinds = {
        u"window"_s, u"label"_s, u"picture"_s, u"button"_s, u"togglebutton"_s, u"text"_s,
        u"dropdown"_s, u"progress"_s, u"list"_s, u"frame"_s, u"group"_s, u"checkbox"_s,
        u"line"_s, u"shape"_s, u"timer"_s, u"knob"_s, u"imagelist"_s};
    return kinds;
}

// Definitions name the classic "Arial"; these look and measure like it.
void substituteArial()
{
    static const bool once = [] {
        QFont::insertSubstitutions(u"Arial"_s, {u"Liberation Sans"_s, u"Arimo"_s,
                                                u"DejaVu Sans Condensed"_s});
        return true;
    }();
    Q_UNUSED(once);
}

QFont parseFont(const QString &spec, const QFont &base)
{
    QFont f = base;
    const QStringList parts = spec.split(u',', Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        f.setFamily(parts.at(0).trimmed());
    if (parts.size() > 1) {
        bool ok = false;
        const double pt = parts.at(1).toDouble(&ok);
        if (ok && pt > 0)
            f.setPointSizeF(pt);
    }
    for (qsizetype i = 2; i < parts.size(); ++i) {
        const QString attr = parts.at(i).trimmed();
        if (attr == u"bold")
            f.setBold(true);
        else if (attr == u"italic")
            f.setItalic(true);
        else if (attr == u"underline")
            f.setUnderline(true);
    }
    return f;
}

Qt::Alignment parseAlignment(const QString &s)
{
    if (s == u"center")
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (s == u"right")
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void setRoleColour(QWidget *w, QPalette::ColorRole role, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
}

QPixmap loadPicture(const QString &folder, const QString &file)
{
    if (file.isEmpty())
        return {};
    QPixmap pm(folder + u'/' + file);
    if (pm.isNull())
        qWarning("window definition: picture %s not found", qPrintable(file));
    return pm;
}

void applyButtonColours(MyButton *b, const ControlRow &row)
{
    using S = MyButton::State;
    const struct {
        const char16_t *key;
        S state;
        bool back;
    } keys[] = {
        {u"back", S::Normal, true},          {u"backover", S::Hover, true},
        {u"backfocus", S::Focus, true},      {u"backdown", S::Pressed, true},
        {u"backdisabled", S::Disabled, true}, {u"forecolor", S::Normal, false},
        {u"forecolorover", S::Hover, false}, {u"forecolorfocus", S::Focus, false},
        {u"forecolordown", S::Pressed, false}, {u"forecolordisabled", S::Disabled, false},
    };
    for (const auto &k : keys) {
        if (const auto c = parseOleColour(row.value(QString::fromUtf16(k.key)))) {
            if (k.back)
                b->setBackColor(k.state, *c);
            else
                b->setForeColor(k.state, *c);
        }
    }
    if (const auto c = parseOleColour(row.value(u"border"_s)))
        b->setBorderColor(*c);
}

} // namespace

QRect twipsToPixels(const QRect &twips)
{
    return QRect(twipsToPixels(twips.x()), twipsToPixels(twips.y()),
                 twipsToPixels(twips.width()), twipsToPixels(twips.height()));
}

std::optional<QColor> parseOleColour(const QString &text)
{
    bool ok = false;
    quint32 v = 0;
    if (text.startsWith(u"&H", Qt::CaseInsensitive))
        v = text.mid(2).toUInt(&ok, 16);
    else
        v = text.toUInt(&ok, 10);
    if (!ok || v > 0xFFFFFF)
        return std::nullopt;
    return oleColor(v);
}

std::optional<WindowDefinition> parseWindowDefinition(const QString &text, QString *error)
{
    auto fail = [error](int line, const QString &why) -> std::optional<WindowDefinition> {
        if (error)
            *error = u"line %1: %2"_s.arg(line).arg(why);
        return std::nullopt;
    };
    WindowDefinition def;
    bool haveWindow = false;
    QSet<QString> names;
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n + 1);
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto tokens = tokenize(line);
        if (!tokens)
            return fail(lineNo, u"unclosed quote"_s);
        if (tokens->size() < 6)
            return fail(lineNo, u"kind, name and four numbers expected"_s);
        ControlRow row;
        row.line = lineNo;
        row.kind = tokens->at(0);
        row.name = tokens->at(1);
        if (!knownKinds().contains(row.kind))
            return fail(lineNo, u"unknown kind "_s + row.kind);
        int nums[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            nums[i] = tokens->at(2 + i).toInt(&ok);
            if (!ok)
                return fail(lineNo, u"not a number: "_s + tokens->at(2 + i));
        }
        row.twips = QRect(nums[0], nums[1], nums[2], nums[3]);
        for (qsizetype i = 6; i < tokens->size(); ++i) {
            const QString &t = tokens->at(i);
            const qsizetype eq = t.indexOf(u'=');
            if (eq > 0)
                row.values.insert(t.left(eq), t.mid(eq + 1));
            else
                row.flags.insert(t);
        }
        if (row.kind == u"window") {
            if (haveWindow)
                return fail(lineNo, u"a second window row"_s);
            def.window = row;
            haveWindow = true;
            continue;
        }
        if (!haveWindow)
            return fail(lineNo, u"the window row must come first"_s);
        if (names.contains(row.name))
            return fail(lineNo, u"the name "_s + row.name + u" is taken"_s);
        const QString parent = row.value(u"parent"_s);
        if (!parent.isEmpty() && !names.contains(parent))
            return fail(lineNo, u"unknown parent "_s + parent);
        names.insert(row.name);
        def.controls << row;
    }
    if (!haveWindow)
        return fail(int(lines.size()), u"no window row"_s);
    return def;
}

std::optional<WindowDefinition> loadWindowDefinition(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + u": "_s + f.errorString();
        return std::nullopt;
    }
    QString why;
    auto def = parseWindowDefinition(QString::fromUtf8(f.readAll()), &why);
    if (!def && error)
        *error = path + u", "_s + why;
    return def;
}

QString resourcesFolder()
{
    return shell::programFolder() + u"/resources"_s;
}

BuiltWindow buildWindow(QWidget *form, const WindowDefinition &definition,
                        const QString &resourceFolder)
{
    substituteArial();
    BuiltWindow built;
    const ControlRow &win = definition.window;
    form->setObjectName(win.name);
    form->setWindowTitle(win.value(u"caption"_s));
    form->setFont(parseFont(win.value(u"font"_s), form->font()));
    form->resize(twipsToPixels(win.twips).size());
    built.picture = loadPicture(resourceFolder, win.value(u"picture"_s));
    built.keyColour = parseOleColour(win.value(u"key"_s)).value_or(QColor());

    const QColor labelFore = oleColor(0xE0E0E0);
    for (const ControlRow &row : definition.controls) {
        const QRect px = twipsToPixels(row.twips);
        QWidget *parent = form;
        if (const QString p = row.value(u"parent"_s); !p.isEmpty())
            parent = qobject_cast<QWidget *>(built.controls.value(p));
        if (!parent)
            parent = form;

        if (row.kind == u"timer") {
            auto *t = new QTimer(form);
            t->setObjectName(row.name);
            t->setInterval(row.value(u"interval"_s).toInt());
            if (row.has(u"running"_s))
                t->start();
            built.controls.insert(row.name, t);
            continue;
        }
        if (row.kind == u"knob") {
            KnobPlace k{row.name, px, row.values};
            built.knobs.insert(row.name, k);
            continue;
        }
        if (row.kind == u"imagelist") {
            QList<QPixmap> pictures;
            for (const QString &file : row.value(u"pictures"_s).split(u';', Qt::SkipEmptyParts))
                pictures << loadPicture(resourceFolder, file);
            built.imageLists.insert(row.name, pictures);
            continue;
        }

        QWidget *w = nullptr;
        const QString caption = row.value(u"caption"_s);
        if (row.kind == u"label" || row.kind == u"picture") {
            auto *l = new QLabel(parent);
            if (row.kind == u"label") {
                l->setText(caption);
                l->setTextFormat(Qt::PlainText);
                l->setWordWrap(row.has(u"wrap"_s));
                l->setAlignment(parseAlignment(row.value(u"align"_s)));
            } else {
                l->setAlignment(Qt::AlignCenter);
                l->setScaledContents(row.has(u"stretch"_s));
                const QPixmap pm = loadPicture(resourceFolder, row.value(u"picture"_s));
                if (!pm.isNull())
                    l->setPixmap(pm);
            }
            const QString fore = row.value(u"fore"_s);
            if (fore != u"default")
                setRoleColour(l, QPalette::WindowText, parseOleColour(fore).value_or(labelFore));
            w = l;
        } else if (row.kind == u"button" || row.kind == u"togglebutton") {
            auto *b = new MyButton(parent);
            b->setText(caption);
            b->setTag(row.value(u"tag"_s));
            b->setToggleMode(row.kind == u"togglebutton");
            b->setTogglevalue(row.has(u"down"_s));
            b->setPicture(loadPicture(resourceFolder, row.value(u"picture"_s)));
            applyButtonColours(b, row);
            w = b;
        } else if (row.kind == u"text" || row.kind == u"dropdown") {
            auto *t = new sevText(parent);
            const int defaultStyle = row.kind == u"text" ? sevText::TextField : sevText::DropDown;
            t->setStyle(row.value(u"style"_s, QString::number(defaultStyle)).toInt());
            t->setFont(parseFont(row.value(u"font"_s), form->font()));
            t->setCaption(caption);
            if (row.values.contains(u"captionwidth"_s))
                t->setCaptionWidth(twipsToPixels(row.value(u"captionwidth"_s).toInt()));
            t->setMaxLength(row.value(u"maxlength"_s).toInt());
            t->setAlignment(parseAlignment(row.value(u"align"_s)));
            t->setReadOnly(row.has(u"readonly"_s));
            t->setSorted(row.has(u"sorted"_s));
            t->setBackColor(parseOleColour(row.value(u"back"_s)).value_or(oleColor(0x404040)));
            t->setForeColor(parseOleColour(row.value(u"fore"_s)).value_or(oleColor(0xE0E0E0)));
            t->setBorderColor(parseOleColour(row.value(u"border"_s)).value_or(oleColor(0xE0E0E0)));
            t->setMarkerColor(parseOleColour(row.value(u"marker"_s)).value_or(oleColor(0xE0E0E0)));
            t->setText(row.value(u"text"_s));
            w = t;
        } else if (row.kind == u"progress") {
            auto *p = new QProgressBar(parent);
            p->setRange(0, 100);
            p->setValue(0);
            p->setTextVisible(false);
            p->setStyleSheet(u"QProgressBar { background: #202020; border: 1px solid #707070; }"
                             u"QProgressBar::chunk { background: #E0E0E0; }"_s);
            w = p;
        } else if (row.kind == u"list") {
            auto *v = new QTreeView(parent);
            v->setRootIsDecorated(false);
            v->setUniformRowHeights(true);
            v->setSelectionMode(QAbstractItemView::SingleSelection);
            v->setSelectionBehavior(QAbstractItemView::SelectRows);
            v->setEditTriggers(QAbstractItemView::NoEditTriggers);
            v->setHeaderHidden(row.has(u"headerhidden"_s));
            v->setFrameShape(QFrame::NoFrame);
            QPalette pal = v->palette();
            const QColor fore = parseOleColour(row.value(u"fore"_s)).value_or(labelFore);
            const QColor back = parseOleColour(row.value(u"back"_s)).value_or(oleColor(0x404040));
            pal.setColor(QPalette::Text, fore);
            pal.setColor(QPalette::Base, back);
            pal.setColor(QPalette::AlternateBase, back);
            pal.setColor(QPalette::Window, back);
            v->setPalette(pal);
            w = v;
        } else if (row.kind == u"frame" || row.kind == u"shape" || row.kind == u"line") {
            auto *f = new QFrame(parent);
            f->setFrameShape(QFrame::NoFrame);
            if (row.kind == u"shape") {
                const QColor back = parseOleColour(row.value(u"back"_s)).value_or(oleColor(0x404040));
                f->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 10px; }"_s
                                     .arg(row.name, back.name()));
            } else {
                const QString key = row.kind == u"line" ? u"fore"_s : u"back"_s;
                if (const auto c = parseOleColour(row.value(key))) {
                    setRoleColour(f, QPalette::Window, *c);
                    f->setAutoFillBackground(true);
                }
            }
            w = f;
        } else if (row.kind == u"group") {
            auto *g = new QGroupBox(caption, parent);
            setRoleColour(g, QPalette::WindowText, labelFore);
            w = g;
        } else if (row.kind == u"checkbox") {
            auto *c = new QCheckBox(caption, parent);
            setRoleColour(c, QPalette::WindowText, labelFore);
            w = c;
        }
        if (!w)
            continue;

        w->setObjectName(row.name);
        if (row.values.contains(u"font"_s) && !qobject_cast<sevText *>(w))
            w->setFont(parseFont(row.value(u"font"_s), form->font()));
        if (row.has(u"bold"_s)) {
            QFont f = w->font();
            f.setBold(true);
            w->setFont(f);
        }
        w->setGeometry(px);
        if (row.has(u"autosize"_s)) {
            w->setProperty("autoSize", true);
            w->adjustSize();
        }
        w->setToolTip(row.value(u"tooltip"_s));
        if (row.value(u"cursor"_s) == u"hand")
            w->setCursor(Qt::PointingHandCursor);
        if (row.has(u"disabled"_s))
            w->setEnabled(false);
        if (row.kind == u"picture") {
            if (const auto back = parseOleColour(row.value(u"back"_s))) {
                setRoleColour(w, QPalette::Window, *back);
                w->setAutoFillBackground(true);
            }
        }
        if (const auto c = parseOleColour(row.value(u"fore"_s)))
            w->setProperty("foreColor", *c);
        if (const auto c = parseOleColour(row.value(u"fill"_s)))
            w->setProperty("fillColor", *c);
        if (row.has(u"hidden"_s))
            w->hide();
        else
            w->show();
        built.controls.insert(row.name, w);
    }
    return built;
}

} // namespace tonvista
