#pragma once

// The real sqlite3 shell on a catalogue file, as a user or another tool
// reaches it: no trigger, function or lock of the program takes part.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace tonvista::testsupport {

struct ShellResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// One run of the shell on a file with the statements given.
inline ShellResult sqliteShell(const QString &path, const QString &sql)
{
    using namespace Qt::StringLiterals;
    const QString shell = QStandardPaths::findExecutable(u"sqlite3"_s);
    ShellResult r;
    if (shell.isEmpty()) {
        r.err = u"no sqlite3 shell (tools/deps.sh installs it)"_s;
        return r;
    }
    QProcess p;
    p.start(shell, {u"-batch"_s, path, sql});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        r.err = u"sqlite3 did not finish"_s;
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

} // namespace tonvista::testsupport

// The shell's output must be this; its errors fail the test.
#define SQLITE_SHELL(path, sql, expected)                                                                              \
    do {                                                                                                               \
        const ::tonvista::testsupport::ShellResult r_ = ::tonvista::testsupport::sqliteShell(path, sql);                                       \
        QVERIFY2(r_.exitCode == 0 && r_.err.isEmpty(), qPrintable(r_.err));                                            \
        QCOMPARE(r_.out, QString(expected));                                                                           \
    } while (false)
