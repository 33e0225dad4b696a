#include "player/stationlist.h"

#include "engine/database.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

QPointer<StationList> g_stationList;

// 330 twips at the skin's 15 twips per pixel: room for the scroll bar.
constexpr int NameColumnMargin = 330 / 15;

// Every named station by name. Only the fields the row fill shows are
// asked for, and of the name its start: the engine then decodes 9 fields a
// row instead of 23, all of them from the list's index.
const QString &reloadQuery()
{
    static const QString query = u"SELECT nr, %1 AS SenderName, SenderUrl, Bitrate, Land, Genre, Favorit,"
                                 u" beschreibung, bewertung FROM liste WHERE sendername <> '' Order By sendername"_s
                                     .arg(listedSenderName());
    return query;
}

} // namespace

StationList::StationList(QTreeView *listView1, std::function<void(const QString &)> showCount)
    : QObject(listView1)
    , m_view(listView1)
    , m_model(new StationListModel(this))
    , m_showCount(std::move(showCount))
{
    QTreeView *view = m_view;
    view->setModel(m_model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setIndentation(0);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSortingEnabled(false);
    view->setHeaderHidden(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setIconSize(RatingPictures::size());
    view->setTextElideMode(Qt::ElideRight);

    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    view->setPalette(palette);
    QFont font(u"Arial"_s);
    font.setPointSizeF(8.25);
    view->setFont(font);

    QHeaderView *header = view->header();
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int c = 0; c < StationListModel::ColumnCount; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, 0);
    }
    header->resizeSection(StationListModel::NameColumn, std::max(0, view->width() - NameColumnMargin));

    view->viewport()->installEventFilter(this);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int) { selectFirstRowOfFreshFill(first); });
}

void StationList::clear()
{
    m_model->clear();
}

ListFill StationList::fillFrom(const QString &query, const QVariantList &params)
{
    clear();
    ListFill result;
    DatabaseAction action(DatabaseWay::Read);
    if (!action.open() || !action.openRecordset(query, params))
        return result;
    result.opened = true;
    db::Recordset &rs = action.recordset();
    StationListFill fill(*m_model);
    for (; !rs.isEof(); ++result.resultRows) {
        if (!fill.addRow(rs))
            return result;
        if (!rs.moveNext())
            return result;
    }
    result.complete = true;
    return result;
}

bool StationList::reload()
{
    const ListFill fill = fillFrom(reloadQuery());
    if (!fill.opened || fill.resultRows == 0 || !fill.complete)
        return false;
    reloaded();
    return true;
}

void StationList::reloadWith(StationListModel::Storage rows)
{
    clear();
    m_model->appendRows(std::move(rows));
    reloaded();
}

void StationList::reloaded()
{
    if (m_view)
        m_view->header()->resizeSection(StationListModel::NameColumn,
                                        std::max(0, m_view->width() - NameColumnMargin));
    showCount();
}

void StationList::showCount()
{
    if (m_showCount)
        m_showCount(QString::number(m_model->rowCount()) + u" Sender"_s);
}

void StationList::selectCurrentStation()
{
    if (m_model->rowCount() == 0)
        return;
    const int row = m_model->findStation(CurrentStation.nr);
    if (row >= 0)
        selectAndShowRow(row);
}

void StationList::selectAndShowRow(int row)
{
    selectRow(row);
    if (m_view && row >= 0 && row < m_model->rowCount())
        m_view->scrollTo(m_model->index(row, StationListModel::NameColumn));
}

void StationList::unselectFirstRow()
{
    if (!m_view || m_model->rowCount() == 0)
        return;
    m_view->selectionModel()->select(m_model->index(0, StationListModel::NameColumn),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

int StationList::selectedRow() const
{
    if (!m_view || !m_view->selectionModel())
        return -1;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows(StationListModel::NameColumn);
    return rows.isEmpty() ? -1 : rows.first().row();
}

void StationList::selectRow(int row)
{
    if (!m_view || row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, StationListModel::NameColumn);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                         | QItemSelectionModel::Rows);
}

int StationList::rowAt(const QPoint &viewportPos) const
{
    if (!m_view)
        return -1;
    QModelIndex index = m_view->indexAt(viewportPos);
    if (!index.isValid()) {
        // Right of the columns, or on a zero-width one: ask the name column.
        const int x = m_view->header()->sectionViewportPosition(StationListModel::NameColumn);
        index = m_view->indexAt(QPoint(x + 1, viewportPos.y()));
    }
    return index.isValid() ? index.row() : -1;
}

bool StationList::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_view || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        Q_EMIT mouseMoved(static_cast<QMouseEvent *>(event)->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
               || event->type() == QEvent::MouseButtonDblClick) {
        // A click beside the name column acts on its row: hand the view the
        // same click inside the name column.
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (!m_view->indexAt(pos).isValid() && rowAt(pos) >= 0) {
            const int x = m_view->header()->sectionViewportPosition(StationListModel::NameColumn) + 1;
            const QPointF inside(x, mouse->position().y());
            QMouseEvent moved(mouse->type(), inside, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                              mouse->modifiers(), mouse->pointingDevice());
            QCoreApplication::sendEvent(m_view->viewport(), &moved);
            return true;
        }
        // The press has made its row the selected one.
        if (event->type() == QEvent::MouseButtonRelease)
            Q_EMIT mouseReleased(mouse->button(), mouse->globalPosition().toPoint());
    }
    return QObject::eventFilter(watched, event);
}

void StationList::selectFirstRowOfFreshFill(int first)
{
    // Rows added to an empty list select its first row.
    if (first == 0)
        selectRow(0);
}

StationList *attachStationList(QTreeView *listView1, std::function<void(const QString &)> showCount)
{
    g_stationList = new StationList(listView1, std::move(showCount));
    return g_stationList;
}

StationList *stationList()
{
    return g_stationList;
}

void ClearStationList()
{
    if (g_stationList)
        g_stationList->clear();
}

bool ReloadStationList()
{
    return g_stationList && g_stationList->reload();
}

std::optional<StationListModel::Storage> readStationListRows(db::Database &database)
{
    db::Recordset rs;
    if (!rs.open(database, reloadQuery(), db::RecordsetKind::Snapshot) || rs.isEof())
        return std::nullopt;
    StationListFill fill;
    do {
        if (!fill.addRow(rs) || !rs.moveNext())
            return std::nullopt;
    } while (!rs.isEof());
    return fill.take();
}

void ReloadStationListWith(StationListModel::Storage rows)
{
    if (g_stationList)
        g_stationList->reloadWith(std::move(rows));
}

void SelectCurrentStationInList()
{
    if (g_stationList)
        g_stationList->selectCurrentStation();
}

} // namespace tonvista
