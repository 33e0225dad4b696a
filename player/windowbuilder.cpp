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
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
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
        u"line"_s, u"shape"_s, u"timer"_s, u"knob"_s, u"imagelist"_s, u"command"_s,
        u"textbox"_s, u"listbox"_s};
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

std::optional<WindowStyle> parseWindowStyle(const ControlRow &window)
{
    using B = WindowStyle::Border;
    static const QHash<QString, B> borders = {
        {u"none"_s, B::None}, {u"fixedsingle"_s, B::FixedSingle},
        {u"fixeddialog"_s, B::FixedDialog}, {u"sizable"_s, B::Sizable}};
    WindowStyle style;
    const QString border = window.value(u"border"_s, u"sizable"_s);
    const auto it = borders.constFind(border);
    if (it == borders.cend())
        return std::nullopt;
    style.border = *it;
    style.controlBox = !window.has(u"nocontrolbox"_s);
    style.minButton = window.has(u"minbutton"_s);
    style.maxButton = window.has(u"maxbutton"_s);
    style.modal = window.has(u"modal"_s);
    return style;
}

void applyWindowStyle(QWidget *window, const WindowStyle &style, const QSize &insideSize)
{
    using B = WindowStyle::Border;
    Qt::WindowFlags flags = window->windowFlags() & Qt::WindowType_Mask;
    if (style.border == B::None) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // Only the boxes the style names: no close box means none at all.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style.controlBox)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style.minButton)
            flags |= Qt::WindowMinimizeButtonHint;
        if (style.maxButton)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    window->setWindowFlags(flags);
    if (style.border == B::Sizable)
        window->resize(insideSize);
    else
        window->setFixedSize(insideSize);
}

std::optional<QList<ListColumn>> parseListColumns(const QString &text)
{
    QList<ListColumn> columns;
    for (const QString &part : text.split(u';')) {
        const qsizetype colon = part.lastIndexOf(u':');
        if (colon < 0)
            return std::nullopt;
        bool ok = false;
        const int width = part.mid(colon + 1).toInt(&ok);
        if (!ok || width < 0)
            return std::nullopt;
        columns << ListColumn{part.left(colon), width};
    }
    return columns;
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
            if (!parseWindowStyle(row))
                return fail(lineNo, u"unknown border "_s + row.value(u"border"_s));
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
        if (row.kind == u"list" && row.values.contains(u"columns"_s)
            && !parseListColumns(row.value(u"columns"_s)))
            return fail(lineNo, u"columns are text:twips;... "_s + row.value(u"columns"_s));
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

namespace {

// What every maker of a control needs: the row, the parent, the window's
// font and fore colour, the pictures' folder.
struct MakeContext {
    const ControlRow &row;
    QWidget *parent;
    QWidget *form;
    QColor labelFore;
    const QString &resourceFolder;

    [[nodiscard]] QString caption() const { return row.value(u"caption"_s); }
    [[nodiscard]] std::optional<QColor> colour(const QString &key) const
    {
        return parseOleColour(row.value(key));
    }
    [[nodiscard]] QColor colour(const QString &key, const QColor &fallback) const
    {
        return colour(key).value_or(fallback);
    }
};

void fillGround(QWidget *w, const QColor &colour)
{
    setRoleColour(w, QPalette::Window, colour);
    w->setAutoFillBackground(true);
}

QWidget *makeLabel(const MakeContext &c)
{
    auto *l = new QLabel(c.parent);
    if (c.row.kind == u"label") {
        l->setText(c.caption());
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(c.row.has(u"wrap"_s));
        l->setAlignment(parseAlignment(c.row.value(u"align"_s)));
    } else {
        l->setAlignment(Qt::AlignCenter);
        l->setScaledContents(c.row.has(u"stretch"_s));
        const QPixmap pm = loadPicture(c.resourceFolder, c.row.value(u"picture"_s));
        if (!pm.isNull())
            l->setPixmap(pm);
    }
    const QString fore = c.row.value(u"fore"_s);
    if (fore != u"default")
        setRoleColour(l, QPalette::WindowText, parseOleColour(fore).value_or(c.labelFore));
    if (const auto back = c.colour(u"back"_s))
        fillGround(l, *back);
    return l;
}

QWidget *makeButton(const MakeContext &c)
{
    auto *b = new MyButton(c.parent);
    b->setText(c.caption());
    b->setTag(c.row.value(u"tag"_s));
    b->setToggleMode(c.row.kind == u"togglebutton");
    b->setTogglevalue(c.row.has(u"down"_s));
    b->setPicture(loadPicture(c.resourceFolder, c.row.value(u"picture"_s)));
    applyButtonColours(b, c.row);
    return b;
}

QWidget *makeCommand(const MakeContext &c)
{
    auto *b = new QPushButton(c.caption(), c.parent);
    // A plain button is pressed by a click or its key, never by Enter
    // elsewhere in the window.
    b->setAutoDefault(false);
    return b;
}

QWidget *makeSevText(const MakeContext &c)
{
    const ControlRow &row = c.row;
    auto *t = new sevText(c.parent);
    const int defaultStyle = row.kind == u"text" ? sevText::TextField : sevText::DropDown;
    t->setStyle(row.value(u"style"_s, QString::number(defaultStyle)).toInt());
    t->setMultiLine(row.has(u"multiline"_s));
    t->setEditable(row.has(u"editable"_s));
    t->setFont(parseFont(row.value(u"font"_s), c.form->font()));
    t->setCaption(c.caption());
    if (row.values.contains(u"captionwidth"_s))
        t->setCaptionWidth(twipsToPixels(row.value(u"captionwidth"_s).toInt()));
    t->setCaptionColors(c.colour(u"captionfrom"_s, t->captionGradientStart()),
                        c.colour(u"captionto"_s, t->captionGradientEnd()));
    t->setCaptionForeColor(c.colour(u"captionfore"_s, t->captionForeColor()));
    t->setUnitText(row.value(u"unit"_s));
    t->setMaxLength(row.value(u"maxlength"_s).toInt());
    t->setAlignment(parseAlignment(row.value(u"align"_s)));
    t->setReadOnly(row.has(u"readonly"_s));
    t->setSorted(row.has(u"sorted"_s));
    t->setBackColor(c.colour(u"back"_s, oleColor(0x404040)));
    t->setForeColor(c.colour(u"fore"_s, oleColor(0xE0E0E0)));
    t->setBorderColor(c.colour(u"border"_s, oleColor(0xE0E0E0)));
    t->setMarkerColor(c.colour(u"marker"_s, oleColor(0xE0E0E0)));
    t->setText(row.value(u"text"_s));
    return t;
}

void colourTextWidget(QWidget *w, const QColor &fore, const QColor &back)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, fore);
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::AlternateBase, back);
    pal.setColor(QPalette::Window, back);
    w->setPalette(pal);
}

