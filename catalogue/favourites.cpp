#include "catalogue/favourites.h"

#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "player/frmstatus.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// The way to write for the current station's row: its stored name, or
// nullopt when the row could not be read or written.
std::optional<QString> writeFavorit(qint16 nr, bool favorit)
{
    DatabaseAction action(DatabaseWay::Write);
    if (!action.open() || !action.openRecordset(QString::fromUtf16(StationRowQuery), {QVariant(int(nr))}))
        return std::nullopt;
    db::Recordset &rs = action.recordset();
    if (rs.isEof())
        return std::nullopt;
    const QString name = rs.textOf(rs.fieldIndex(u"SenderName")).value_or(QString());
    if (!rs.edit() || !rs.setValue(u"Favorit", favorit) || !rs.update()) {
        rs.cancelUpdate();
        return std::nullopt;
    }
    if (!action.close())
        return std::nullopt;
    return name;
}

QString quotedName(const QString &name)
{
    return u"Radiosender \""_s + name + u'"';
}

} // namespace

void ToggleFavourite(QWidget *mainWindow)
{
    const bool removing = CurrentStation.Favorit;
    if (removing
        && shell::MsgBox(mainWindow,
                         u"Dieser Radiosender ist bereits als Favorit gespeichert.\nSoll der Status Favorit entfernt werden?"_s,
                         u"Hinweis!"_s, shell::MessageIcon::Question, shell::MessageButtons::YesNo)
               != shell::MessageResult::Yes) {
        frmStatus::showMessage(mainWindow, u"\nDiesen Radiosender als Favorit belassen"_s, frmStatus::Timer::On,
                               frmStatus::Modality::Modal);
        return;
    }
    const std::optional<QString> name = writeFavorit(CurrentStation.nr, !removing);
    if (!name) {
        (void)shell::MsgBox(mainWindow, u"Der Favoriten-Status des Radiosenders konnte nicht gespeichert werden."_s,
                            u"Fehler!"_s, shell::MessageIcon::Warning);
        return;
    }
    CurrentStation.Favorit = !removing;
    frmStatus::showMessage(mainWindow,
                           quotedName(*name) + (removing ? u" als Favorit gel\u00f6scht"_s : u" zu Favoriten hinzugef\u00fcgt"_s),
                           frmStatus::Timer::On, frmStatus::Modality::Modal);
}

} // namespace tonvista
