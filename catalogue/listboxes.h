#pragma once

// The five boxes above the station list: the filter, genre, country and
// order drop-downs and the free-text search. A pick in a drop-down, or a
// key in the search box, rebuilds the whole list from one query; the boxes
// never combine, and the one whose choice the list shows is marked green.

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace tonvista {

class StationList;
class sevText;
struct ListQuery;

struct ListBoxControls {
    QPointer<sevText> cboFiltern;
    QPointer<sevText> cboGenre;
    QPointer<sevText> cboLand;
    QPointer<sevText> cboSortieren;
    QPointer<sevText> txtSuche;
    QPointer<QWidget> knob1;      // takes the focus after a drop-down's rebuild
};

class ListBoxes final : public QObject
{
    Q_OBJECT

public:
    ListBoxes(const ListBoxControls &controls, StationList &list, QObject *parent = nullptr);

    // Focus, pick and key notifications of the five boxes to their handlers.
    void connectControls();

    // The box that last got the focus: "filtern", "genre", "land",
    // "sortieren" or "suche"; "sortieren" from the start.
    [[nodiscard]] QString ActiveFilter() const { return m_activeFilter; }
    void MarkActiveFilter(const QString &box) { m_activeFilter = box; }

    // The drop-downs' picks. Each acts only while ActiveFilter names its
    // box, and changes nothing while another action holds the database.
    void ApplyListFilter();
    void FilterByGenre();
    void FilterByCountry();
    void SortStationList();

    // The search box: every key going down puts the drop-downs back; going
    // up, it searches (two characters or more) or shows the full list.
    void ResetFilterBoxes();
    void SearchStations();

private:
    // Steps 1 and 2 of every pick: false when the pick does not act.
    [[nodiscard]] bool acts(const sevText *box, const QString &name) const;
    void putBackAllBut(const sevText *box);
    // The rebuild: the list from the query, the box's
    // marker, the count and the selection, the user's input held.
    void rebuild(const ListQuery &query, sevText *box, bool marked);
    void focusMasterKnob();

    ListBoxControls m_c;
    StationList &m_list;
    QString m_activeFilter = QStringLiteral("sortieren");
};

} // namespace tonvista
