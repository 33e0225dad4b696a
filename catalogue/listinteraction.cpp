#include "catalogue/listinteraction.h"

#include "player/codetables.h"
#include "engine/database.h"
#include "engine/showntext.h"
#include "player/frmbilder.h"
#include "player/helpers.h"
#include "player/stationlist.h"
#include "player/stationlistmodel.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// The hourglass over the program while a station is read.
class WaitCursor final
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

void setPicture(QLabel *label, const QPixmap &picture)
{
    if (label)
        label->setPixmap(picture);
}

void setText(QLabel *label, const QString &text)
{
    if (label)
        label->setText(text);
}

// A name wider than its centred label would lose both ends: it ends in
// "…" instead, as in the list.
void setElidedText(QLabel *label, const QString &text)
{
    if (label)
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->contentsRect().width()));
}

} // namespace

int Zufallszahl(int low, int high)
{
    // The system's generator, seeded once: a generator seeded from the clock
    // at every call gives two picks within one tick the same row.
    const double r = QRandomGenerator::global()->generateDouble(); // 0 <= r < 1
    return std::min(high, int(low + r * (double(high) - low + 1)));
}

ListInteraction::ListInteraction(const ListInteractionControls &controls, StationList &list, QObject *parent)
    : QObject(parent)
    , m_c(controls)
    , m_list(list)
    , m_menu(new QMenu(controls.window))
{
    m_menu->setObjectName(u"Menue"_s);
    m_entries[0] = m_menu->addAction(u"Markierten Radiosender bearbeiten"_s);
    m_entries[0]->setObjectName(u"MarkiertBearbeiten"_s);
    m_menu->addSeparator()->setObjectName(u"nbg"_s);
    m_entries[1] = m_menu->addAction(u"Markierten Radiosender als fehlerhaft melden"_s);
    m_entries[1]->setObjectName(u"RadiosenderFehler"_s);
    m_menu->addSeparator()->setObjectName(u"ddf"_s);
    m_entries[2] = m_menu->addAction(u"Radiosender zuf\u00e4llig aussuchen ..."_s);
    m_entries[2]->setObjectName(u"ZufallsSender"_s);
}

void ListInteraction::connectControls()
{
    connect(m_entries[0], &QAction::triggered, this, &ListInteraction::editStationRequested);
    connect(m_entries[1], &QAction::triggered, this, &ListInteraction::reportStationRequested);
    connect(m_entries[2], &QAction::triggered, this, &ListInteraction::ZufallsSender);
    if (QTreeView *view = m_c.listView1) {
        view->viewport()->setMouseTracking(true);
        connect(view, &QAbstractItemView::clicked, this, &ListInteraction::ListClick);
    }
    connect(&m_list, &StationList::mouseMoved, this, &ListInteraction::ListMouseMove);
    if (m_c.fraToolTip)
        m_c.fraToolTip->installEventFilter(this);
    connect(&m_list, &StationList::mouseReleased, this, &ListInteraction::ListMouseUp);
}

QMenu *ListInteraction::menu() const
{
    return m_menu;
}

void ListInteraction::SetStationMenuBitmaps()
{
    const frmBilder &store = frmBilder::instance();
    m_entries[0]->setIcon(store.imgEdit());
    m_entries[1]->setIcon(store.imgDel());
    m_entries[2]->setIcon(store.imgSync());
}

void ListInteraction::readSelectedStation()
{
    const int row = m_list.selectedRow();
    {
        const WaitCursor wait;
        ReadStationRecord(qint16(m_list.model()->row(row).number));
    }
    Q_EMIT currentStationChanged();
}

void ListInteraction::ListClick()
{
    if (m_list.selectedRow() < 0)
        return;
    readSelectedStation();
    if (m_c.command1)
        m_c.command1->setEnabled(true);
}

void ListInteraction::ListMouseUp(Qt::MouseButton button, const QPoint &globalPos)
{
    if (button != Qt::RightButton || m_list.selectedRow() < 0)
        return;
    readSelectedStation();
    if (m_menu)
        m_menu->popup(globalPos);
}

void ListInteraction::ZufallsSender()
{
    const int rows = m_list.model()->rowCount();
    if (rows < 2)
        return;
    m_list.selectAndShowRow(Zufallszahl(1, rows) - 1);
}

