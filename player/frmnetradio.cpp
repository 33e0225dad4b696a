#include "player/frmnetradio.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/olecolor.h"
#include "platform/shell/messagebox.h"
#include "player/frmmain.h"
#include "player/weblinks.h"

#include <QCloseEvent>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {
constexpr int SnapDistance = 350;

const QColor LabelColour = oleColor(0xE0E0E0);
const QColor ShadowColour = oleColor(0xC0C0C0);
const QColor HoverColour = oleColor(0x00FF00);

const auto StartHint = u"Wiedergabe durch Klick auf den Button"_s;
const auto SongTip = u"Mit Rechtsklick Titelname - Interpret in den Merkzettel kopieren"_s;

// The system's time format, without the zone some locales add to it.
QString timeFormat()
{
    QString fmt = QLocale::system().timeFormat(QLocale::LongFormat);
    fmt.remove(u't');
    return fmt.trimmed();
}

// Rows are merged in pairs, so no region grows one run at a time.
QRegion uniteAll(QList<QRegion> parts)
{
    if (parts.isEmpty())
        return {};
    while (parts.size() > 1) {
        QList<QRegion> next;
        next.reserve((parts.size() + 1) / 2);
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            next << parts.at(i).united(parts.at(i + 1));
        if (parts.size() % 2)
            next << parts.last();
        parts = std::move(next);
    }
    return parts.first();
}
} // namespace

int snapWindowEdge(int proposed, int screenExtent, int windowExtent)
{
    int v = proposed;
    if (v < SnapDistance)
        v = 0;
    if (v > screenExtent - SnapDistance - windowExtent)
        v = screenExtent - windowExtent;
    return v;
}

QPoint dragTarget(QPoint windowPos, QPoint mouse, QPoint grab, QSize screen, QSize window)
{
    const QPoint proposed = windowPos + mouse - grab;
    return QPoint(snapWindowEdge(proposed.x(), screen.width(), window.width()),
                  snapWindowEdge(proposed.y(), screen.height(), window.height()));
}

namespace {

// One axis of startPlace: the row from rowStart to rowEnd of the window lies
// within [areaStart, areaEnd) when the window starts at the result.
int keepRowInside(int centred, int areaStart, int areaEnd, int rowStart, int rowEnd)
{
    const int lowest = areaStart - rowStart;
    const int highest = areaEnd - rowEnd;
    if (lowest > highest)
        return highest;
    return std::clamp(centred, lowest, highest);
}

} // namespace

QPoint startPlace(const QRect &area, const QSize &window, const QRect &titleRow)
{
    QRect r(QPoint(), window);
    r.moveCenter(area.center());
    // A window that fits keeps its centre: the row lies inside already.
    return QPoint(keepRowInside(r.x(), area.left(), area.left() + area.width(), titleRow.left(),
                                titleRow.left() + titleRow.width()),
                  keepRowInside(r.y(), area.top(), area.top() + area.height(), titleRow.top(),
                                titleRow.top() + titleRow.height()));
}

QRegion CreateRegionFromImage(const QImage &image, const QColor &colour)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRgb key = colour.rgb() | 0xFF000000u;
    const int w = img.width();
    QList<QRegion> rows;
    rows.reserve(img.height());
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        QRegion row;
        int x = 0;
        while (x < w) {
            while (x < w && (line[x] | 0xFF000000u) == key)
                ++x;
            if (x >= w)
                break;
            const int start = x;
            while (x < w && (line[x] | 0xFF000000u) != key)
                ++x;
            row += QRect(start, y, x - start, 1);
        }
        if (!row.isEmpty())
            rows << row;
    }
    return uniteAll(std::move(rows));
}

QRegion CreateRegionFromForm(QWidget *form, const QColor &colour)
{
    if (!form || form->size().isEmpty())
        return {};
    QImage img(form->size(), QImage::Format_RGB32);
    img.fill(form->palette().color(QPalette::Window));
    form->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return CreateRegionFromImage(img, colour);
}

