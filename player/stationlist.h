#pragma once

// The main window's station list ListView1: its columns, pictures and
// selection, the full reload by name and the selection of the current
// station. The window creates the QTreeView; attachStationList takes it.

#include "player/stationlistmodel.h"

#include <QObject>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <optional>

namespace tonvista {

namespace db {
class Database;
}

// What a fill of the list from a query found.
struct ListFill {
    bool opened = false;     // the query could be read
    bool complete = false;   // every row of the result was read and taken
    qsizetype resultRows = 0; // rows of the result read, listed or not
};

class StationList final : public QObject
{
    Q_OBJECT
public:
    // Sets the view's model, columns, rating pictures (ImageList1), colours
    // and one-row selection. showCount receives txtCount's text.
    StationList(QTreeView *listView1, std::function<void(const QString &)> showCount);

    [[nodiscard]] QTreeView *view() const { return m_view; }
    [[nodiscard]] StationListModel *model() const { return m_model; }

    void clear();
    [[nodiscard]] bool reload();
    // reload() with its rows read already (readStationListRows).
    void reloadWith(StationListModel::Storage rows);
    // Empties the list and fills it from a query on liste, read the way to
    // read; values bind to its "?" in order. A row whose listed fields
    // cannot be shown ends the fill; the rows before it stay.
    ListFill fillFrom(const QString &query, const QVariantList &params = {});
    void selectCurrentStation();
    // Sets txtCount to the number of rows followed by " Sender".
    void showCount();

    // The row under a point of the view's viewport, anywhere across the
    // row, or -1.
    [[nodiscard]] int rowAt(const QPoint &viewportPos) const;
    [[nodiscard]] int selectedRow() const;
    void selectRow(int row);
    // Selects and shows row (0-based).
    void selectAndShowRow(int row);
    // Takes the highlight from the first row, where a fresh fill put it.
    void unselectFirstRow();

Q_SIGNALS:
    // The mouse moved over the list (a point of its viewport), or a button
    // went up over it; a click beside the name column counts once.
    void mouseMoved(const QPoint &viewportPos);
    void mouseReleased(Qt::MouseButton button, const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectFirstRowOfFreshFill(int first);
    void reloaded();

    QPointer<QTreeView> m_view;
    StationListModel *m_model = nullptr;
    std::function<void(const QString &)> m_showCount;
};

// Binds the program-wide station list to the window's list view; the list
// lives as long as the view.
StationList *attachStationList(QTreeView *listView1, std::function<void(const QString &)> showCount);
[[nodiscard]] StationList *stationList();

// Removes every row.
void ClearStationList();
// Refills the list with every named station by name. False when the file
// or the query cannot be opened, the query yields no row, or a listed row
// lacks a field the list shows; the rows added before stay.
[[nodiscard]] bool ReloadStationList();
// The rows ReloadStationList shows, read through database, which the caller
// opened the way to read; on any thread, as nothing of a window is touched.
// Nothing where ReloadStationList would fail.
[[nodiscard]] std::optional<StationListModel::Storage> readStationListRows(db::Database &database);
// ReloadStationList with the rows that readStationListRows read: only the
// window's part of it.
void ReloadStationListWith(StationListModel::Storage rows);
// Selects and shows the row of CurrentStation.nr; changes nothing when no
// row has that number.
void SelectCurrentStationInList();

} // namespace tonvista
