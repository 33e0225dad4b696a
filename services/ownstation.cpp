/*
 * Adds an own radio station: a typed URL is tested through StationTest, which reports connecting,
 * an opened stream or no connection. Once the stream opens, a repeating timer polls the buffer
 * fill and, when the stream is ready, takes name and bitrate from its headers, plays it and marks
 * the station as tested. A second timer reports no connection for a test that is still running
 * when it fires. Add checks the tested flag and the fields, writes the first free own-station row
 * above the catalogue numbers and reloads the station list. Closing stops both timers, ends the
 * test and restores the main stream's volume.
 */
#include "services/ownstation.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "platform/shell/messagebox.h"
#include "engine/database.h"
#include "engine/equalizer.h"
#include "engine/showntext.h"
#include "player/paths.h"
#include "player/stationlist.h"
#include "engine/streamheaders.h"
#include "engine/volume.h"
#include "player/weblinks.h"
#include "services/ownstationtest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {

const QString CountryPlaceholder = u"Land"_s;
const QString LanguagePlaceholder = u"Sprache"_s;
const QString AddressMessage = u"Gebe bitte eine gültige Sender-Url ein."_s;
// Colours for searching, a station found and no connection on the status field.
const QColor StatusGround(0x40, 0x40, 0x40);
const QColor StatusText(0xE0, 0xE0, 0xE0);
const QColor FoundGround(0x00, 0xC0, 0x00);
const QColor NoConnectionGround(0xFF, 0x00, 0x00);

// The own-station rows come after the catalogue's numbers.
constexpr int LastCatalogueNumber = 8000;

// Found and no-connection states use the palette's button text colour on their green or red
// ground.
QColor buttonTextColour()
{
    return QApplication::palette().color(QPalette::ButtonText);
}

} // namespace

// Both timers come from the form definition and may be nullptr, which is why every use checks
// them.
frmAddSender::frmAddSender(frmNetRadio *mainWindow, StationTest *test, const QString &definitionPath)
    : StationFormDialog(u"frmAddSender"_s, mainWindow, Owner::MainWindow, definitionPath)
    , m_test(test)
    , m_timeLimit(ctl<QTimer>(u"Timer1"))
    , m_bufferWait(ctl<QTimer>(u"tmrNetRadio"))
{
    onClick(u"btnTesten", [this] { startTest(); });
    onClick(u"Command1", [this] { add(); });
    onClick(u"btnWeb", [this] { openWebLink(); });
    onClick(u"MyButton2", [this] { openHelp(); });
    if (m_timeLimit)
        connect(m_timeLimit, &QTimer::timeout, this, &frmAddSender::timeLimit);
    if (m_bufferWait)
        connect(m_bufferWait, &QTimer::timeout, this, &frmAddSender::bufferWait);
    if (sevText *url = field(u"txtSenderurl"))
        connect(url, &sevText::textChanged, this, &frmAddSender::addressEdited);
    // Connected only when both exist, since the lambdas use m_bufferWait without a check.
    if (m_test && m_bufferWait) {
        connect(m_test, &StationTest::stopTimer, this, [this] { m_bufferWait->stop(); });
        connect(m_test, &StationTest::connecting, this, [this] { setStatus(u"verbinde..."_s); });
        connect(m_test, &StationTest::streamOpened, this, [this] { m_bufferWait->start(); });
        connect(m_test, &StationTest::noConnection, this, &frmAddSender::showNoConnection);
    }
}

void frmAddSender::loadStep()
{
    // The main window stays disabled while this window is open, and closeRequest enables it again.
    disableMainWindow();
    centreOverMainWindow();
    // The slot's number and the test's state are shown, never edited or
    // stepped through.
    for (const auto *name : {u"lblFreierDatensatz", u"lblStatus"}) {
        if (sevText *f = field(QStringView(name)); f && f->lineEdit())
            f->lineEdit()->setFocusPolicy(Qt::NoFocus);
    }
    fillStationFieldLists(fieldBoxes());
    // A new station's rating starts at "0".
    setText(u"txtBewertung", u"0"_s);
    findFreeSlot();
    // Queued, so the notice appears after loading has finished, over the shown window.
    if (!m_freeSlot)
        QMetaObject::invokeMethod(this, &frmAddSender::tellNoFreeSlot, Qt::QueuedConnection);
}