void ApplyTransparentColor(QWidget *form, const QColor &colour)
{
    const QRegion region = CreateRegionFromForm(form, colour);
    // A window with nothing left out needs no shape.
    if (region.isEmpty() || region == QRegion(form->rect()))
        form->clearMask();
    else
        form->setMask(region);
}

frmNetRadio::frmNetRadio(const QString &definitionPath, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    const QString path = definitionPath.isEmpty()
                             ? resourcesFolder() + u"/windows/frmNetRadio.form"_s
                             : definitionPath;
    const auto def = loadWindowDefinition(path, &m_error);
    if (!def) {
        qWarning("%s", qPrintable(m_error));
        setWindowTitle(u"Tonvista"_s);
        return;
    }
    m_built = buildWindow(this, *def, resourcesFolder());
    for (auto it = m_built.controls.cbegin(); it != m_built.controls.cend(); ++it)
        m_names.insert(it.value(), it.key());
    m_controls = findMainWindowControls(*this);
    if (auto *b = m_controls.btnRunter)
        m_imgDown = b->picture();
    m_imgUp = QPixmap(resourcesFolder() + u"/skin/arrow_up.png"_s);
    wireControls();
}

frmNetRadio::~frmNetRadio() = default;

QObject *frmNetRadio::control(QStringView name) const
{
    return m_built.controls.value(name.toString());
}

const KnobPlace *frmNetRadio::knobPlace(QStringView name) const
{
    const auto it = m_built.knobs.constFind(name.toString());
    return it == m_built.knobs.cend() ? nullptr : &it.value();
}

QList<QPixmap> frmNetRadio::imageList(QStringView name) const
{
    return m_built.imageLists.value(name.toString());
}

void frmNetRadio::wireControls()
{
    if (auto *b = m_controls.MyButton8)
        connect(b, &MyButton::clicked, this, &frmNetRadio::ToggleTransparency);
    if (auto *b = m_controls.btnRunter)
        connect(b, &MyButton::clicked, this, &frmNetRadio::ToggleListSize);
    if (auto *b = m_controls.btnWeb)
        connect(b, &MyButton::clicked, this, &frmNetRadio::OpenStationWebsite);
    if (auto *b = m_controls.MyButton7)
        connect(b, &MyButton::clicked, this, &frmNetRadio::OpenHelpPage);
    if (auto *b = m_controls.Command2)
        connect(b, &MyButton::clicked, this, &frmNetRadio::CloseMainWindow);
    if (auto *b = m_controls.Command4)
        connect(b, &MyButton::clicked, this, &frmNetRadio::MinimiseMainWindow);
    if (auto *t = m_controls.Timer2)
        connect(t, &QTimer::timeout, this, &frmNetRadio::UpdateClock);

    // Labels and pictures report clicks; the hover ones also report moves.
    static const QStringList hovered = {u"Label1(0)"_s, u"Label1(1)"_s, u"Image1"_s,
                                        u"lblDatum"_s,  u"lblBPS"_s,    u"lblName"_s,
                                        u"lblSong"_s};
    for (auto it = m_built.controls.cbegin(); it != m_built.controls.cend(); ++it) {
        auto *label = qobject_cast<QLabel *>(it.value());
        if (!label)
            continue;
        label->installEventFilter(this);
        if (hovered.contains(it.key()))
            label->setMouseTracking(true);
    }
}

void frmNetRadio::setProductCaption(const QString &caption)
{
    auto *dark = m_controls.Label1[0];
    auto *light = m_controls.Label1[1];
    if (!dark || !light)
        return;
    dark->setText(caption);
    light->setText(caption);
    light->setGeometry(dark->geometry().translated(1, 1));
    light->raise();
}

void frmNetRadio::sizeToPicture()
{
    if (!m_built.picture.isNull())
        resize(m_built.picture.deviceIndependentSize().toSize());
}

void frmNetRadio::setListSizePictures(const QPixmap &up, const QPixmap &down)
{
    m_imgUp = up;
    m_imgDown = down;
    if (auto *b = m_controls.btnRunter)
        b->setPicture(b->tag() == u"0" ? m_imgDown : m_imgUp);
}

