/*
 * Edits CurrentStation. The load fills the lists, locks fields for a catalogue station and shows
 * its values. A save reads the fields over a copy of CurrentStation and replaces CurrentStation
 * only after the row is written. A delete empties the station's row and reloads the list; the main
 * window stays disabled until closeRequest.
 */
#include "services/stationeditor.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "player/frmnetradio.h"
#include "player/stationlist.h"
#include "player/weblinks.h"

#include <QLabel>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

// Shown when a stored code is not three characters long; both are longer than three, so a save
// turns either back into "?".
const QString CountryPlaceholder = u"Land"_s;
const QString LanguagePlaceholder = u"Sprache"_s;

// A whole number as the read-only number fields hold it; fallback when the
// text holds none.
template<class Int>
Int wholeNumber(const QString &text, Int fallback)
{
    bool ok = false;
    // The text goes through double, so a shown "42.7" is read. std::nearbyint rounds in the
    // current rounding mode, half to even by default: "2.5" gives 2, "3.5" gives 4, and "abc" or
    // "inf" give fallback.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return fallback;
    return Int(std::nearbyint(value));
}

} // namespace

frmBearbeiten::frmBearbeiten(frmNetRadio *mainWindow, Owner owner, const QString &definitionPath)
    : StationFormDialog(u"frmBearbeiten"_s, mainWindow, owner, definitionPath)
{
    // The base constructor already wires cancel and the two picture buttons; these are the
    // editor's own three.
    onClick(u"Command1", [this] { save(); });
    onClick(u"btnLoeschen", [this] { deleteStation(); });
    onClick(u"btnLink", [this] { openWebPage(); });
}

void frmBearbeiten::loadStep()
{
    // This comes first, so the main window takes no input during the rest of the load and until
    // closeRequest.
    disableMainWindow();
    const StationRecord station = CurrentStation;
    setText(u"Label1", QString::number(station.nr));
    centreOverMainWindow();
    fillStationFieldLists(fieldBoxes());
    // These four never take typing, for either kind of station; txtAbsenkung is still read back by
    // the save.
    for (const auto *name : {u"txtAbsenkung", u"txtZuletzt", u"txtCounter", u"Label1"}) {
        if (sevText *f = field(QStringView(name)))
            f->setReadOnly(true);
    }
    setRights(station.standard);
    showValues(station);
}

// A catalogue station gets locked core fields, a hidden address and picture with their buttons,
// delete switched off and imgUser in place of imgAdmin; an own station gets the reverse.
void frmBearbeiten::setRights(bool catalogueStation)
{
    for (const auto *name : {u"txtSendername", u"txtSenderLink", u"txtOrt", u"txtBitrate",
                             u"txtSenderurl", u"txtSenderBild"}) {
        if (sevText *f = field(QStringView(name)))
            f->setReadOnly(catalogueStation);
    }
    // A drop-down's list opens also when it takes no text: a locked one is
    // switched off.
    StationFieldBoxes boxes = fieldBoxes();
    for (sevText *box : {boxes.cboLand, boxes.cboSprache, boxes.cboGenre[0], boxes.cboGenre[1],
                         boxes.cboGenre[2], boxes.cboGenre[3]}) {
        if (!box)
            continue;
        box->setReadOnly(catalogueStation);
        box->setEnabled(!catalogueStation);
    }
    for (const auto *name : {u"txtSenderurl", u"txtSenderBild", u"btnBild", u"btnPictureGo"}) {
        if (auto *w = ctl<QWidget>(QStringView(name)))
            w->setVisible(!catalogueStation);
    }
    if (auto *b = ctl<QWidget>(u"btnLoeschen"))
        b->setEnabled(!catalogueStation);
    if (auto *w = ctl<QWidget>(u"imgUser"))
        w->setVisible(catalogueStation);
    if (auto *w = ctl<QWidget>(u"imgAdmin"))
        w->setVisible(!catalogueStation);
}

void frmBearbeiten::showValues(const StationRecord &s)
{
    setText(u"txtSendername", s.SenderName);
    setText(u"txtSenderurl", s.SenderUrl);
    setText(u"txtSenderLink", s.SenderLink);
    setText(u"txtSenderBild", s.SenderBild);
    setText(u"txtOrt", s.Ort);
    setText(u"txtBeschreibung", s.beschreibung);
    setText(u"txtBitrate", s.Bitrate);
    showGenres(splitGenres(s.Genre));
    setText(u"cboLand", shownCode(s.Land, CountryPlaceholder));
    setText(u"cboSprache", shownCode(s.Sprache, LanguagePlaceholder));
    // A rating outside the list shows as its number and is kept by a save.
    setText(u"txtBewertung", QString::number(s.bewertung));
    setText(u"cboFavorit", favouriteText(s.Favorit));
    // Shown through double, so a fractional 42.7 appears as "42.7" and a save stores it rounded to
    // 43.
    setText(u"txtAbsenkung", QString::number(double(s.Absenkung)));
    setText(u"txtCounter", QString::number(s.Counter));
    setText(u"txtZuletzt", FormatLastPlayed(s.zuletzt));
}

void frmBearbeiten::activateStep()
{
    if (sevText *comment = field(u"txtBeschreibung"))
        comment->setFocus();
    // This runs on every activation except a return from a box this window opened, so the picture
    // is shown afresh each time.
    picture().showActivatedPicture(StationPictureFields::PathFallback::TryPath);
}

