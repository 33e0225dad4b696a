#pragma once

// A machine without a sound card, and a PulseAudio server of the test's
// own on a unix socket in a folder of its own: with one null sink, or with
// no sink at all. Clients reach it through PULSE_SERVER=address().

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace tonvista::testsupport {

// Makes the test's machine one without a sound card: ALSA's default device
// becomes a card that is not there. Call it before anything opens a sound
// device, which reads the configuration once.
[[nodiscard]] inline bool removeSoundCard()
{
    QFile config(QDir::homePath() + QStringLiteral("/.asoundrc"));
    return config.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && config.write("pcm.!default { type hw card 9 }\nctl.!default { type hw card 9 }\n") > 0;
}

class SoundServer final {
public:
    enum class Sinks { NullSink, None };

    explicit SoundServer(Sinks sinks = Sinks::NullSink) : m_sinks(sinks) {}
    ~SoundServer() { stop(); }
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    // Starts the server and waits until it takes connections.
    [[nodiscard]] bool start()
    {
        if (!m_dir.isValid())
            return false;
        const QString root = m_dir.path();
        for (const char *sub : {"home", "run", "state"})
            QDir(root).mkpath(QLatin1String(sub));
        QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/run"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--realtime=no"),
                         QStringLiteral("--high-priority=no"), QStringLiteral("--log-level=error"),
                         QStringLiteral("--log-target=stderr"),
                         QStringLiteral("--load=module-native-protocol-unix socket=") + socketPath()};
        if (m_sinks == Sinks::NullSink)
            args << QStringLiteral("--load=module-null-sink");
        m_process.start(QStringLiteral("pulseaudio"), args);
        if (!m_process.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([this] { return m_process.state() != QProcess::Running || accepts(); }, 20000)
               && m_process.state() == QProcess::Running;
    }

    // Ends the server; clients then find nobody at the address.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    [[nodiscard]] QByteArray address() const { return "unix:" + QFile::encodeName(socketPath()); }

private:
    [[nodiscard]] QString socketPath() const { return m_dir.path() + QStringLiteral("/native"); }

    [[nodiscard]] bool accepts() const
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        return socket.waitForConnected(1000);
    }

    Sinks m_sinks;
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace tonvista::testsupport