void frmAddSender::findFreeSlot()
{
    // Reset first, so a search that finds no free row leaves no old number behind.
    m_freeSlot.reset();
    DatabaseAction action(DatabaseWay::Read);
    // Only rows above 8000 are read, in ascending number order, so the lowest free own-station row
    // is chosen.
    if (!action.open()
        || !action.openRecordset(u"SELECT * FROM liste WHERE nr > ? ORDER BY nr"_s, {LastCatalogueNumber}))
        return;
    for (db::Recordset &rs = action.recordset(); !rs.isEof(); (void)rs.moveNext()) {
        const QVariant url = rs.value(u"SenderUrl").value_or(QVariant());
        // A row is free when its SenderUrl is null or empty.
        if (!url.isNull() && !url.toString().isEmpty())
            continue;
        const QVariant nr = rs.value(u"nr").value_or(QVariant());
        m_freeSlot = qint16(nr.toInt());
        setText(u"lblFreierDatensatz", QString::number(*m_freeSlot));
        return;
    }
}

void frmAddSender::tellNoFreeSlot()
{
    (void)shell::MsgBox(this, u"Es ist kein freier Datensatz für einen eigenen Radiosender verfügbar."_s,
                        u"Hinweis"_s, shell::MessageIcon::Information);
}

void frmAddSender::activateStep()
{
    picture().showActivatedPicture(StationPictureFields::PathFallback::DefaultOnly);
}

void frmAddSender::setStatus(const QString &status)
{
    setText(u"lblStatus", status);
}

void frmAddSender::setStatus(const QString &status, const QColor &back, const QColor &fore)
{
    if (sevText *f = field(u"lblStatus")) {
        f->setBackColor(back);
        f->setForeColor(fore);
        f->setText(status);
    }
}

void frmAddSender::showNoConnection()
{
    // Returning to Idle means a later timeLimit does not report a test that has already failed.
    m_testState = TestState::Idle;
    setStatus(u"Keine Verbindung!"_s, NoConnectionGround, buttonTextColour());
}

void frmAddSender::refuse(const QString &message, const QString &title, QStringView focusField)
{
    (void)shell::MsgBox(this, message, title, shell::MessageIcon::Warning);
    if (sevText *f = field(focusField))
        f->setFocus();
}

void frmAddSender::startTest()
{
    const QString address = text(u"txtSenderurl");
    // The address is checked before any state or field changes.
    if (!passesAddressRule(address)) {
        refuse(AddressMessage, u"Fehler!"_s, u"txtSenderurl");
        return;
    }
    // Clearing the flag and the name means add refuses until this test succeeds.
    m_stationTested = false;
    setText(u"txtSendername", QString());
    setStatus(u"suchen..."_s, StatusGround, StatusText);
    m_testState = TestState::Running;
    if (m_test) {
        // The main stream is silenced during a test, and closeRequest restores it from the channel
        // knob.
        m_test->setMainStreamVolume(0.0f);
        // While a test thread still runs this only beeps; its test goes on.
        (void)m_test->start(address);
    }
    if (m_timeLimit)
        m_timeLimit->start();
}

void frmAddSender::bufferWait()
{
    // Polling stops once the test has ended or was never there.
    if (!m_test || !m_test->hasCurrentTest()) {
        m_bufferWait->stop();
        return;
    }
    const int fill = m_test->bufferFill();
    // For example, a fill of 60 while connected shows "puffern... 60%" and waits for the next
    // tick, while 80 or a lost connection goes on to the found state.
    if (m_test->connected() && fill <= 75) {
        setStatus(u"puffern... "_s + QString::number(fill) + u'%');
        return;
    }
    m_bufferWait->stop();
    const QByteArray headers = m_test->headerBlock();
    // A null block means there are no headers, so the name and bitrate fields keep their contents.
    if (!headers.isNull()) {
        const StreamHeaders info = StreamHeaders::fromBlock(headers);
        if (info.name)
            setText(u"txtSendername", *info.name);
        if (info.bitRate)
            setText(u"txtBitrate", *info.bitRate);
    }
    m_test->play();
    setStatus(u"Sender gefunden"_s, FoundGround, buttonTextColour());
    m_testState = TestState::Found;
    m_stationTested = true;
}

void frmAddSender::timeLimit()
{
    m_timeLimit->stop();
    // Only a test still running is reported as having no connection.
    if (m_testState == TestState::Running) {
        // Nothing found in time: the stream that may still come is freed.
        m_bufferWait->stop();
        showNoConnection();
    }
    if (m_test)
        m_test->endTest();
}

void frmAddSender::addressEdited()
{
    // Any edit invalidates an earlier result, so add needs a new test. A test that has already
    // found its station is not ended here.
    m_stationTested = false;
    // A test of the old address that has found nothing yet ends here.
    if (m_testState == TestState::Running && m_test) {
        if (m_bufferWait)
            m_bufferWait->stop();
        m_test->endTest();
    }
}

