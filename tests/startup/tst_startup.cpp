#include "platform/controls/mybutton.h"
#include "platform/controls/sevtext.h"
#include "platform/shell/messagebox.h"
#include "platform/shell/settingsstore.h"
#include "platform/shell/singleinstance.h"
#include "player/database.h"
#include "player/frmnetradio.h"
#include "player/paths.h"
#include "player/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

using namespace tonvista;

namespace {
struct Shown {
    QString text;
    QString title;
    shell::MessageIcon icon;
};
} // namespace

// Runs the real load, close and unload steps from a program folder of the
// test's own, with the real shipped catalogue, window definition and knob
// library linked in beside it.
class tst_Startup final : public QObject
{
    Q_OBJECT

private:
    QString programDir() const { return QCoreApplication::applicationDirPath(); }
    QString shippedPath() const { return programDir() + u"/listdefault.tvl"; }
    QString dataFolder() const
    {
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
        QFile::remove(shippedPath());
        QVERIFY(QFile::copy(m_builtCatalogue, shippedPath()));
    }

    QList<Shown> m_shown;
    QString m_builtCatalogue;

private Q_SLOTS:
    void initTestCase()
    {
        const QString bin = qEnvironmentVariable("TONVISTA_BIN_DIR");
        QVERIFY(!bin.isEmpty());
        m_builtCatalogue = bin + u"/listdefault.tvl";
        QVERIFY2(QFile::exists(m_builtCatalogue), "the shipped catalogue is built");
        for (const char *name : {"resources", "libRundial.so.1", "icon.png"}) {
            const QString link = programDir() + u'/' + QLatin1String(name);
            QFile::remove(link);
            QVERIFY(QFile::link(bin + u'/' + QLatin1String(name), link));
        }
        shell::setMessageHandler([this](const shell::MessageRequest &r) {
            m_shown.append({r.text, r.title, r.icon});
            return shell::MessageResult::Ok;
        });
    }

    void init()
    {
        m_shown.clear();
        QDir(dataFolder()).removeRecursively();
        QFile::remove(settingsFile());
        putShipped();
    }

    void firstStartCopiesShippedCatalogueAndMakesFolders()
    {
        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.value(0).text));
        QVERIFY(QFileInfo(dataFolder()).isDir());
        QVERIFY(QFileInfo(dataFolder() + u"Aufnahmen").isDir());
        QFile working(dataFolder() + u"list.tvl");
        QFile shipped(shippedPath());
        QVERIFY(working.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
        QCOMPARE(working.readAll(), shipped.readAll());
    }

    void laterStartKeepsTheWorkingCopy()
    {
        QDir().mkpath(dataFolder());
        QVERIFY(QFile::copy(shippedPath(), dataFolder() + u"list.tvl"));
        // The user's copy carries a change the shipped file does not have.
        setDatabasePath(dataFolder() + u"list.tvl");
        QVERIFY(writeStationFields(4, {{QStringLiteral("Counter"), 41}}));
        QFile::remove(shippedPath());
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
        QVERIFY(!QFile::exists(dataFolder() + u"list.tvl"));
        QVERIFY2(!QFile::exists(settingsFile()), "the user's settings are not written");
    }

    void secondInstanceIsRefused()
    {
        shell::SingleInstanceLock running(QStringLiteral("tonvista"));
        QVERIFY(running.tryLock());
        {
            MainProgram program;
            QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Quit);
        }
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().text, QStringLiteral("Tonvista ist bereits ge\u00f6ffnet."));
        QCOMPARE(m_shown.first().title, QStringLiteral("Hinweis"));
        QCOMPARE(m_shown.first().icon, shell::MessageIcon::Information);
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
        QCOMPARE(w.size(), QSize(762, 665));
    }

    void currentStationFromSettings_data()
    {
        QTest::addColumn<QString>("aktNr");
        QTest::addColumn<int>("expectedNr");
        QTest::addColumn<bool>("found");
        QTest::newRow("absent: station 4") << QString() << 4 << true;
        QTest::newRow("a listed station") << QStringLiteral("12") << 12 << true;
        QTest::newRow("no such station") << QStringLiteral("7999") << 7999 << false;
    }
    void currentStationFromSettings()
    {
        QFETCH(QString, aktNr);
        QFETCH(int, expectedNr);
        QFETCH(bool, found);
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
        QCOMPARE(program.window().ctl<MyButton>(u"btnWeb")->tag(), CurrentStation.SenderLink);
    }

    void closeWritesTheTwoSettings_data()
    {
        QTest::addColumn<QString>("boosterTag");
        QTest::addColumn<QString>("stored");
        QTest::newRow("booster on") << QStringLiteral("0") << QStringLiteral("1");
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
        program.window().close();
        QCOMPARE(shell::GetSetting(QStringLiteral("Allgemein"), QStringLiteral("AktNr")),
                 QStringLiteral("17"));
        QCOMPARE(shell::GetSetting(QStringLiteral("Allgemein"), QStringLiteral("Booster")), stored);
        QVERIFY2(!program.engineStarted(), "the close frees the audio engine");
    }
};

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
