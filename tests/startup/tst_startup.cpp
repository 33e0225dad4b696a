/*
 * Drives the program's real start-up (InitMainWindow), its close and its shutdown from the test's
 * own program folder, and checks what the user is shown and what ends up on disk. One message
 * handler, installed in initTestCase, records every message box and answers Yes/No questions with
 * m_answer, so a test can compare the exact texts and steer the fresh-copy question. A file-fault
 * handler makes a chosen file step fail with a chosen errno. init turns each test into a first
 * start: no data folder under Documents, no settings file, and a shipped catalogue copied anew
 * from the build folder. Tests that expect Quit build the program in an inner scope, so it is
 * destroyed before files and messages are checked.
 */
#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "platform/shell/files.h"
#include "platform/shell/messagebox.h"
#include "platform/shell/settingsstore.h"
#include "platform/shell/singleinstance.h"
#include "engine/database.h"
#include "player/frmnetradio.h"
#include "player/paths.h"
#include "player/stationlist.h"
#include "player/stationlistmodel.h"
#include "app/startup.h"
#include "tests/support/programfolder.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace tonvista;

namespace {
// Like the soundcard test's record, but also keeps the buttons, so Yes/No questions can be told
// apart from plain Ok boxes.
struct Shown {
    QString text;
    QString title;
    shell::MessageIcon icon;
    shell::MessageButtons buttons = shell::MessageButtons::Ok;
};

// Gives an empty array when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The ways a catalogue file is found damaged. TablePages: the station
// table's first page overwritten; the header, the schema and the list's
// index read as before, so the list still shows.
enum class Damage { Truncated, Emptied, RandomBytes, TablePages };

// The file's page size and the first page of its station table.
std::pair<qsizetype, qsizetype> tablePage(const QString &path)
{
    db::Database database;
    db::Recordset rs;
    if (!database.open(path, db::Sharing::Shared, db::Access::ReadOnly)
        || !rs.open(database, u"SELECT page_size, rootpage FROM pragma_page_size, sqlite_schema"
                              u" WHERE name = 'liste'"_s,
                    db::RecordsetKind::Snapshot)
        || rs.isEof())
        return {0, 0};
    // A NULL column becomes 0, which damaged() treats as an unreadable layout.
    return {qsizetype(rs.integerOf(0).value_or(0)), qsizetype(rs.integerOf(1).value_or(0))};
}

QByteArray damaged(const QString &path, Damage damage)
{
    const QByteArray whole = readAll(path);
    switch (damage) {
    case Damage::Truncated:
        // Keeps the first half: a 200 000-byte file becomes 100 000 bytes.
        return whole.left(whole.size() / 2);
    case Damage::Emptied:
        return {};
    case Damage::RandomBytes: {
        // The fixed seed 12345 makes every run write the same 64 KiB.
        QRandomGenerator random(12345);
        QByteArray bytes(64 * 1024, '\0');
        for (char &c : bytes)
            c = char(random.bounded(256));
        return bytes;
    }
    case Damage::TablePages: {
        const auto [pageSize, page] = tablePage(path);
        // Gives an empty array when the layout cannot be read, when the root is page 1 (page < 2),
        // or when the page would reach past the file's end; the caller's QVERIFY catches this.
        if (pageSize <= 0 || page < 2 || page * pageSize > whole.size())
            return {};
        QByteArray bytes = whole;
        // Pages count from 1, so page p starts at byte (p - 1) * pageSize. With 4096-byte pages,
        // page 3 covers bytes 8192 to 12287, and every one of them is set to 0xA5.
        bytes.replace((page - 1) * pageSize, pageSize, QByteArray(pageSize, '\xA5'));
        return bytes;
    }
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

// First line of every list-failure message. The full text is this line, then the file path, ": "
// and the cause, and then freshCopyQuestion when a fresh copy is offered.
const QString ListFailure = QStringLiteral("Senderliste konnte nicht generiert werden!\n");

// kept is the new name the damaged working copy was given in the data folder.
QString freshCopyQuestion(const QString &kept)
{
    return QStringLiteral("\n\nSoll Tonvista mit einer frischen Senderliste starten? Ihre Datei bleibt als '")
        + kept
        + QStringLiteral("' im selben Ordner erhalten; eigene Sender, Favoriten und Festsender stehen dann nur "
                         "noch in ihr.");
}
} // namespace

// Runs the real load, close and unload steps from a program folder of the
// test's own, with the real shipped catalogue, window definition and knob
// library linked in beside it.
class tst_Startup final : public QObject
{
    Q_OBJECT

private:
    QString programDir() const { return QCoreApplication::applicationDirPath(); }
    // The start-up copies its first working catalogue from here, beside the test binary.
    QString shippedPath() const { return programDir() + u"/listdefault.tvl"; }
    QString dataFolder() const
    {
        // Ends in a slash, so file names can be appended directly.
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
            + u"/Tonvista/";
    }
    QString settingsFile() const
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                         QStringLiteral("Tonvista"), QStringLiteral("Tonvista"))
            .fileName();
    }
    void putShipped()
    {
        // Removed first because QFile::copy does not overwrite. A failing QVERIFY here returns
        // only from this helper, but QtTest still records the failure.
        QFile::remove(shippedPath());
        QVERIFY(QFile::copy(m_builtCatalogue, shippedPath()));
    }

