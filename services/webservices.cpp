/*
 * Connects the main window's web-service controls to free functions, each lambda capturing the
 * window pointer w. connectWindow has to be called once after construction. When the service host
 * is reserved it stops Timer3 and tmrUpdate, but it still connects them and creates the
 * VersionCheck, so a later restart of those timers runs both checks. shutDown cancels a running
 * catalogue update and unloads the memo list.
 */
#include "services/webservices.h"

#include "platform/controls/mybutton.h"
#include "engine/database.h"
#include "player/frmnetradio.h"
#include "services/faultreport.h"
#include "services/catalogueupdate.h"
#include "services/frminfo.h"
#include "services/frmmerkzettel.h"
#include "services/frmupdate.h"
#include "services/servicesettings.h"
#include "services/versioncheck.h"

#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tonvista {

WebServices::WebServices(frmNetRadio *mainWindow, QObject *parent)
    : QObject(parent)
    , m_window(mainWindow)
{
}

void WebServices::connectWindow()
{
    // w is a raw copy of the QPointer. The lambdas that capture it are connected with this as
    // context, so Qt drops them when this object is destroyed.
    frmNetRadio *w = m_window;
    if (!w)
        return;
    auto *timer3 = w->controls().Timer3;
    auto *tmrUpdate = w->controls().tmrUpdate;
    // The timers are stopped before they are connected; the connections are still made below.
    if (isServiceHostReserved()) {
        for (QTimer *t : {timer3, tmrUpdate}) {
            if (t)
                t->stop();
        }
    }
    if (timer3)
        connect(timer3, &QTimer::timeout, this, [timer3, w] { OnStationListAgeTimer(timer3, w); });
    // The VersionCheck is parented to this object and connects tmrUpdate's timeout itself.
    m_versionCheck = new VersionCheck(tmrUpdate, [w] { ShowUpdateNotice(w); }, this);

    if (auto *b = w->controls().MyButton3)
        connect(b, &MyButton::clicked, this, [w] { OnUpdateButtonClicked(w); });
    if (auto *b = w->controls().btnMekzettel)
        connect(b, &MyButton::clicked, this, [w] { OpenMemoList(w); });
    if (auto *b = w->controls().MyButton6)
        connect(b, &MyButton::clicked, this, [w] { OpenInfoWindow(w); });
    connect(w, &frmNetRadio::labelClicked, this, [w](const QString &name, Qt::MouseButton button) {
        // labelClicked fires for every label, so anything other than lblSong is ignored; the mouse
        // button is passed on to RememberTitle.
        if (name != u"lblSong")
            return;
        if (auto *song = w->controls().lblSong)
            RememberTitle(w, song->text(), button);
    });
}

void WebServices::reportCurrentStation()
{
    // Reports the global CurrentStation, with the main window as owner.
    ReportFaultyStation(CurrentStation, m_window);
}

void WebServices::shutDown()
{
    cancelCatalogueUpdate();
    UnloadMemoList();
}

} // namespace tonvista
