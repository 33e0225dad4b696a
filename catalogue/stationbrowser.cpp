/*
 * Builds the main window's list handling from two helpers that share one StationList: ListBoxes
 * for the boxes above the list and ListInteraction for the list view and its panel. The
 * constructor copies the needed widgets from the window into each helper's control struct, has
 * each helper connect itself, and re-emits ListInteraction's three station signals as its own. The
 * favourite button is handled here by passing the window to the free ToggleFavourite.
 */
#include "catalogue/stationbrowser.h"

#include "catalogue/favourites.h"
#include "catalogue/listboxes.h"
#include "catalogue/listinteraction.h"
#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "player/frmnetradio.h"

#include <QLabel>
#include <QMenu>
#include <QTreeView>

namespace tonvista {
namespace {

// Only the pointers are copied; a control the window lacks is passed on as null.
ListBoxControls boxControls(frmNetRadio &w, QWidget *knob1)
{
    ListBoxControls c;
    c.cboFiltern = w.controls().cboFiltern;
    c.cboGenre = w.controls().cboGenre;
    c.cboLand = w.controls().cboLand;
    c.cboSortieren = w.controls().cboSortieren;
    c.txtSuche = w.controls().txtSuche;
    c.knob1 = knob1;
    return c;
}

ListInteractionControls listControls(frmNetRadio &w)
{
    ListInteractionControls c;
    c.window = &w;
    c.listView1 = w.controls().ListView1;
    c.command1 = w.controls().Command1;
    c.fraToolTip = w.controls().fraToolTip;
    c.shape1 = w.controls().Shape1;
    c.lblSendername = w.controls().lblSendername;
    c.lblBitrateX = w.controls().lblBitrateX;
    c.lblGenreX = w.controls().lblGenreX;
    c.imgLandX = w.controls().imgLandX;
    c.imgFavoritX = w.controls().imgFavoritX;
    c.lblBeschreibungX = w.controls().lblBeschreibungX;
    return c;
}

} // namespace

StationBrowser::StationBrowser(frmNetRadio *window, StationList *list, QWidget *knob1, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_boxes(std::make_unique<ListBoxes>(boxControls(*window, knob1), *list))
    , m_interaction(std::make_unique<ListInteraction>(listControls(*window), *list))
{
    m_boxes->connectControls();
    m_interaction->connectControls();
    // These connections go from signal to signal, so receivers of StationBrowser's signals get the
    // helper's emissions directly.
    connect(m_interaction.get(), &ListInteraction::currentStationChanged, this,
            &StationBrowser::currentStationChanged);
    connect(m_interaction.get(), &ListInteraction::editStationRequested, this,
            &StationBrowser::editStationRequested);
    connect(m_interaction.get(), &ListInteraction::reportStationRequested, this,
            &StationBrowser::reportStationRequested);
    if (auto *favourite = window->controls().btnFavorit)
        connect(favourite, &MyButton::clicked, this, &StationBrowser::ToggleFavourite);
}

// The destructor is defined here, where ListBoxes and ListInteraction are complete types, so
// unique_ptr can delete them.
StationBrowser::~StationBrowser() = default;

void StationBrowser::SetStationMenuBitmaps()
{
    m_interaction->SetStationMenuBitmaps();
}

QMenu *StationBrowser::stationMenu() const
{
    return m_interaction->menu();
}

void StationBrowser::ToggleFavourite()
{
    // The qualified name calls the free function rather than this member, which would otherwise
    // recurse.
    tonvista::ToggleFavourite(m_window);
}

} // namespace tonvista
