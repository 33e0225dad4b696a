/*
 * Keeps the rows of a preset list view in step with preset slots held in the view's
 * QStandardItemModel. Each cell shows a shortened text but stores the whole text under
 * WholeTextRole; slotAt reads that role, so names survive a round trip uncut. Rows are 1-based in
 * this class's methods and 0-based in the model. Selections made by the program set m_selecting,
 * so only user choices emit clicked.
 */
#include "catalogue/presetlist.h"

#include "engine/showntext.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>

namespace tonvista {

namespace {
enum Column { ButtonColumn = 0, NameColumn = 1, NumberColumn = 2 };

// The row shows the text cut; the slot keeps it whole.
constexpr int WholeTextRole = Qt::UserRole;

QStandardItem *textItem(const QString &text)
{
    // shownText gives the displayed form, while the role keeps the input unchanged, so cutting
    // never reaches a stored slot.
    auto *item = new QStandardItem(shownText(text));
    item->setData(text, WholeTextRole);
    // The flags leave out Qt::ItemIsEditable, so the user cannot type into the cells.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}
} // namespace

PresetList::PresetList(QTreeView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_model(view ? qobject_cast<QStandardItemModel *>(view->model()) : nullptr)
{
    // Without a view or a standard model nothing is connected, and the other methods guard on
    // these and do nothing or return empty results.
    if (!m_view || !m_model)
        return;
    connect(m_view, &QTreeView::clicked, this, [this] {
        if (selectedRow() > 0)
            Q_EMIT clicked();
    });
    // currentRowChanged covers moves made with the keyboard; a single mouse click can fire both
    // signals, so clicked may arrive twice for one choice.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_selecting && current.isValid() && selectedRow() > 0)
                    Q_EMIT clicked();
            });
}

int PresetList::count() const
{
    return m_model ? m_model->rowCount() : 0;
}

void PresetList::ClearPresetList()
{
    if (!m_model)
        return;
    // Removing from the last row down keeps the indices of the rows still to be removed unchanged.
    for (int row = m_model->rowCount() - 1; row >= 0; --row)
        m_model->removeRow(row);
}

bool PresetList::fill()
{
    ClearPresetList();
    QList<PresetSlot> stored;
    if (!readPresetSlots(stored))
        return false;
    for (const PresetSlot &s : stored)
        addRow(s);
    clearSelection();
    return true;
}

void PresetList::addRow(const PresetSlot &s)
{
    if (!m_model)
        return;
    // The first column gets the next slot number as text, for example "3" when two rows already
    // exist.
    QList<QStandardItem *> items{textItem(QString::number(m_model->rowCount() + 1)),
                                 textItem(s.name)};
    // The number is stored only when the model has a third column; otherwise slotAt finds no item
    // there and reads the number as empty.
    if (m_model->columnCount() > NumberColumn)
        items << textItem(s.number);
    m_model->appendRow(items);
}

PresetSlot PresetList::slotAt(int row) const
{
    if (!m_model || row < 1 || row > m_model->rowCount())
        return {};
    const auto text = [this, row](int column) {
        const QStandardItem *item = m_model->item(row - 1, column);
        return item ? item->data(WholeTextRole).toString() : QString();
    };
    return {text(NumberColumn), text(NameColumn)};
}

void PresetList::setSlot(int row, const PresetSlot &s)
{
    if (!m_model || row < 1 || row > m_model->rowCount())
        return;
    m_model->setItem(row - 1, NameColumn, textItem(s.name));
    if (m_model->columnCount() > NumberColumn)
        m_model->setItem(row - 1, NumberColumn, textItem(s.number));
}

QList<PresetSlot> PresetList::allSlots() const
{
    QList<PresetSlot> all;
    for (int row = 1; row <= count(); ++row)
        all << slotAt(row);
    return all;
}

int PresetList::selectedRow() const
{
    if (!m_view || !m_view->selectionModel())
        return 0;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // Adding 1 turns the model's 0-based row into the 1-based row this class uses.
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void PresetList::selectRow(int row)
{
    if (!m_view || !m_model || row < 1 || row > m_model->rowCount())
        return;
    // m_selecting is true only around this call, so the currentRowChanged handler ignores the
    // change.
    m_selecting = true;
    m_view->setCurrentIndex(m_model->index(row - 1, ButtonColumn));
    m_selecting = false;
}

void PresetList::clearSelection()
{
    if (!m_view || !m_view->selectionModel())
        return;
    m_selecting = true;
    m_view->selectionModel()->clear();
    m_selecting = false;
}

} // namespace tonvista
