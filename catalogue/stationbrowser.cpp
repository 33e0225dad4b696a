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

ListBoxControls boxControls(frmNetRadio &w, QWidget *knob1)
{
    ListBoxControls c;
    c.cboFiltern = w.ctl<sevText>(u"cboFiltern");
    c.cboGenre = w.ctl<sevText>(u"cboGenre");
    c.cboLand = w.ctl<sevText>(u"cboLand");
    c.cboSortieren = w.ctl<sevText>(u"cboSortieren");
    c.txtSuche = w.ctl<sevText>(u"txtSuche");
    c.knob1 = knob1;
    return c;
}

ListInteractionControls listControls(frmNetRadio &w)
{
    ListInteractionControls c;
    c.window = &w;
    c.listView1 = w.ctl<QTreeView>(u"ListView1");
    c.command1 = w.ctl<QWidget>(u"Command1");
    c.fraToolTip = w.ctl<QWidget>(u"fraToolTip");
    c.shape1 = w.ctl<QWidget>(u"Shape1");
    c.lblSendername = w.ctl<QLabel>(u"lblSendername");
    c.lblBitrateX = w.ctl<QLabel>(u"lblBitrateX");
    c.lblGenreX = w.ctl<QLabel>(u"lblGenreX");
    c.imgLandX = w.ctl<QLabel>(u"imgLandX");
    c.imgFavoritX = w.ctl<QLabel>(u"imgFavoritX");
    c.lblBeschreibungX = w.ctl<QLabel>(u"lblBeschreibungX");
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
    connect(m_interaction.get(), &ListInteraction::currentStationChanged, this,
            &StationBrowser::currentStationChanged);
    connect(m_interaction.get(), &ListInteraction::editStationRequested, this,
            &StationBrowser::editStationRequested);
    connect(m_interaction.get(), &ListInteraction::reportStationRequested, this,
            &StationBrowser::reportStationRequested);
    if (auto *favourite = window->ctl<MyButton>(u"btnFavorit"))
        connect(favourite, &MyButton::clicked, this, &StationBrowser::ToggleFavourite);
}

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
    tonvista::ToggleFavourite(m_window);
}

} // namespace tonvista
