/*
 * Handles a click on the favourite button. It reads whether CurrentStation is already marked and
 * asks before a mark is removed. It then stores the flipped mark through storeFavourite and
 * confirms the change in the status popup, or warns when it could not be stored.
 */
#include "catalogue/favourites.h"

#include "catalogue/favouritemark.h"
#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "engine/showntext.h"
#include "player/frmstatus.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

QString quotedName(const QString &name)
{
    return u"Radiosender \""_s + shownText(name) + u'"';
}

} // namespace

void ToggleFavourite(QWidget *mainWindow)
{
    // The old mark is read before storeFavourite changes CurrentStation.Favorit, so the
    // confirmation text at the end still knows which way the mark went.
    const bool removing = CurrentStation.Favorit;
    // Adding a mark needs no question; a removal stops here unless the user answers Yes.
    if (removing
        && shell::MsgBox(mainWindow,
                         u"Dieser Radiosender ist bereits als Favorit gespeichert.\nSoll der Status Favorit entfernt werden?"_s,
                         u"Hinweis!"_s, shell::MessageIcon::Question, shell::MessageButtons::YesNo)
               != shell::MessageResult::Yes) {
        frmStatus::showMessage(mainWindow, u"\nDiesen Radiosender als Favorit belassen"_s, frmStatus::Timer::On,
                               frmStatus::Modality::Modal);
        return;
    }
    const std::optional<QString> name = storeFavourite(!removing);
    if (!name) {
        (void)shell::MsgBox(mainWindow, u"Der Favoriten-Status des Radiosenders konnte nicht gespeichert werden."_s,
                            u"Fehler!"_s, shell::MessageIcon::Warning);
        return;
    }
    frmStatus::showMessage(mainWindow,
                           quotedName(*name) + (removing ? u" als Favorit gel\u00f6scht"_s : u" zu Favoriten hinzugef\u00fcgt"_s),
                           frmStatus::Timer::On, frmStatus::Modality::Modal);
}

} // namespace tonvista