StationRecord frmBearbeiten::editedStation() const
{
    // Starting from the copy keeps the fields the form does not edit, such as nr, Counter, zuletzt
    // and standard.
    StationRecord s = CurrentStation;
    s.Genre = joinGenres(genreTexts());
    // A field holding no number keeps the old rating.
    s.bewertung = wholeNumber(text(u"txtBewertung"), s.bewertung);
    s.Absenkung = wholeNumber(text(u"txtAbsenkung"), int(std::nearbyint(s.Absenkung)));
    // Any text that is not exactly three characters long, the placeholders included, becomes "?".
    s.Land = storedEditorCode(text(u"cboLand"));
    s.Sprache = storedEditorCode(text(u"cboSprache"));
    s.Ort = text(u"txtOrt");
    s.SenderLink = text(u"txtSenderLink");
    s.SenderBild = text(u"txtSenderBild");
    s.beschreibung = text(u"txtBeschreibung");
    s.SenderName = text(u"txtSendername");
    s.SenderUrl = text(u"txtSenderurl");
    s.Bitrate = text(u"txtBitrate");
    s.Favorit = favouriteFromText(text(u"cboFavorit"));
    return s;
}

void frmBearbeiten::save()
{
    const StationRecord s = editedStation();
    // Thirteen fields go in one write. Only the stored bit rate is padded ("96" becomes "096");
    // CurrentStation keeps it as typed.
    const bool written = writeStationFields(
        s.nr, {{u"bewertung"_s, s.bewertung},
               {u"Absenkung"_s, double(s.Absenkung)},
               {u"Genre"_s, s.Genre},
               {u"SenderName"_s, s.SenderName},
               {u"SenderUrl"_s, s.SenderUrl},
               {u"Land"_s, s.Land},
               {u"Ort"_s, s.Ort},
               {u"SenderLink"_s, s.SenderLink},
               {u"SenderBild"_s, s.SenderBild},
               {u"Sprache"_s, s.Sprache},
               {u"beschreibung"_s, s.beschreibung},
               {u"Bitrate"_s, storedBitrate(s.Bitrate)},
               {u"Favorit"_s, s.Favorit}});
    if (!written) {
        // The current station keeps what the file still holds.
        tellDatabaseFailure(u"Die Eigenschaften des Radiosenders konnten nicht gespeichert werden!"_s);
        return;
    }
    // This runs only after a successful write: CurrentStation, then the list row, then the
    // closing.
    CurrentStation = s;
    showSavedRow(s);
    unload();
}

void frmBearbeiten::showSavedRow(const StationRecord &s)
{
    // The station's own row, which need not be the highlighted one.
    StationList *list = stationList();
    if (!list)
        return;
    // A negative row means the station is not listed, and then nothing is updated.
    const int row = list->model()->findStation(s.nr);
    if (row >= 0)
        list->model()->setRowNameAndRating(row, s.SenderUrl, s.SenderName, s.bewertung);
}

void frmBearbeiten::deleteStation()
{
    // Any answer but Yes leaves the station untouched.
    if (shell::MsgBox(this, u"Diesen eigenen Radiosender wirklich entgültig löschen?"_s, u"Löschen!"_s,
                      shell::MessageIcon::Question, shell::MessageButtons::YesNo)
        != shell::MessageResult::Yes)
        return;
    // The row is not removed: its texts are emptied, rating, counter and favourite are cleared,
    // and Absenkung is set back to 50.0.
    const bool written = writeStationFields(CurrentStation.nr, {{u"SenderName"_s, QString()},
                                                                {u"SenderUrl"_s, QString()},
                                                                {u"SenderLink"_s, QString()},
                                                                {u"SenderBild"_s, QString()},
                                                                {u"Genre"_s, QString()},
                                                                {u"Land"_s, QString()},
                                                                {u"Sprache"_s, QString()},
                                                                {u"Ort"_s, QString()},
                                                                {u"beschreibung"_s, QString()},
                                                                {u"Bitrate"_s, QString()},
                                                                {u"zuletzt"_s, QString()},
                                                                {u"bewertung"_s, 0},
                                                                {u"Counter"_s, 0},
                                                                {u"Favorit"_s, false},
                                                                {u"Absenkung"_s, 50.0}});
    if (!written) {
        tellDatabaseFailure(u"Der Radiosender konnte nicht gelöscht werden!"_s);
        return;
    }
    (void)ReloadStationList();
    unload();
}

void frmBearbeiten::tellDatabaseFailure(const QString &text)
{
    (void)shell::MsgBox(this, text, u"Fehler!"_s, shell::MessageIcon::Error);
}

void frmBearbeiten::openWebPage()
{
    // Catalogue data: only a web address is handed to the browser.
    const QUrl url = stationWebsiteUrl(text(u"txtSenderLink"));
    // When stationWebsiteUrl gives an empty address, nothing is opened.
    if (!url.isEmpty())
        (void)openAddress(url.toString(QUrl::FullyEncoded));
}

bool frmBearbeiten::closeRequest()
{
    // It always agrees to close, after giving the main window its input back.
    enableMainWindow();
    return true;
}

} // namespace tonvista
