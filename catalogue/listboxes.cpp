#include "catalogue/listboxes.h"

#include "catalogue/stationqueries.h"
#include "platform/controls/olecolor.h"
#include "platform/controls/sevtext.h"
#include "engine/database.h"
#include "player/inputhold.h"
#include "player/stationlist.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

const QColor Neutral = oleColor(0xE0E0E0);
const QColor Active = oleColor(0x00FF00);

// Characters, not UTF-16 units: a letter beyond the first plane is one.
qsizetype characterCount(const QString &text)
{
    qsizetype n = 0;
    for (const QChar c : text)
        n += !c.isLowSurrogate();
    return n;
}

void putBack(sevText *box, const QString &placeholder)
{
    if (!box)
        return;
    box->setText(placeholder);
    box->setMarkerColor(Neutral);
}

} // namespace

ListBoxes::ListBoxes(const ListBoxControls &controls, StationList &list, QObject *parent)
    : QObject(parent)
    , m_c(controls)
    , m_list(list)
{
}

void ListBoxes::connectControls()
{
    const struct {
        sevText *box;
        const char16_t *name;
        void (ListBoxes::*pick)();
    } drops[] = {
        {m_c.cboFiltern, u"filtern", &ListBoxes::ApplyListFilter},
        {m_c.cboGenre, u"genre", &ListBoxes::FilterByGenre},
        {m_c.cboLand, u"land", &ListBoxes::FilterByCountry},
        {m_c.cboSortieren, u"sortieren", &ListBoxes::SortStationList},
    };
    for (const auto &d : drops) {
        if (!d.box)
            continue;
        const QString name = QString::fromUtf16(d.name);
        connect(d.box, &sevText::gotFocus, this, [this, name] { MarkActiveFilter(name); });
        connect(d.box, &sevText::selectionChange, this, d.pick);
    }
    if (sevText *search = m_c.txtSuche) {
        connect(search, &sevText::gotFocus, this, [this] { MarkActiveFilter(u"suche"_s); });
        connect(search, &sevText::keyDown, this, &ListBoxes::ResetFilterBoxes);
        connect(search, &sevText::keyUp, this, &ListBoxes::SearchStations);
    }
}

bool ListBoxes::acts(const sevText *box, const QString &name) const
{
    // While another action (the catalogue update) holds the database, a
    // rebuild could neither read nor leave that action's pair alone: the
    // pick then changes nothing, so boxes and list still match.
    return box && m_activeFilter == name && !isSharedPairHeld();
}

void ListBoxes::putBackAllBut(const sevText *box)
{
    if (box != m_c.cboFiltern)
        putBack(m_c.cboFiltern, u"Filtern"_s);
    if (box != m_c.cboGenre)
        putBack(m_c.cboGenre, u"Genre"_s);
    if (box != m_c.cboLand)
        putBack(m_c.cboLand, u"Land"_s);
    if (box != m_c.cboSortieren)
        putBack(m_c.cboSortieren, u"Sortieren"_s);
    if (box != m_c.txtSuche)
        putBack(m_c.txtSuche, QString());
}

void ListBoxes::rebuild(const ListQuery &query, sevText *box, bool marked)
{
    // Nothing in here lets a window message through; the user's input
    // meanwhile waits for the list, and the window stays as it is drawn.
    const InputHold hold;
    // A query that cannot be read (the engine refuses the pattern) leaves
    // the list empty.
    (void)m_list.fillFrom(query.sql, query.params);
    if (box)
        box->setMarkerColor(marked ? Active : Neutral);
    m_list.showCount();
    if (query.fullListByName)
        m_list.selectCurrentStation();
    else
        m_list.unselectFirstRow();
}

void ListBoxes::focusMasterKnob()
{
    if (m_c.knob1)
        m_c.knob1->setFocus(Qt::OtherFocusReason);
}

void ListBoxes::ApplyListFilter()
{
    sevText *box = m_c.cboFiltern;
    if (!acts(box, u"filtern"_s))
        return;
    putBackAllBut(box);
    if (box->text() == u"Alle")
        box->setText(u"Filtern"_s);
    // A text that is none of the entries keeps the list as it is.
    if (const auto query = filterQuery(box->text()))
        rebuild(*query, box, !query->fullListByName);
    focusMasterKnob();
}

void ListBoxes::FilterByGenre()
{
    sevText *box = m_c.cboGenre;
    if (!acts(box, u"genre"_s))
        return;
    putBackAllBut(box);
    if (box->text() == u"Alle")
        box->setText(u"Genre"_s);
    if (box->text() == u"Genre")
        rebuild(fullListQuery(), box, false);
    else
        rebuild(genreQuery(box->text()), box, true);
    focusMasterKnob();
}

void ListBoxes::FilterByCountry()
{
    sevText *box = m_c.cboLand;
    if (!acts(box, u"land"_s))
        return;
    putBackAllBut(box);
    if (box->text() == u"Land")
        rebuild(fullListQuery(), box, false);
    else
        rebuild(countryQuery(box->text()), box, true);
    focusMasterKnob();
}

void ListBoxes::SortStationList()
{
    sevText *box = m_c.cboSortieren;
    if (!acts(box, u"sortieren"_s))
        return;
    putBackAllBut(box);
    // "Sortieren" itself only puts the other boxes back.
    const auto query = sortQuery(box->text());
    if (!query)
        return;
    rebuild(*query, box, true);
    focusMasterKnob();
}

void ListBoxes::ResetFilterBoxes()
{
    // The search that follows this key cannot run while another action
    // holds the database; the boxes then stay with the list they match.
    if (isSharedPairHeld())
        return;
    putBack(m_c.cboLand, u"Land"_s);
    putBack(m_c.cboFiltern, u"Filtern"_s);
    putBack(m_c.cboGenre, u"Genre"_s);
    putBack(m_c.cboSortieren, u"Sortieren"_s);
}

void ListBoxes::SearchStations()
{
    sevText *box = m_c.txtSuche;
    if (!acts(box, u"suche"_s))
        return;
    // The whole text, blanks included; the focus stays in the box.
    const QString text = box->text();
    if (characterCount(text) >= 2)
        rebuild(searchQuery(text), box, true);
    else
        rebuild(fullListQuery(), box, false);
}

} // namespace tonvista
