#include "app/startup.h"

#include "catalogue/presetbuttons.h"
#include "catalogue/stationbrowser.h"
#include "services/webservices.h"
#include "platform/audio/audioengine.h"
#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "platform/knobhost/knobhost.h"
#include "platform/shell/files.h"
#include "platform/shell/messagebox.h"
#include "platform/shell/qttexts.h"
#include "platform/shell/settingsstore.h"
#include "platform/shell/shell.h"
#include "platform/shell/singleinstance.h"
#include "player/cataloguecheck.h"
#include "player/codetables.h"
#include "engine/database.h"
#include "player/frmbilder.h"
#include "player/frmnetradio.h"
#include "player/frmstatus.h"
#include "player/paths.h"
#include "player/pictureloader.h"
#include "engine/playback.h"
#include "player/playbackwindow.h"
#include "engine/recording.h"
#include "player/stationinfo.h"
#include "player/stationlist.h"
#include "engine/volume.h"
#include "services/stationeditoropeners.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QTreeView>

namespace tonvista {

namespace {
constexpr auto InstanceLockName = "tonvista";

void message(QWidget *owner, const QString &text, const QString &title, shell::MessageIcon icon)
{
    (void)shell::MsgBox(owner, text, title, icon);
}

// The station list's failure message, with the file and why on its second line.
QString listFailureText(QString file, const QString &cause)
{
    while (file.size() > 1 && file.endsWith(u'/'))
        file.chop(1);
    return QStringLiteral("Senderliste konnte nicht generiert werden!\n") + file + u": " + cause;
}

void showListFailure(QWidget *owner, const QString &file, const QString &cause)
{
    message(owner, listFailureText(file, cause), QStringLiteral("Fehler!"), shell::MessageIcon::Error);
}

QString loadFailureCause(const CatalogueCheck &check)
{
    return check.verdict == CatalogueCheck::Verdict::Usable
        ? QStringLiteral("Die Senderliste l\u00e4sst sich nicht lesen.")
        : check.cause;
}

// The damaged working copy goes to the name kept, a fresh copy of the shipped
// catalogue takes its place. On a failure the user's file is where it was.
bool replaceWorkingCopy(QWidget *owner, const ProgramPaths &p, const QString &kept)
{
    const shell::FileResult moved = shell::renameToNewName(p.DatabasePath, kept);
    if (!moved.ok()) {
        showListFailure(owner, p.DatabasePath,
                        QStringLiteral("Die Datei l\u00e4sst sich nicht umbenennen: ") + moved.cause());
        return false;
    }
    const shell::FileResult copied = shell::copyToNewFile(p.DefaultDatabasePath, p.DatabasePath);
    if (copied.ok())
        return true;
    (void)shell::renameToNewName(kept, p.DatabasePath);
    showListFailure(owner, p.DatabasePath,
                    QStringLiteral("Die Senderliste l\u00e4sst sich nicht anlegen: ") + copied.cause());
    return false;
}
} // namespace

MainProgram::MainProgram(QObject *parent)
    : QObject(parent)
    , m_audioWarmUp(std::async(std::launch::async, [] { (void)audio::AudioEngine::missingComponents(); }))
    , m_qtTexts(shell::installGermanQtTexts())
    , m_instanceLock(std::make_unique<shell::SingleInstanceLock>(QLatin1String(InstanceLockName)))
    , m_knobHost(std::make_unique<KnobHost>(shell::knobLibraryFolder()))
    , m_window(std::make_unique<frmNetRadio>())
    , m_playback(std::make_unique<PlaybackEngine>())
    , m_volume(std::make_unique<VolumeControl>(*m_playback))
    , m_recording(std::make_unique<RecordingSwitch>())
    , m_playbackWindow(std::make_unique<PlaybackWindow>(m_window.get(), *m_playback, *m_volume, *m_recording))
{
    createKnobs();
    m_playbackWindow->setKnobs(m_knob1, m_knob2);
    m_playbackWindow->connectWindow();
    m_presets = new PresetButtons(m_window.get(), m_playback.get(), this);
    m_presets->connectWindow();
    m_stationEditing = new StationEditorOpeners(m_window.get(), m_playback.get(), this);
    m_stationEditing->connectWindow();
    m_services = new WebServices(m_window.get(), this);
    m_services->connectWindow();
    connect(m_window.get(), &frmNetRadio::aboutToClose, this, &MainProgram::SaveSessionSettings);
    connect(m_window.get(), &frmNetRadio::unloading, this, &MainProgram::ShutDownMainWindow);
}

MainProgram::~MainProgram()
{
    ShutDownMainWindow();
}

void MainProgram::createKnobs()
{
    if (!m_knobHost->load())
        return;
    const auto create = [this](const QString &name) -> Knob * {
        const KnobPlace *place = m_window->knobPlace(name);
        if (!place)
            return nullptr;
        QVariantMap stored;
        for (auto it = place->properties.cbegin(); it != place->properties.cend(); ++it)
            stored.insert(it.key(), it.value()); // the bag reads &H colours itself
        return m_knobHost->createKnob(m_window.get(), name, place->rect, stored);
    };
    m_knob1 = create(QStringLiteral("Knob1"));
    m_knob2 = create(QStringLiteral("Knob2"));
    if (m_knob1)
        m_knob1->setFocus();
}

void MainProgram::fillListBoxes()
{
    frmNetRadio &w = *m_window;
    if (auto *lblBPS = w.controls().lblBPS)
        lblBPS->clear();
    if (auto *lblGenre = w.controls().lblGenre)
        lblGenre->clear();
    if (auto *lblOrt = w.controls().lblOrt)
        lblOrt->clear();

    // The rating pictures go with the list when the list is attached.
    if (auto *cboLand = w.controls().cboLand)
        FillCountryCombo(*cboLand);

    if (auto *image1 = w.controls().Image1)
        ShowPicture(image1, LoadPictureFile(DefaultStationPicture()).picture);

    if (auto *cboGenre = w.controls().cboGenre) {
        const QStringList &genres = GenreList();
        // The trailing empty element is not offered.
        for (qsizetype i = 0; i + 1 < genres.size(); ++i)
            cboGenre->addItem(genres.at(i));
    }
    if (auto *cboSortieren = w.controls().cboSortieren) {
        for (const auto *item : {u"Sendername", u"Abspielh\u00e4ufigkeit", u"Abspieldatum", u"Bewertung"})
            cboSortieren->addItem(QString::fromUtf16(item));
    }
    if (auto *cboFiltern = w.controls().cboFiltern) {
        for (const auto *item : {u"Alle", u"Favoriten", u"Bitrate > 127", u"Bitrate > 159",
                                 u"Bitrate > 191", u"Eigene Sender"})
            cboFiltern->addItem(QString::fromUtf16(item));
    }
}

MainProgram::Outcome MainProgram::InitMainWindow()
{
    frmNetRadio &w = *m_window;

    if (!m_instanceLock->tryLock()) {
        message(&w, QStringLiteral("Tonvista ist bereits ge\u00f6ffnet."), QStringLiteral("Hinweis"),
                shell::MessageIcon::Information);
        return Outcome::Quit;
    }

    auto *play = w.controls().MyButton2;
    auto *stop = w.controls().btnStop;
    if (play && stop) {
        stop->move(play->pos());
        // Until the first play or stop shows one look, the play button is
        // the one to see and press.
        play->raise();
    }

    QDir::setCurrent(shell::programFolder());
    w.setProductCaption(QStringLiteral("Tonvista Internet-Radio"));
    w.setListSizePictures(frmBilder::instance().imgUp(), frmBilder::instance().imgDown());

    buildProgramPaths();
    const ProgramPaths &p = paths();
    setDatabasePath(p.DatabasePath);
    Recording::instance().setRecordingsFolder(p.RecordingsFolder);

    // A fresh account may not have its documents folder yet: make it too.
    if (!DirectoryExists(p.DataFolder)) {
        const shell::FileResult made = shell::makeFolders(p.DataFolder);
        if (!made.ok()) {
            showListFailure(&w, p.DataFolder,
                            QStringLiteral("Der Ordner l\u00e4sst sich nicht anlegen: ") + made.cause());
            return Outcome::Quit;
        }
    }
    // Without it only recording fails, and says so when it is switched on.
    if (!DirectoryExists(p.RecordingsFolder))
        (void)shell::makeFolders(p.RecordingsFolder);

    if (!FileExists(p.DefaultDatabasePath)) {
        message(&w,
                QStringLiteral("Datei 'listdefault.tvl' fehlt! Bitte installieren Sie Tonvista neu."),
                QStringLiteral("Fehler!"), shell::MessageIcon::Error);
        return Outcome::Quit;
    }
    // First start: the working copy comes from the shipped catalogue; an
    // existing working copy is never replaced.
    if (!FileExists(p.DatabasePath)) {
        const shell::FileResult copied = shell::copyToNewFile(p.DefaultDatabasePath, p.DatabasePath);
        if (!copied.ok()) {
            showListFailure(&w, p.DatabasePath,
                            QStringLiteral("Die Senderliste l\u00e4sst sich nicht anlegen: ") + copied.cause());
            return Outcome::Quit;
        }
    }

    fillListBoxes();

    auto *listView = w.controls().ListView1;
    auto *txtCount = w.controls().txtCount;
    if (listView) {
        m_stationList = attachStationList(listView, [txtCount](const QString &text) {
            if (txtCount)
                txtCount->setText(text);
        });
        m_browser = new StationBrowser(&w, m_stationList, m_knob1, this);
        connect(m_browser, &StationBrowser::editStationRequested, m_stationEditing,
                &StationEditorOpeners::OpenStationEditorModeless);
        connect(m_browser, &StationBrowser::reportStationRequested, m_services,
                &WebServices::reportCurrentStation);
    }

    const qint16 aktNr = static_cast<qint16>(
        shell::GetSetting(QLatin1String(UserSettings::Section), QLatin1String(UserSettings::AktNr),
                          QStringLiteral("4"))
            .toInt());
    // A window without its list would show and do nothing: the start-up
    // ends unless the list loads, if need be from a fresh copy. Damaged
    // pages may leave the list readable and fail a later write: the file
    // is checked through before anything reads or writes it.
    if (const CatalogueCheck check = checkCatalogueFile(p.DatabasePath);
        check.verdict == CatalogueCheck::Verdict::Damaged) {
        if (!recoverStationList(check))
            return Outcome::Quit;
    } else {
        // Names another tool stored get their keys before the list is read,
        // so each row stands at its name's place.
        PrepareCatalogue();
        if (!ReloadStationList() && !recoverStationList(checkCatalogueFile(p.DatabasePath)))
            return Outcome::Quit;
    }
    CurrentStation.nr = aktNr;
    SelectCurrentStationInList();
    ReadStationRecord(CurrentStation.nr);

    if (auto *btnWeb = w.controls().btnWeb)
        btnWeb->setTag(CurrentStation.SenderLink);

    m_presets->LoadPresetButtons();

    if (!startAudioEngine())
        return Outcome::Quit;

    w.sizeToPicture();
    w.ApplyTransparentColor(frmNetRadio::keyColour());

    m_playbackWindow->restoreVolumes();
    m_playbackWindow->restoreBooster(shell::GetSetting(QLatin1String(UserSettings::Section),
                                               QLatin1String(UserSettings::Booster),
                                               QStringLiteral("0")));

    if (m_browser)
        m_browser->SetStationMenuBitmaps();
    return Outcome::Running;
}

bool MainProgram::recoverStationList(const CatalogueCheck &working)
{
    const ProgramPaths &p = paths();
    QString text = listFailureText(p.DatabasePath, loadFailureCause(working));
    // Only a file that is surely damaged is set aside, and only for a
    // shipped catalogue that loads.
    const bool offer = working.verdict == CatalogueCheck::Verdict::Damaged && QFileInfo(p.DataFolder).isWritable()
        && checkCatalogueFile(p.DefaultDatabasePath).verdict == CatalogueCheck::Verdict::Usable;
    if (!offer) {
        message(m_window.get(), text, QStringLiteral("Fehler!"), shell::MessageIcon::Error);
        return false;
    }
    const QString kept = nameForDamagedCopy(p.DatabasePath, QDateTime::currentDateTime());
    text += QStringLiteral("\n\nSoll Tonvista mit einer frischen Senderliste starten? Ihre Datei bleibt als '%1' "
                           "im selben Ordner erhalten; eigene Sender, Favoriten und Festsender stehen dann nur "
                           "noch in ihr.")
                .arg(QFileInfo(kept).fileName());
    if (shell::MsgBox(m_window.get(), text, QStringLiteral("Fehler!"), shell::MessageIcon::Error,
                      shell::MessageButtons::YesNo)
        != shell::MessageResult::Yes)
        return false;
    if (!replaceWorkingCopy(m_window.get(), p, kept))
        return false;
    if (ReloadStationList())
        return true;
    showListFailure(m_window.get(), p.DatabasePath, loadFailureCause(checkCatalogueFile(p.DatabasePath)));
    return false;
}

bool MainProgram::startAudioEngine()
{
    if (m_audioWarmUp.valid())
        m_audioWarmUp.wait();
    if (const std::optional<AudioStartFailure> failure = m_playback->startAudio()) {
        message(m_window.get(), failure->text, failure->title, shell::MessageIcon::Error);
        return false;
    }
    m_engineStarted = true;
    return true;
}

void MainProgram::SaveSessionSettings()
{
    const QString section = QLatin1String(UserSettings::Section);
    shell::SaveSetting(section, QLatin1String(UserSettings::AktNr),
                       QString::number(CurrentStation.nr));
    shell::SaveSetting(section, QLatin1String(UserSettings::Booster), m_playbackWindow->boosterSetting());
}

void MainProgram::ShutDownMainWindow()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_playback->shutDown();
    m_engineStarted = false;
    m_window->closeBackdrop();
    m_services->shutDown();
    m_stationEditing->shutDown();
    if (frmBilder::isLoaded())
        frmBilder::unload();
    if (frmStatus *status = frmStatus::loaded())
        status->close();
}

} // namespace tonvista