void frmNetRadio::ApplyTransparentColor(const QColor &colour)
{
    tonvista::ApplyTransparentColor(this, colour);
}

void frmNetRadio::ToggleTransparency()
{
    auto *b = m_controls.MyButton8;
    if (!b)
        return;
    const bool down = b->togglevalue();
    b->setToolTip(down ? u"Ansicht nicht Transparent"_s : u"Ansicht Transparent"_s);
    sizeToPicture();
    ApplyTransparentColor(down ? keyColour() : opaqueKeyColour());
}

void frmNetRadio::ToggleListSize()
{
    auto *button = m_controls.btnRunter;
    auto *list = m_controls.ListView1;
    if (!button || !list)
        return;
    const bool large = button->tag() != u"0";
    button->setTag(large ? u"0"_s : u"1"_s);
    list->resize(list->width(), twipsToPixels(large ? 2055 : 3135));
    button->move(button->x(), twipsToPixels(large ? 8520 : 9600));
    button->setPicture(large ? m_imgDown : m_imgUp);
    button->setToolTip(large ? u"Liste vergrössern"_s : u"Liste verkleinern"_s);
}

void frmNetRadio::OpenProductSite()
{
    // A failure here is not reported.
    (void)openAddress(productSiteRootAddress());
}

void frmNetRadio::OpenStationWebsite()
{
    auto *b = m_controls.btnWeb;
    if (!b)
        return;
    const QString tag = b->tag();
    if (tag == u"?" || tag.isEmpty())
        return;
    const QUrl url = stationWebsiteUrl(tag);
    if (url.isEmpty())
        return;
    (void)openAddress(url.toString(QUrl::FullyEncoded));
}

void frmNetRadio::OpenHelpPage()
{
    if (openAddress(helpPageAddress()))
        return;
    shell::MsgBox(this, u"Die Hilfe-Datei konnte nicht aufgerufen werden!"_s,
                  u"Ungültiger Link!"_s, shell::MessageIcon::Warning);
}

void frmNetRadio::UpdateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    // The time's text changes once a second, the date's once a day: a tick
    // sets only what changed.
    if (!m_clockTime || time.second() != m_shownTime.second() || time.minute() != m_shownTime.minute()
        || time.hour() != m_shownTime.hour()) {
        if (!m_clockTime)
            m_clockTime = m_controls.lblZeit;
        m_shownTime = time;
        if (m_clockTime) {
            if (m_timeFormat.isEmpty())
                m_timeFormat = timeFormat();
            m_clockTime->setText(QLocale::system().toString(time, m_timeFormat));
            if (m_clockTime->property("autoSize").toBool())
                m_clockTime->adjustSize();
        }
    }
    if (now.date() != m_shownDate) {
        m_shownDate = now.date();
        if (auto *l = m_controls.lblDatum)
            l->setText(QLocale::system().toString(m_shownDate, QLocale::ShortFormat));
    }
}

void frmNetRadio::CloseMainWindow()
{
    close();
}

void frmNetRadio::MinimiseMainWindow()
{
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
    if (!m_backdrop)
        m_backdrop = new frmMain(this);
    m_backdrop->setWindowState(m_backdrop->windowState() | Qt::WindowMinimized);
}

frmMain *frmNetRadio::backdrop() const
{
    return m_backdrop.data();
}

void frmNetRadio::closeBackdrop()
{
    delete m_backdrop.data();
}

QColor frmNetRadio::foreColour(QStringView name) const
{
    auto *w = qobject_cast<QWidget *>(control(name));
    return w ? w->palette().color(QPalette::WindowText) : QColor();
}