    // The files of the data folder, sorted.
    QStringList dataFiles() const
    {
        // Dirs is included so that the Aufnahmen folder is listed with the files.
        return QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                                            QDir::Name);
    }
    // Stands for a working copy that an earlier start left behind, together with its Aufnahmen
    // folder.
    void putWorkingCopy(const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(dataFolder() + u"Aufnahmen"));
        QVERIFY(writeAll(dataFolder() + u"list.tvl", bytes));
    }

    QList<Shown> m_shown;
    QString m_builtCatalogue;
    // The answer given to every Yes/No question. init resets it to No, so a test has to opt in to
    // the fresh copy.
    shell::MessageResult m_answer = shell::MessageResult::No;

private Q_SLOTS:
    void initTestCase()
    {
        const QString bin = qEnvironmentVariable("TONVISTA_BIN_DIR");
        // TONVISTA_BIN_DIR must name the build folder that holds the built catalogue.
        QVERIFY(!bin.isEmpty());
        m_builtCatalogue = bin + u"/listdefault.tvl";
        QVERIFY2(QFile::exists(m_builtCatalogue), "the shipped catalogue is built");
        const QString unlinked = testsupport::linkProgramFiles();
        QVERIFY2(unlinked.isEmpty(), qPrintable(unlinked));
        shell::setMessageHandler([this](const shell::MessageRequest &r) {
            m_shown.append({r.text, r.title, r.icon, r.buttons});
            // Yes/No questions get m_answer; every other box gets Ok.
            return r.buttons == shell::MessageButtons::YesNo ? m_answer : shell::MessageResult::Ok;
        });
    }

    void init()
    {
        m_shown.clear();
        m_answer = shell::MessageResult::No;
        // Drops any fault handler a failed test left behind.
        shell::setFileFaultHandler({});
        QDir(dataFolder()).removeRecursively();
        QFile::remove(settingsFile());
        putShipped();
    }

    void firstStartCopiesShippedCatalogueAndMakesFolders()
    {
        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        // value(0) gives an empty Shown when the list is empty, so the failure message can be
        // built either way.
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.value(0).text));
        QVERIFY(QFileInfo(dataFolder()).isDir());
        QVERIFY(QFileInfo(dataFolder() + u"Aufnahmen").isDir());
        QFile working(dataFolder() + u"list.tvl");
        QFile shipped(shippedPath());
        QVERIFY(working.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
        // The first working copy is byte for byte the shipped file.
        QCOMPARE(working.readAll(), shipped.readAll());
    }

    // The list a first start shows: every shipped station in German order,
    // counted, with the default station 4 selected and read.
    void firstStartShowsTheShippedCatalogue()
    {
        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        const StationList *list = stationList();
        QVERIFY(list);
        QCOMPARE(list->view(), program.window().ctl<QTreeView>(u"ListView1"));
        const StationListModel *model = list->model();
        QVERIFY(model->rowCount() >= 150);
        QCOMPARE(program.window().ctl<sevText>(u"txtCount")->text(),
                 QString::number(model->rowCount()) + u" Sender"_s);
        // With no selection the empty string makes the comparison fail and shows that nothing was
        // selected.
        QCOMPARE(list->selectedRow() >= 0 ? model->row(list->selectedRow()).nr : QString(), u"4"_s);
        QCOMPARE(CurrentStation.nr, qint16(4));
        QVERIFY(!CurrentStation.SenderUrl.isEmpty());
        QCOMPARE(CurrentStation.SenderName, model->row(list->selectedRow()).senderName);
        // German order: umlauts with their base letters, case ignored.
        QStringList names;
        for (int r = 0; r < model->rowCount(); ++r)
            names.append(model->row(r).senderName);
        for (const QStringList &run : {QStringList{u"NPO Radio 2"_s, u"\u00d61"_s, u"\u00d61 (128 kbit/s)"_s,
                                                   u"Ostseewelle HIT-RADIO"_s},
                                       QStringList{u"Radio Central"_s, u"R\u00e1dio Dev\u00edn"_s, u"Radio Euskadi"_s},
                                       QStringList{u"Radio Z\u00fcrisee"_s, u"radioeins"_s, u"Rai Radio 1"_s},
                                       QStringList{u"bigFM Baden-W\u00fcrttemberg"_s, u"BR-Klassik"_s, u"BR24"_s}}) {
            // Each run must appear as one unbroken block in the given order. For example, "Ö1"
            // between "NPO Radio 2" and "Ostseewelle" shows that Ö sorts with O.
            const qsizetype first = names.indexOf(run.first());
            QVERIFY2(first >= 0, qPrintable(run.first()));
            QCOMPARE(names.mid(first, run.size()), run);
        }
    }

    void laterStartKeepsTheWorkingCopy()
    {
        QDir().mkpath(dataFolder());
        QVERIFY(QFile::copy(shippedPath(), dataFolder() + u"list.tvl"));
        // The user's copy carries a change the shipped file does not have.
        setDatabasePath(dataFolder() + u"list.tvl");
        QVERIFY(writeStationFields(4, {{QStringLiteral("Counter"), 41}}));
        QFile::remove(shippedPath());
        // The shipped file is replaced afterwards, so reading 41 at start-up shows the working
        // copy was kept rather than copied over.
        QFile::copy(m_builtCatalogue, shippedPath()); // newer shipped file

        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        QCOMPARE(CurrentStation.nr, qint16(4));
        QCOMPARE(CurrentStation.Counter, 41);
    }

    void missingShippedCatalogueEndsTheProgram()
    {
        QFile::remove(shippedPath());
        {
            MainProgram program;
            QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Quit);
        }
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().text,
                 QStringLiteral("Datei 'listdefault.tvl' fehlt! Bitte installieren Sie Tonvista neu."));
        QCOMPARE(m_shown.first().title, QStringLiteral("Fehler!"));
        QCOMPARE(m_shown.first().icon, shell::MessageIcon::Error);
        // With the shipped file missing, no working copy is made and the program quits after one
        // error box.
        QVERIFY(!QFile::exists(dataFolder() + u"list.tvl"));
        QVERIFY2(!QFile::exists(settingsFile()), "the user's settings are not written");
    }

    void secondInstanceIsRefused()
    {
        shell::SingleInstanceLock running(QStringLiteral("tonvista"));
        // Holds the lock as a running instance would, so the program's own attempt to take it
        // fails.
        QVERIFY(running.tryLock());
        {
            MainProgram program;
            QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Quit);
        }
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().text, QStringLiteral("Tonvista ist bereits ge\u00f6ffnet."));
        QCOMPARE(m_shown.first().title, QStringLiteral("Hinweis"));
        QCOMPARE(m_shown.first().icon, shell::MessageIcon::Information);
        // The refusal comes before any folder or settings file is created.
        QVERIFY(!QFileInfo(dataFolder()).exists());
        QVERIFY(!QFile::exists(settingsFile()));
    }

    void listBoxesAreFilled()
    {
        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        const frmNetRadio &w = program.window();

        QCOMPARE(GenreList().size(), 148);
        QVERIFY(GenreList().last().isEmpty());
        const auto *genre = w.ctl<sevText>(u"cboGenre");
        QVERIFY(genre);
        // The combo box holds 147 items, one fewer than GenreList, whose last entry is empty.
        QCOMPARE(genre->count(), 147);
        QCOMPARE(genre->itemText(0), QStringLiteral("Alle"));
        QCOMPARE(genre->itemText(146), QStringLiteral("Wissen"));

        const auto *sort = w.ctl<sevText>(u"cboSortieren");
        QCOMPARE(sort->count(), 4);
        QCOMPARE(sort->itemText(1), QStringLiteral("Abspielh\u00e4ufigkeit"));
        const auto *filter = w.ctl<sevText>(u"cboFiltern");
        QCOMPARE(filter->count(), 6);
        QCOMPARE(filter->itemText(5), QStringLiteral("Eigene Sender"));
        QCOMPARE(w.ctl<sevText>(u"cboLand")->count(), 17);

        // The stop button lies on the play button.
        QCOMPARE(w.ctl<MyButton>(u"btnStop")->pos(), w.ctl<MyButton>(u"MyButton2")->pos());
        // The main window has a fixed size of 762 x 665.
        QCOMPARE(w.size(), QSize(762, 665));
    }

    // The tests run in the C locale: Qt's own dialogs and menus speak
    // German all the same, while dates and numbers keep the system's rules.
    void qtTextsAreGerman()
    {
        const QLocale before;
        const QString number = before.toString(1234567.5, 'f', 1);
        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        // Start-up leaves the default locale as it was, so number formatting is unchanged, for
        // example for 1234567.5.
        QCOMPARE(QLocale(), before);
        QCOMPARE(QLocale().toString(1234567.5, 'f', 1), number);

        auto *field = program.window().findChild<QLineEdit *>();
        QVERIFY(field);
        // createStandardContextMenu hands the menu to the caller, so unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
        QStringList items;
        for (const QAction *action : menu->actions())
            items << action->text().section(u'\t', 0, 0).remove(u'&');
        QVERIFY2(items.contains(u"Kopieren"_s) && items.contains(u"Alles ausw\u00e4hlen"_s), qPrintable(items.join(u'|')));

        const QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"Abbrechen"_s);

        QFileDialog chooser;
        // The non-native dialog builds Qt's own widgets, among them the label named lookInLabel.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        const auto *lookIn = chooser.findChild<QLabel *>(u"lookInLabel"_s);
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text().remove(u'&'), u"Suchen in:"_s);
    }

    void currentStationFromSettings_data()
    {
        QTest::addColumn<QString>("aktNr");
        QTest::addColumn<int>("expectedNr");
        QTest::addColumn<bool>("found");
        QTest::newRow("absent: station 4") << QString() << 4 << true;
        QTest::newRow("a listed station") << QStringLiteral("12") << 12 << true;
        // An unknown number is kept as the current station, but no URL is found for it.
        QTest::newRow("no such station") << QStringLiteral("7999") << 7999 << false;
    }
    void currentStationFromSettings()
    {
        QFETCH(QString, aktNr);
        QFETCH(int, expectedNr);
        QFETCH(bool, found);
        // A null string means no setting is saved; isNull keeps this apart from an empty saved
        // value.
        if (!aktNr.isNull())
            shell::SaveSetting(QStringLiteral("Allgemein"), QStringLiteral("AktNr"), aktNr);
        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        QCOMPARE(int(CurrentStation.nr), expectedNr);
        QCOMPARE(!CurrentStation.SenderUrl.isEmpty(), found);
        // A fresh fill selects its first row; an unknown number leaves it so.
        const auto *list = program.window().ctl<QTreeView>(u"ListView1");
        const QModelIndexList selected = list->selectionModel()->selectedRows(0);
        QCOMPARE(selected.size(), 1);
        if (!found)
            QCOMPARE(selected.first().row(), 0);
        // The web button's tag follows the current station's link, and is empty when no station is
        // found.
        QCOMPARE(program.window().ctl<MyButton>(u"btnWeb")->tag(), CurrentStation.SenderLink);
    }

    void closeWritesTheTwoSettings_data()
    {
        QTest::addColumn<QString>("boosterTag");
        QTest::addColumn<QString>("stored");
        QTest::newRow("booster on") << QStringLiteral("0") << QStringLiteral("1");
        // The stored value is the opposite of the button's tag: tag "0" is stored as "1".
        QTest::newRow("booster off") << QStringLiteral("1") << QStringLiteral("0");
    }
    void closeWritesTheTwoSettings()
    {
        QFETCH(QString, boosterTag);
        QFETCH(QString, stored);
        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        CurrentStation.nr = 17;
        program.window().ctl<MyButton>(u"Command1")->setTag(boosterTag);
        // Closing the window itself writes both settings and frees the audio engine.
        program.window().close();
        QCOMPARE(shell::GetSetting(QStringLiteral("Allgemein"), QStringLiteral("AktNr")),
                 QStringLiteral("17"));
        QCOMPARE(shell::GetSetting(QStringLiteral("Allgemein"), QStringLiteral("Booster")), stored);
        QVERIFY2(!program.engineStarted(), "the close frees the audio engine");
    }

    void damagedWorkingCopyIsSetAside_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("cause");
        QTest::newRow("truncated") << Damage::Truncated << QStringLiteral("Die Datei ist besch\u00e4digt.");
        QTest::newRow("emptied") << Damage::Emptied << QStringLiteral("Die Datei ist leer.");
        QTest::newRow("random bytes") << Damage::RandomBytes << QStringLiteral("Die Datei ist keine Senderliste.");
        QTest::newRow("table pages") << Damage::TablePages << QStringLiteral("Die Datei ist besch\u00e4digt.");
    }
    void damagedWorkingCopyIsSetAside()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, cause);
        const QByteArray broken = damaged(shippedPath(), damage);
        // Only the Emptied row may give an empty array; an empty TablePages result means tablePage
        // found no layout.
        QVERIFY(!broken.isEmpty() || damage == Damage::Emptied);
        putWorkingCopy(broken);
        m_answer = shell::MessageResult::Yes;

        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);

        // The damaged file lies beside the fresh copy under a new name.
        const QStringList files = dataFiles();
        // Sorted by name: "Aufnahmen", then "list-beschaedigt-…", then "list.tvl", because '-'
        // (0x2D) sorts before '.' (0x2E).
        QCOMPARE(files.size(), 3);
        QCOMPARE(files.at(0), u"Aufnahmen"_s);
        const QString kept = files.at(1);
        // The kept name holds eight digits, a dash and six digits between the fixed prefix and
        // ".tvl".
        QVERIFY2(QRegularExpression(u"^list-beschaedigt-\\d{8}-\\d{6}\\.tvl$"_s).match(kept).hasMatch(),
                 qPrintable(kept));
        QCOMPARE(files.at(2), u"list.tvl"_s);
        QCOMPARE(readAll(dataFolder() + kept), broken);
        // The fresh working copy is the shipped file.
        QCOMPARE(readAll(dataFolder() + u"list.tvl"), readAll(shippedPath()));

        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().text,
                 ListFailure + dataFolder() + u"list.tvl: "_s + cause + freshCopyQuestion(kept));
        QCOMPARE(m_shown.first().title, u"Fehler!"_s);
        QCOMPARE(m_shown.first().icon, shell::MessageIcon::Error);
        QCOMPARE(m_shown.first().buttons, shell::MessageButtons::YesNo);

        // The program goes on as on a first start.
        QVERIFY(program.engineStarted());
        QCOMPARE(CurrentStation.nr, qint16(4));
        QVERIFY(!CurrentStation.SenderUrl.isEmpty());
        // Every named station of the shipped catalogue.
        QCOMPARE(program.window().ctl<sevText>(u"txtCount")->text(), u"161 Sender"_s);
    }

    void declinedFreshCopyEndsTheProgram()
    {
        const QByteArray broken = damaged(shippedPath(), Damage::Truncated);
        putWorkingCopy(broken);
        m_answer = shell::MessageResult::No;
        {
            MainProgram program;
            QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Quit);
            QVERIFY(!program.engineStarted());
        }
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().buttons, shell::MessageButtons::YesNo);
        // After a No nothing is renamed or copied, and the damaged file stays as list.tvl.
        QCOMPARE(dataFiles(), (QStringList{u"Aufnahmen"_s, u"list.tvl"_s}));
        QCOMPARE(readAll(dataFolder() + u"list.tvl"), broken);
        QVERIFY2(!QFile::exists(settingsFile()), "the user's settings are not written");
    }

    void damagedShippedCatalogueOffersNothing()
    {
        putWorkingCopy(damaged(shippedPath(), Damage::Emptied));
        // The working copy is empty and the shipped file is random bytes, so no fresh copy can be
        // made from it.
        QVERIFY(writeAll(shippedPath(), damaged(shippedPath(), Damage::RandomBytes)));
        m_answer = shell::MessageResult::Yes;
        {
            MainProgram program;
            QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Quit);
        }
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().text, ListFailure + dataFolder() + u"list.tvl: Die Datei ist leer."_s);
        // Only Ok and no question, since nothing could be offered.
        QCOMPARE(m_shown.first().buttons, shell::MessageButtons::Ok);
        QCOMPARE(dataFiles(), (QStringList{u"Aufnahmen"_s, u"list.tvl"_s}));
        QVERIFY(readAll(dataFolder() + u"list.tvl").isEmpty());
    }

    void diskThatRefuses_data()
    {
        QTest::addColumn<bool>("dataFolderThere");
        QTest::addColumn<bool>("damagedCopyThere");
        QTest::addColumn<shell::FileStep>("failing");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("where"); // under the documents folder
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QStringList>("left");

        // MakeFolder fails for the data folder itself, so nothing at all is created.
        QTest::newRow("read-only documents folder")
            << false << false << shell::FileStep::MakeFolder << int(EACCES) << u"Tonvista"_s
            << QStringLiteral("Der Ordner l\u00e4sst sich nicht anlegen: Keine Berechtigung.") << QStringList();
        QTest::newRow("read-only data folder")
            << true << false << shell::FileStep::CreateFile << int(EACCES) << u"Tonvista/list.tvl"_s
            << QStringLiteral("Die Senderliste l\u00e4sst sich nicht anlegen: Keine Berechtigung.")
            << QStringList{u"Aufnahmen"_s};
        QTest::newRow("full documents folder")
            << false << false << shell::FileStep::Write << int(ENOSPC) << u"Tonvista/list.tvl"_s
            << QStringLiteral("Die Senderliste l\u00e4sst sich nicht anlegen: Kein Speicherplatz mehr frei.")
            << QStringList{u"Aufnahmen"_s};
        QTest::newRow("full folder for the fresh copy")
            << true << true << shell::FileStep::Write << int(ENOSPC) << u"Tonvista/list.tvl"_s
            << QStringLiteral("Die Senderliste l\u00e4sst sich nicht anlegen: Kein Speicherplatz mehr frei.")
            << QStringList{u"Aufnahmen"_s, u"list.tvl"_s};
        QTest::newRow("read-only disk for the rename")
            << true << true << shell::FileStep::Rename << int(EROFS) << u"Tonvista/list.tvl"_s
            << QStringLiteral("Die Datei l\u00e4sst sich nicht umbenennen: Der Datentr\u00e4ger ist "
                              "schreibgesch\u00fctzt.")
            << QStringList{u"Aufnahmen"_s, u"list.tvl"_s};
    }
    void diskThatRefuses()
    {
        QFETCH(bool, dataFolderThere);
        QFETCH(bool, damagedCopyThere);
        QFETCH(shell::FileStep, failing);
        QFETCH(int, error);
        QFETCH(QString, where);
        QFETCH(QString, cause);
        QFETCH(QStringList, left);

        const QByteArray broken = damaged(shippedPath(), Damage::Truncated);
        // Three starting points: the damaged copy with Aufnahmen, Aufnahmen alone, or no data
        // folder.
        if (damagedCopyThere)
            putWorkingCopy(broken);
        else if (dataFolderThere)
            QVERIFY(QDir().mkpath(dataFolder() + u"Aufnahmen"));
        QString documentsFolder = dataFolder();
        // Cuts "Tonvista/" off the data folder, for example ".../Documents/Tonvista/" becomes
        // ".../Documents/". The expected message is built from this folder plus the row's where.
        documentsFolder.chop(QStringLiteral("Tonvista/").size());
        shell::setFileFaultHandler([&](shell::FileStep step, const QString &path) {
            // Every call of the failing step under that folder fails, unlike tst_files, which lets
            // the first write through.
            return step == failing && path.startsWith(documentsFolder) ? error : 0;
        });
        m_answer = shell::MessageResult::Yes;
        {
            MainProgram program;
            QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Quit);
            QVERIFY(!program.engineStarted());
        }
        // Cleared only after the program is destroyed, so its teardown also runs under the faults.
        shell::setFileFaultHandler({});

        // With a damaged copy, the first box is the fresh-copy question (answered Yes) and the
        // last one is the failure, so last() is compared.
        QCOMPARE(m_shown.size(), damagedCopyThere ? 2 : 1);
        QCOMPARE(m_shown.last().text, ListFailure + documentsFolder + where + u": "_s + cause);
        QCOMPARE(m_shown.last().title, u"Fehler!"_s);
        QCOMPARE(m_shown.last().icon, shell::MessageIcon::Error);
        QCOMPARE(dataFiles(), left);
        if (damagedCopyThere)
            QCOMPARE(readAll(dataFolder() + u"list.tvl"), broken);
        QVERIFY2(!QFile::exists(settingsFile()), "the user's settings are not written");
    }
};

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