QWidget *makeTextBox(const MakeContext &c)
{
    auto *e = new QLineEdit(c.parent);
    const int maxLength = c.row.value(u"maxlength"_s).toInt();
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setAlignment(parseAlignment(c.row.value(u"align"_s)));
    e->setReadOnly(c.row.has(u"readonly"_s));
    e->setText(c.row.value(u"text"_s));
    colourTextWidget(e, c.colour(u"fore"_s, c.labelFore), c.colour(u"back"_s, oleColor(0xFFFFFF)));
    return e;
}

QWidget *makeListBox(const MakeContext &c)
{
    auto *l = new QListWidget(c.parent);
    l->setSortingEnabled(c.row.has(u"sorted"_s));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    colourTextWidget(l, c.colour(u"fore"_s, c.labelFore), c.colour(u"back"_s, oleColor(0x404040)));
    return l;
}

void addListColumns(QTreeView *v, const QList<ListColumn> &columns)
{
    auto *model = new QStandardItemModel(0, int(columns.size()), v);
    for (int i = 0; i < columns.size(); ++i)
        model->setHeaderData(i, Qt::Horizontal, columns.at(i).text);
    v->setModel(model);
    QHeaderView *header = v->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int i = 0; i < columns.size(); ++i) {
        header->resizeSection(i, twipsToPixels(columns.at(i).width));
        v->setColumnHidden(i, columns.at(i).width == 0);
    }
}

QWidget *makeList(const MakeContext &c)
{
    auto *v = new QTreeView(c.parent);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setHeaderHidden(c.row.has(u"headerhidden"_s));
    v->setFrameShape(QFrame::NoFrame);
    colourTextWidget(v, c.colour(u"fore"_s, c.labelFore), c.colour(u"back"_s, oleColor(0x404040)));
    if (const auto columns = parseListColumns(c.row.value(u"columns"_s));
        columns && c.row.values.contains(u"columns"_s))
        addListColumns(v, *columns);
    return v;
}

QWidget *makeProgress(const MakeContext &c)
{
    auto *p = new QProgressBar(c.parent);
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    p->setStyleSheet(u"QProgressBar { background: #202020; border: 1px solid #707070; }"
                     u"QProgressBar::chunk { background: #E0E0E0; }"_s);
    return p;
}

QWidget *makeFrame(const MakeContext &c)
{
    auto *f = new QFrame(c.parent);
    f->setFrameShape(QFrame::NoFrame);
    if (c.row.kind == u"shape") {
        const QColor back = c.colour(u"back"_s, oleColor(0x404040));
        f->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 10px; }"_s
                             .arg(c.row.name, back.name()));
        return f;
    }
    if (c.row.has(u"framed"_s))
        f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    if (const auto colour = c.colour(c.row.kind == u"line" ? u"fore"_s : u"back"_s))
        fillGround(f, *colour);
    return f;
}