void frmNetRadio::setForeColour(QStringView name, const QColor &colour)
{
    auto *w = qobject_cast<QWidget *>(control(name));
    if (!w)
        return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

void frmNetRadio::resetHoverColours()
{
    setForeColour(u"lblSong", LabelColour);
    setForeColour(u"Label1(1)", ShadowColour);
}

void frmNetRadio::hoverOver(const QString &name)
{
    if (name.startsWith(u"Label1(")) {
        setForeColour(u"Label1(1)", HoverColour);
    } else if (name == u"Image1" || name == u"lblDatum") {
        setForeColour(u"Label1(1)", ShadowColour);
    } else if (name == u"lblBPS" || name == u"lblName") {
        setForeColour(u"lblSong", LabelColour);
    } else if (name == u"lblSong") {
        auto *song = m_controls.lblSong;
        const QString caption = song->text().trimmed();
        if (caption.isEmpty() || caption.contains(StartHint)) {
            song->setToolTip(QString());
        } else {
            song->setToolTip(SongTip);
            setForeColour(u"lblSong", HoverColour);
        }
    }
}

void frmNetRadio::BeginWindowDrag(Qt::MouseButtons, int x, int y)
{
    setCursor(Qt::SizeAllCursor);
    m_grabX = x;
    m_grabY = y;
    m_dragging = true;
}

void frmNetRadio::DragWindow(Qt::MouseButtons buttons, int x, int y)
{
    for (auto name : {u"fraToolTip", u"Shape1"}) {
        if (auto *w = qobject_cast<QWidget *>(control(name)))
            w->hide();
    }
    if (buttons != Qt::NoButton && m_dragging) {
        const QScreen *s = screen();
        const QRect area = s ? s->geometry() : QRect(QPoint(), size());
        const int t = TwipsPerPixel;
        const QPoint local = pos() - area.topLeft();
        const QPoint to = dragTarget(local * t, QPoint(x, y), QPoint(m_grabX, m_grabY),
                                     area.size() * t, size() * t);
        move(area.topLeft() + QPoint(qRound(to.x() / double(t)), qRound(to.y() / double(t))));
    }
    resetHoverColours();
}

void frmNetRadio::EndWindowDrag()
{
    m_dragging = false;
    unsetCursor();
}

void frmNetRadio::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_built.picture.isNull()) {
        p.fillRect(rect(), oleColor(0x3A3A3A));
        return;
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.drawPixmap(0, 0, m_built.picture);
}

void frmNetRadio::mousePressEvent(QMouseEvent *event)
{
    // Only the face itself drags; a press on a control is the control's.
    const QPoint at = event->position().toPoint();
    if (childAt(at)) {
        event->ignore();
        return;
    }
    BeginWindowDrag(event->buttons(), at.x() * TwipsPerPixel, at.y() * TwipsPerPixel);
}

void frmNetRadio::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (!m_dragging && childAt(at)) {
        event->ignore();
        return;
    }
    DragWindow(event->buttons(), at.x() * TwipsPerPixel, at.y() * TwipsPerPixel);
}

void frmNetRadio::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    if (event->buttons() == Qt::NoButton)
        EndWindowDrag();
}

void frmNetRadio::closeEvent(QCloseEvent *event)
{
    Q_EMIT aboutToClose();
    Q_EMIT unloading();
    event->accept();
}

void frmNetRadio::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Centred on its screen at the first showing, the title row always
    // within reach.
    if (const QScreen *s = screen())
        move(startPlace(s->availableGeometry(), size(), titleRow()));
}

QRect frmNetRadio::titleRow() const
{
    QRect row;
    for (const QWidget *w : std::initializer_list<const QWidget *>{m_controls.lblZeit, m_controls.MyButton7,
                                                                     m_controls.Command4, m_controls.Command2}) {
        if (w)
            row |= QRect(w->mapTo(this, QPoint()), w->size());
    }
    return row.isEmpty() ? rect() : row;
}

bool frmNetRadio::eventFilter(QObject *watched, QEvent *event)
{
    const auto it = m_names.constFind(watched);
    if (it == m_names.cend())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
            hoverOver(it.value());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        auto *w = static_cast<QWidget *>(watched);
        if (w->rect().contains(me->position().toPoint())) {
            if (it.value().startsWith(u"Label1(") && me->button() == Qt::LeftButton)
                OpenProductSite();
            Q_EMIT labelClicked(it.value(), me->button());
        }
        return true;
    }
    case QEvent::MouseButtonPress:
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tonvista
