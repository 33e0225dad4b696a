// The start-up on a machine without sound: no sound server answers and
// ALSA's default device is a card that is not there (this test's ALSA
// configuration). The real load step runs from a program folder of the
// test's own; a sound server of the test's own stands for the one a desktop
// has.

#include "platform/shell/messagebox.h"
#include "engine/playback.h"
#include "player/frmnetradio.h"
#include "app/startup.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/programfolder.h"
#include "tests/support/soundserver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tonvista;

namespace {
// One message box as the installed handler received it.
struct Shown {
    QString text;
    QString title;
    shell::MessageIcon icon;
};
} // namespace

class tst_SoundCard final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failed QVERIFY in initTestCase makes QtTest skip every test function.
        QVERIFY(testsupport::removeSoundCard());
        m_noServer = qgetenv("PULSE_SERVER");
        // The sound client must be pointed at a socket that does not exist. The value is kept so
        // that cleanup can restore it after a test points the client at its own server.
        QVERIFY2(m_noServer == "unix:/nonexistent", m_noServer.constData());
        const QString bin = qEnvironmentVariable("TONVISTA_BIN_DIR");
        const QString shipped = QCoreApplication::applicationDirPath() + u"/listdefault.tvl"_s;
        // Removed first because QFile::copy does not overwrite an existing file; the load step
        // reads the catalogue from beside the test binary.
        QFile::remove(shipped);
        QVERIFY(QFile::copy(bin + u"/listdefault.tvl"_s, shipped));
        const QString unlinked = testsupport::linkProgramFiles();
        // An empty string means success; any other text becomes the failure message.
        QVERIFY2(unlinked.isEmpty(), qPrintable(unlinked));
        // Records each message and answers Ok, so no dialog blocks the test; tests compare the
        // recorded entries.
        shell::setMessageHandler([this](const shell::MessageRequest &r) {
            m_shown.append({r.text, r.title, r.icon});
            return shell::MessageResult::Ok;
        });
    }

    void init()
    {
        m_shown.clear();
        // Each test starts without a data folder and without a settings file, as on a first start.
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Tonvista"_s).removeRecursively();
        QFile::remove(settingsFile());
    }

    // Undoes the PULSE_SERVER change of soundServerStartsTheProgram, even when that test fails
    // part-way.
    void cleanup() { qputenv("PULSE_SERVER", m_noServer); }

    void noSoundOutputEndsTheProgram()
    {
        {
            // The inner scope destroys the program before the messages and the settings file are
            // checked, so anything it writes on destruction is seen.
            MainProgram program;
            QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Quit);
            QVERIFY(!program.engineStarted());
        }
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().text, u"Es wurde keine kompatible Soundkarte gefunden!"_s);
        QCOMPARE(m_shown.first().title, u"Fehler!"_s);
        QCOMPARE(m_shown.first().icon, shell::MessageIcon::Error);
        QVERIFY2(!QFile::exists(settingsFile()), "the user's settings are not written");
    }

    // A sound server is an output; once it is gone, a play finds none and
    // says so in the connection error box.
    void soundServerStartsTheProgram()
    {
        testsupport::LoopbackServer station;
        station.route("/radio", testsupport::Response(QByteArrayLiteral("ICY 200 OK"))
                                    .header("content-type", "audio/mpeg")
                                    .body(testsupport::fixture("tone440.mp3"))
                                    .hold());
        QVERIFY(station.start());
        testsupport::SoundServer server;
        QVERIFY2(server.start(), "pulseaudio does not start (tools/deps.sh installs it)");
        // Points the sound client at the test's own server, so the start-up finds an output.
        qputenv("PULSE_SERVER", server.address());

        MainProgram program;
        QCOMPARE(program.InitMainWindow(), MainProgram::Outcome::Running);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.value(0).text));
        QVERIFY(program.engineStarted());

        // Stopped only after the engine has started; the play below then has no output.
        server.stop();
        int index = 0;
        program.playback().RadioPlay(QString::fromLatin1(station.url("/radio")), index, {});
        // The connection runs on its own thread, so the test polls for up to 20 seconds until the
        // box appears.
        QTRY_COMPARE_WITH_TIMEOUT(m_shown.size(), 1, 20000);
        QCOMPARE(m_shown.first().text,
                 u"Momentan kann keine Verbindung mit diesem Sender aufgebaut werden!\r\n\r\nerror code: 10"_s);
        QCOMPARE(m_shown.first().title, u"Error"_s);
        QCOMPARE(m_shown.first().icon, shell::MessageIcon::Warning);
        QTRY_COMPARE_WITH_TIMEOUT(program.window().ctl<QLabel>(u"lblName")->text(),
                                  u"Keine Wiedergabe m\u00f6glich!"_s, 10000);
        // The session is saved and the window shut down only once the connect thread has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!program.playback().connectThreadRunning(), 10000);
        program.SaveSessionSettings();
        program.ShutDownMainWindow();
    }

private:
    static QString settingsFile()
    {
        // QSettings::fileName gives the native user-scope path for this organisation and
        // application without writing anything.
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Tonvista"_s, u"Tonvista"_s).fileName();
    }

    // The sound-server setting found at start-up, restored after each test.
    QByteArray m_noServer;
    QList<Shown> m_shown;
};

QTEST_MAIN(tst_SoundCard)
#include "tst_soundcard.moc"
