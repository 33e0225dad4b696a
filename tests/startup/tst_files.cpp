// The file operations the start-up makes the working catalogue with: they
// never replace what is there and leave nothing behind when they fail.

#include "platform/shell/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace tonvista;

namespace {

// Gives the file's bytes, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opens for writing, which drops any earlier content, and one write call
// stores every byte.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class tst_Files final : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves the whole test object; init empties and recreates it before each
    // test function.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QStringList entries() const
    {
        // Hidden entries are listed and the two dot links are not, so a left-over temporary file
        // shows up in the comparison. Sorting by name keeps the order fixed for the literal lists
        // the tests compare against.
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(QDir(m_dir.path()).removeRecursively());
        QVERIFY(QDir().mkpath(m_dir.path()));
        // The failing-write row of failedCopyLeavesNothing fails only from the second Write call,
        // so it relies on this 200 KiB source being copied in more than one piece.
        QVERIFY(writeAll(path(u"shipped"_s), QByteArray(200 * 1024, 's')));
        // Removes any fault handler left over from an earlier test, so copies run unhindered
        // unless a test installs its own.
        shell::setFileFaultHandler({});
    }

    void copyMakesANewFile()
    {
        QVERIFY(shell::copyToNewFile(path(u"shipped"_s), path(u"list.tvl"_s)).ok());
        QCOMPARE(readAll(path(u"list.tvl"_s)), QByteArray(200 * 1024, 's'));
        // Exactly two entries: no temporary file is left next to the new copy.
        QCOMPARE(entries(), (QStringList{u"list.tvl"_s, u"shipped"_s}));
    }

    void copyNeverReplaces()
    {
        QVERIFY(writeAll(path(u"list.tvl"_s), "the user's stations"));
        const shell::FileResult result = shell::copyToNewFile(path(u"shipped"_s), path(u"list.tvl"_s));
        QCOMPARE(result.error, EEXIST);
        QCOMPARE(readAll(path(u"list.tvl"_s)), QByteArray("the user's stations"));
        QCOMPARE(entries(), (QStringList{u"list.tvl"_s, u"shipped"_s}));
    }

    void failedCopyLeavesNothing_data()
    {
        // Each row gives the step to fail, the errno to inject and the German text cause() must
        // produce for that errno.
        QTest::addColumn<shell::FileStep>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("cause");
        QTest::newRow("disk full") << shell::FileStep::Write << int(ENOSPC) << u"Kein Speicherplatz mehr frei."_s;
        QTest::newRow("read-only") << shell::FileStep::CreateFile << int(EROFS)
                                   << u"Der Datenträger ist schreibgeschützt."_s;
        QTest::newRow("rename refused") << shell::FileStep::Rename << int(EACCES) << u"Keine Berechtigung."_s;
    }
    void failedCopyLeavesNothing()
    {
        QFETCH(shell::FileStep, step);
        QFETCH(int, error);
        QFETCH(QString, cause);
        // The second piece of the copy meets the fault.
        int writes = 0;
        // A nonzero return makes that step fail with that errno, and zero lets it run. Because of
        // the short-circuit, writes counts only Write calls: the first makes writes 1 and 1 < 2
        // gives 0, the second makes it 2 and returns the error. The other steps fail on their
        // first call.
        shell::setFileFaultHandler([&](shell::FileStep at, const QString &) {
            if (at != step)
                return 0;
            return at == shell::FileStep::Write && ++writes < 2 ? 0 : error;
        });
        const shell::FileResult result = shell::copyToNewFile(path(u"shipped"_s), path(u"list.tvl"_s));
        // Cleared before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the handler installed.
        shell::setFileFaultHandler({});
        QCOMPARE(result.error, error);
        QCOMPARE(result.cause(), cause);
        // Only the source remains, whichever step failed.
        QCOMPARE(entries(), QStringList{u"shipped"_s});
    }

    void copyOfAMissingFile()
    {
        const shell::FileResult result = shell::copyToNewFile(path(u"nothing"_s), path(u"list.tvl"_s));
        QCOMPARE(result.error, ENOENT);
        QCOMPARE(result.cause(), u"Datei oder Ordner nicht vorhanden."_s);
        QCOMPARE(entries(), QStringList{u"shipped"_s});
    }

    void renameNeverReplaces()
    {
        QVERIFY(writeAll(path(u"taken"_s), "another file"));
        // An existing target gives EEXIST, and its content is checked untouched on the next line.
        QCOMPARE(shell::renameToNewName(path(u"shipped"_s), path(u"taken"_s)).error, EEXIST);
        QCOMPARE(readAll(path(u"taken"_s)), QByteArray("another file"));
        QVERIFY(shell::renameToNewName(path(u"shipped"_s), path(u"free"_s)).ok());
        QCOMPARE(entries(), (QStringList{u"free"_s, u"taken"_s}));
    }

    void makeFolders()
    {
        QVERIFY(shell::makeFolders(path(u"Documents/Tonvista/"_s)).ok());
        QVERIFY(QFileInfo(path(u"Documents/Tonvista"_s)).isDir());
        // A folder that already exists counts as success.
        QVERIFY(shell::makeFolders(path(u"Documents/Tonvista"_s)).ok()); // there already
        // A file in the way is no folder.
        QCOMPARE(shell::makeFolders(path(u"shipped/Tonvista"_s)).error, ENOTDIR);
        QVERIFY(writeAll(path(u"Documents/plain"_s), "x"));
        QCOMPARE(shell::makeFolders(path(u"Documents/plain"_s)).error, ENOTDIR);
    }
};

QTEST_GUILESS_MAIN(tst_Files)
#include "tst_files.moc"