// A caption in fore= (the window's label colour unless given) on back=.
void colourCaptioned(QWidget *w, const MakeContext &c)
{
    setRoleColour(w, QPalette::WindowText, c.colour(u"fore"_s, c.labelFore));
    if (const auto back = c.colour(u"back"_s))
        fillGround(w, *back);
}

QWidget *makeGroup(const MakeContext &c)
{
    auto *g = new QGroupBox(c.caption(), c.parent);
    colourCaptioned(g, c);
    return g;
}

QWidget *makeCheckBox(const MakeContext &c)
{
    auto *box = new QCheckBox(c.caption(), c.parent);
    colourCaptioned(box, c);
    box->setChecked(c.row.has(u"checked"_s));
    return box;
}

QWidget *makeWidget(const MakeContext &c)
{
    using Maker = QWidget *(*)(const MakeContext &);
    static const QHash<QString, Maker> makers = {
        {u"label"_s, makeLabel},       {u"picture"_s, makeLabel},      {u"button"_s, makeButton},
        {u"togglebutton"_s, makeButton}, {u"command"_s, makeCommand},  {u"text"_s, makeSevText},
        {u"dropdown"_s, makeSevText},  {u"textbox"_s, makeTextBox},    {u"listbox"_s, makeListBox},
        {u"progress"_s, makeProgress}, {u"list"_s, makeList},          {u"frame"_s, makeFrame},
        {u"shape"_s, makeFrame},       {u"line"_s, makeFrame},         {u"group"_s, makeGroup},
        {u"checkbox"_s, makeCheckBox},
    };
    const Maker make = makers.value(c.row.kind);
    return make ? make(c) : nullptr;
}

// What every widget takes from its row, whatever its kind.
void applyCommon(QWidget *w, const ControlRow &row, const QWidget *form)
{
    w->setObjectName(row.name);
    if (row.values.contains(u"font"_s) && !qobject_cast<sevText *>(w))
        w->setFont(parseFont(row.value(u"font"_s), form->font()));
    if (row.has(u"bold"_s)) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }
    w->setGeometry(twipsToPixels(row.twips));
    if (row.has(u"autosize"_s)) {
        w->setProperty("autoSize", true);
        w->adjustSize();
    }
    w->setToolTip(row.value(u"tooltip"_s));
    if (row.value(u"cursor"_s) == u"hand")
        w->setCursor(Qt::PointingHandCursor);
    if (row.has(u"disabled"_s))
        w->setEnabled(false);
    if (const auto c = parseOleColour(row.value(u"fore"_s)))
        w->setProperty("foreColor", *c);
    if (const auto c = parseOleColour(row.value(u"fill"_s)))
        w->setProperty("fillColor", *c);
    if (row.has(u"hidden"_s))
        w->hide();
    else
        w->show();
}

// Rows that make no widget: timers, knob places, picture lists.
bool buildNonWidget(QWidget *form, const ControlRow &row, const QString &resourceFolder,
                    BuiltWindow &built)
{
    if (row.kind == u"timer") {
        auto *t = new QTimer(form);
        t->setObjectName(row.name);
        t->setInterval(row.value(u"interval"_s).toInt());
        if (row.has(u"running"_s))
            t->start();
        built.controls.insert(row.name, t);
        return true;
    }
    if (row.kind == u"knob") {
        built.knobs.insert(row.name, KnobPlace{row.name, twipsToPixels(row.twips), row.values});
        return true;
    }
    if (row.kind == u"imagelist") {
        QList<QPixmap> pictures;
        for (const QString &file : row.value(u"pictures"_s).split(u';', Qt::SkipEmptyParts))
            pictures << loadPicture(resourceFolder, file);
        built.imageLists.insert(row.name, pictures);
        return true;
    }
    return false;
}

} // namespace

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
    if (const auto back = parseOleColour(win.value(u"back"_s)))
        fillGround(form, *back);
    built.picture = loadPicture(resourceFolder, win.value(u"picture"_s));
    built.keyColour = parseOleColour(win.value(u"key"_s)).value_or(QColor());
    built.style = parseWindowStyle(win).value_or(WindowStyle());

    const QColor labelFore = parseOleColour(win.value(u"fore"_s)).value_or(oleColor(0xE0E0E0));
    for (const ControlRow &row : definition.controls) {
        if (buildNonWidget(form, row, resourceFolder, built))
            continue;
        QWidget *parent = form;
        if (const QString p = row.value(u"parent"_s); !p.isEmpty())
            parent = qobject_cast<QWidget *>(built.controls.value(p));
        if (!parent)
            parent = form;
        QWidget *w = makeWidget({row, parent, form, labelFore, resourceFolder});
        if (!w)
            continue;
        applyCommon(w, row, form);
        built.controls.insert(row.name, w);
    }
    return built;
}

} // namespace tonvista