void ListInteraction::showPanel(bool shown)
{
    for (QWidget *w : {m_c.shape1.data(), m_c.fraToolTip.data()}) {
        if (w)
            w->setVisible(shown);
    }
    // The frame lies in front of its backdrop.
    if (shown && m_c.fraToolTip)
        m_c.fraToolTip->raise();
}

bool ListInteraction::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_c.fraToolTip && event->type() == QEvent::Show)
        panelShown();
    else if (watched == m_c.fraToolTip && event->type() == QEvent::Hide)
        panelHidden();
    return QObject::eventFilter(watched, event);
}

void ListInteraction::panelShown()
{
    QWidget *window = m_c.window;
    if (!window || !m_c.shape1 || window->mask().isEmpty() || !m_shapeWithPanel.isEmpty())
        return;
    // Shape1's rounded rectangle, as the window builder draws it.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(m_c.shape1->geometry()), 10, 10);
    m_shapeWithoutPanel = window->mask();
    m_shapeWithPanel = m_shapeWithoutPanel.united(QRegion(outline.toFillPolygon().toPolygon()));
    window->setMask(m_shapeWithPanel);
}

void ListInteraction::panelHidden()
{
    QWidget *window = m_c.window;
    // A shape the window has set anew since (its view changed) stays.
    if (window && !m_shapeWithPanel.isEmpty() && window->mask() == m_shapeWithPanel)
        window->setMask(m_shapeWithoutPanel);
    m_shapeWithPanel = QRegion();
    m_shapeWithoutPanel = QRegion();
}

void ListInteraction::fillPanel(int row)
{
    const StationListModel &model = *m_list.model();
    setElidedText(m_c.lblSendername, model.shownText(row, StationListModel::NameColumn));
    // The stored "096" shows as 96 kbps.
    const double rate = leadingNumber(model.text(row, StationListModel::BitrateColumn));
    setText(m_c.lblBitrateX, QString::number(rate) + u" kbps"_s);
    setText(m_c.lblGenreX, model.shownText(row, StationListModel::GenreColumn));
    setText(m_c.lblBeschreibungX, model.shownText(row, StationListModel::BeschreibungColumn));
    const frmBilder &store = frmBilder::instance();
    setPicture(m_c.imgFavoritX, favoritFromListText(model.text(row, StationListModel::FavoritColumn))
                                    ? store.imgYes()
                                    : store.imgNo());
    // A code outside the table leaves the flag of the station shown before.
    if (const auto country = findCountryRow(model.text(row, StationListModel::LandColumn)))
        setPicture(m_c.imgLandX, countryFlag(*country));
}

void ListInteraction::ListMouseMove(const QPoint &viewportPos)
{
    // The memo list and the info and update windows keep the focus.
    for (const auto name : {u"frmUpdate", u"frmInfo", u"frmMerkzettel"}) {
        if (IsFormLoaded(QString::fromUtf16(name)))
            return;
    }
    QTreeView *view = m_c.listView1;
    if (!view)
        return;
    view->setFocus(Qt::MouseFocusReason);
    if (m_list.model()->rowCount() == 0) {
        showPanel(false);
        setHoverKey(QString());
        return;
    }
    const int row = m_list.rowAt(viewportPos);
    QString key;
    if (row >= 0) {
        fillPanel(row);
        key = wholeName(row);
    }
    // The panel changes only when the mouse reaches another station or
    // leaves the rows.
    if (key == m_hoverKey)
        return;
    setHoverKey(key);
    showPanel(!key.isEmpty());
}

QString ListInteraction::wholeName(int row)
{
    const StationListModel &model = *m_list.model();
    const QString listed = model.text(row, StationListModel::NameColumn);
    // The list reads the start of each name: one that fills it may go on
    // in the file, which is read once for the row the mouse is over.
    if (listed.size() < ListedNameCharacters)
        return listed;
    const int number = model.stationNumber(row);
    if (m_wholeName.number != number || m_wholeName.listed != listed) {
        const std::optional<StoredStationRow> stored = readStationRow(qint16(number));
        if (!stored || stored->SenderName.typeId() != QMetaType::QString)
            return listed;
        m_wholeName = {number, listed, stored->SenderName.toString()};
    }
    return m_wholeName.whole;
}

void ListInteraction::setHoverKey(const QString &key)
{
    m_hoverKey = key;
    // The list's tooltip shows the name; the key stays the name as stored.
    if (m_c.listView1)
        m_c.listView1->setToolTip(plainToolTip(key));
}

} // namespace tonvista