void frmAddSender::add()
{
    // The checks run in order: tested, bitrate of at least 2 characters, name of at least 2
    // characters, address rule, free row, then the write. Each refusal leaves the window open.
    if (!m_stationTested) {
        (void)shell::MsgBox(this, u"Der Sender ist nicht vorhanden bzw. wurde nicht getestet!"_s, u"Hinweis"_s,
                            shell::MessageIcon::Warning);
        return;
    }
    if (text(u"txtBitrate").size() < 2) {
        refuse(u"Bitte eine gültige Bitrate eingeben, mindestens 2-stellig."_s, u"Fehler!"_s, u"txtBitrate");
        return;
    }
    const QString name = text(u"txtSendername");
    if (name.size() < 2) {
        refuse(u"Bitte den Sender-Name eingeben"_s, u"Fehler!"_s, u"txtSendername");
        return;
    }
    if (!passesAddressRule(text(u"txtSenderurl"))) {
        refuse(AddressMessage, u"Fehler!"_s, u"txtSenderurl");
        return;
    }
    if (!m_freeSlot) {
        tellNoFreeSlot();
        return;
    }
    if (!writeStation(*m_freeSlot)) {
        (void)shell::MsgBox(this, u"Der Radiosender konnte nicht hinzugefügt werden!"_s, u"Fehler!"_s,
                            shell::MessageIcon::Error);
        return;
    }
    (void)ReloadStationList();
    (void)shell::MsgBox(this, u"Der Radiosender \""_s + shownText(name) + u"\" wurde erfolgreich hinzugefügt."_s,
                        u"Tonvista"_s, shell::MessageIcon::Information);
    unload();
}

bool frmAddSender::writeStation(qint16 nr)
{
    return writeStationFields(nr, {{u"SenderName"_s, text(u"txtSendername")},
                                   {u"SenderUrl"_s, text(u"txtSenderurl")},
                                   {u"SenderLink"_s, text(u"txtSenderLink")},
                                   {u"SenderBild"_s, text(u"txtSenderBild")},
                                   {u"Bitrate"_s, storedBitrate(text(u"txtBitrate"))},
                                   {u"bewertung"_s, leadingWholeNumber(text(u"txtBewertung"))},
                                   {u"Sprache"_s, storedNewCode(text(u"cboSprache"), LanguagePlaceholder)},
                                   {u"Land"_s, storedNewCode(text(u"cboLand"), CountryPlaceholder)},
                                   {u"Ort"_s, text(u"txtOrt")},
                                   {u"Genre"_s, joinGenres(genreTexts())},
                                   {u"beschreibung"_s, text(u"txtBeschreibung")},
                                   {u"Favorit"_s, favouriteFromText(text(u"cboFavorit"))}});
}

void frmAddSender::openWebLink()
{
    const QString link = text(u"txtSenderLink");
    // "?" or an empty field opens nothing and shows no message.
    if (link == u"?" || link.isEmpty())
        return;
    // A typed text: only a web address is handed to the browser.
    const QUrl url = stationWebsiteUrl(link);
    // A link that does not form a web address, or one that the shell fails to open, gets the
    // warning.
    if (!url.isEmpty() && openAddress(url.toString(QUrl::FullyEncoded)))
        return;
    (void)shell::MsgBox(this, u"Der Sender-Link ist ungültig!"_s, u"Ungültiger Link!"_s,
                        shell::MessageIcon::Warning);
    if (sevText *f = field(u"txtSenderLink")) {
        f->setFocus();
        if (QLineEdit *edit = f->lineEdit())
            edit->selectAll();
    }
}

void frmAddSender::openHelp()
{
    if (openAddress(productServiceBase() + u"/hilfe/#1"_s))
        return;
    (void)shell::MsgBox(this, u"Die Hilfe-Datei konnte nicht aufgerufen werden!"_s, u"Ungültiger Link!"_s,
                        shell::MessageIcon::Warning);
}

bool frmAddSender::closeRequest()
{
    // The close is never refused, and the main window is enabled before anything else.
    enableMainWindow();
    if (m_timeLimit)
        m_timeLimit->stop();
    if (m_bufferWait)
        m_bufferWait->stop();
    if (m_test) {
        m_test->endTest();
        // Undoes the silencing from startTest using the channel knob's current value.
        m_test->setMainStreamVolume(knobToVolume(m_test->channelKnobValue()));
    }
    return true;
}

} // namespace tonvista
