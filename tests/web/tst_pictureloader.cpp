/*
 * Checks LoadPictureFile and its helper texts against a temporary folder of small fixture
 * pictures. initTestCase fills the folder with fixtures under many names, adds short, cut-off and
 * unreadable files, and makes the folder the current directory so relative names in the rows
 * resolve there. Each row of loadPictureFile gives a path, the expected error text and one of
 * three outcomes: no picture, a picture holding a null image, or the decoded 6×4 fixture with red
 * on the left and blue on the right. The remaining slots check the status texts, the failure text
 * and PictureFromBitmap on a null image.
 */
#include "player/pictureloader.h"
#include "webfixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tonvista;

namespace {

// None means the optional picture is unset, Empty means it is set but holds a null image, and
// Image means it holds the decoded fixture.
enum class Outcome { None, Empty, Image };

// Expected error texts are compared verbatim with errorText. NoBitmap ends in CRLF, and the rows
// append a status text directly after that line break.
const QString NotFound = u"Datei nicht vorhanden/verfügbar"_s;
const QString BadName = u"Ungeeigneter Dateiname"_s;
const QString Empty = u"Leere Datei"_s;
const QString Unsupported = u"Bildformat wird nicht unterstützt"_s;
const QString LoadPictureFailed = u"Laden des Bildes scheitert (Loadpicture)"_s;
const QString NoBitmap = u"Bitmap kann nicht aus Bild-Datei erstellt werden\r\n"_s;

} // namespace

class TestPictureLoader final : public QObject
{
    Q_OBJECT

private:
    // Holds every file the cases read. QTemporaryDir removes the folder when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_previousDir;

    // Removes any earlier target first, so each copy starts from no file. QVERIFY2 names the
    // fixture if the copy fails.
    void copyFixture(const QString &fixture, const QString &name)
    {
        const QString target = m_dir.filePath(name);
        QFile::remove(target);
        QVERIFY2(webfixtures::copyTo(qPrintable(fixture), target), qPrintable(fixture));
    }
    // The comparison checks that every byte reached the file, so the size boundaries in the rows
    // are exact.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Short relative names are part of the cases, so work in the folder.
        m_previousDir = QDir::currentPath();
        // cleanupTestCase restores the previous directory, so later code does not run inside a
        // folder that is about to be deleted.
        QVERIFY(QDir::setCurrent(m_dir.path()));

        // The same fixture is copied under every accepted extension, so each extension is tried
        // with known pixels. "a.gi" has 4 characters and "a.gif" has 5, for the name-length rows.
        // "bild.jpeg" and "TINY.PNG" test decoding by content and upper-case extensions.
        const struct { const char *fixture; const char *name; } copies[] = {
            {"tiny.gif", "a.gif"},       {"tiny.gif", "a.gi"},        {"tiny.gif", "tiny.gif"},
            {"tiny.png", "tiny.png"},    {"tiny.jpg", "tiny.jpg"},    {"tiny.jpg", "tiny.jpe"},
            {"tiny.jpg", "tiny.jpeg"},   {"tiny.jpg", "tiny.jfif"},   {"tiny.tif", "tiny.tif"},
            {"tiny.tif", "tiny.tiff"},   {"tiny.bmp", "tiny.bmp"},    {"tiny.bmp", "tiny.dib"},
            {"tiny.rle", "tiny.rle"},    {"tiny.ico", "tiny.ico"},    {"tiny.cur", "tiny.cur"},
            {"tiny.wmf", "tiny.wmf"},    {"tiny.wmf", "tiny.emf"},    {"tiny.png", "TINY.PNG"},
            {"tiny.png", "bild.jpeg"},   {"tiny.png", "tiny.jpeg.bak"}, {"tiny.png", "tiny.txt"},
            {"tiny.png", "noext"},       {"tiny.png", "with space.png"},
            {"tiny.png", "\ttab.png"},
        };
        for (const auto &copy : copies)
            copyFixture(QLatin1String(copy.fixture), QLatin1String(copy.name));

        const QByteArray pngBytes = webfixtures::bytes("tiny.png");
        QVERIFY(!pngBytes.isEmpty());
        // nine.png holds 9 bytes and gives the Empty error. ten.png holds 10 bytes of 'x', gets
        // past that check and fails in the decoder, so the size limit lies between 9 and 10 bytes.
        writeFile(u"nine.png"_s, pngBytes.left(9));
        writeFile(u"ten.png"_s, QByteArray(10, 'x'));
        // A PNG signature and header with the picture data cut away.
        writeFile(u"cut.png"_s, pngBytes.left(40));
        writeFile(u"page.jpeg"_s, "<html><head><title>404 Not Found</title></head><body>"
                                  "<h1>Not Found</h1><p>The picture is gone.</p></body></html>");
        // 64 bytes of 0x07 under a .bmp name are expected to give LoadPictureFailed, not an
        // unknown-format status.
        writeFile(u"broken.bmp"_s, QByteArray(64, '\x07'));
        // A directory with a picture's name must be reported as not found, not opened.
        QVERIFY(QDir(m_dir.path()).mkdir(u"folder.png"_s));
    }

    void cleanupTestCase() { QDir::setCurrent(m_previousDir); }

    void loadPictureFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("error");

        // An empty or space-only path yields a set but null picture and no error text, so callers
        // can tell "no picture wanted" apart from a failure.
        QTest::newRow("empty path") << QString() << Outcome::Empty << QString();
        QTest::newRow("only spaces") << u"   "_s << Outcome::Empty << QString();
        // The 4-character name is refused as a bad name, while the 5-character "a.gif" loads. Row
        // 93 shows the length is counted after trimming the spaces.
        QTest::newRow("4 characters") << u"a.gi"_s << Outcome::None << BadName;
        QTest::newRow("5 characters") << u"a.gif"_s << Outcome::Image << QString();
        QTest::newRow("4 characters after trim") << u"  a.gi  "_s << Outcome::None << BadName;
        QTest::newRow("spaces around") << u"  a.gif  "_s << Outcome::Image << QString();
        // Only spaces are trimmed: a tab is part of the name.
        QTest::newRow("tab kept inside spaces") << u" \ttab.png  "_s << Outcome::Image << QString();
        // The tab is not trimmed, so the name looked up is "\ttiny.png", which does not exist.
        QTest::newRow("tab is no space") << u"\ttiny.png"_s << Outcome::None << NotFound;
        QTest::newRow("space inside") << u"with space.png"_s << Outcome::Image << QString();
        QTest::newRow("missing") << u"missing.png"_s << Outcome::None << NotFound;
        QTest::newRow("folder") << u"folder.png"_s << Outcome::None << NotFound;
        QTest::newRow("9 bytes") << u"nine.png"_s << Outcome::None << Empty;
        // The error is NoBitmap followed by the status text that statusTexts expects for code 13.
        QTest::newRow("10 bytes reach the decoder")
            << u"ten.png"_s << Outcome::None << QString(NoBitmap + u"unbekanntes Bildformat"_s);
        QTest::newRow("unknown extension") << u"tiny.txt"_s << Outcome::None << Unsupported;
        QTest::newRow("no extension") << u"noext"_s << Outcome::None << Unsupported;
        // Only the last suffix decides, so ".bak" is unsupported even after ".jpeg".
        QTest::newRow(".jpeg.bak") << u"tiny.jpeg.bak"_s << Outcome::None << Unsupported;
        QTest::newRow("capital extension") << u"TINY.PNG"_s << Outcome::Image << QString();
        // The decoder goes by content: PNG bytes under a .jpeg name still load.
        QTest::newRow("png named .jpeg") << u"bild.jpeg"_s << Outcome::Image << QString();
        QTest::newRow("error page named .jpeg")
            << u"page.jpeg"_s << Outcome::None << QString(NoBitmap + u"unbekanntes Bildformat"_s);
        QTest::newRow("png cut short")
            << u"cut.png"_s << Outcome::None << QString(NoBitmap + u"Ungeeigneter Parameter"_s);
        // The emf and wmf fixtures are expected to fail with LoadPictureFailed, not to load.
        QTest::newRow("emf") << u"tiny.emf"_s << Outcome::None << LoadPictureFailed;
        QTest::newRow("wmf") << u"tiny.wmf"_s << Outcome::None << LoadPictureFailed;
        QTest::newRow("broken bmp") << u"broken.bmp"_s << Outcome::None << LoadPictureFailed;
        // Every listed extension must give the same 6×4 red and blue pixels.
        for (const char *ext : {"gif", "png", "jpg", "jpe", "jpeg", "jfif", "tif", "tiff",
                                "bmp", "dib", "rle", "ico", "cur"}) {
            QTest::newRow(ext) << (u"tiny."_s + QLatin1String(ext)) << Outcome::Image << QString();
        }
        // The absolute path does not depend on the current directory set in initTestCase.
        const QString absolute = m_dir.filePath(u"tiny.gif"_s);
        QTest::newRow("absolute path") << absolute << Outcome::Image << QString();
    }

    void loadPictureFile()
    {
        QFETCH(QString, path);
        QFETCH(Outcome, outcome);
        QFETCH(QString, error);

        // errorText is compared on every row, so successful loads must leave it empty.
        const LoadedPicture loaded = LoadPictureFile(path);
        QCOMPARE(loaded.errorText, error);
        switch (outcome) {
        case Outcome::None:
            QVERIFY(!loaded.picture.has_value());
            break;
        case Outcome::Empty:
            QVERIFY(loaded.picture.has_value());
            QVERIFY(loaded.picture->isNull());
            break;
        case Outcome::Image: {
            QVERIFY(loaded.picture.has_value());
            const QImage &image = *loaded.picture;
            // Every fixture is 6×4. The loose thresholds below allow the colour drift of lossy
            // JPEG.
            QCOMPARE(image.size(), QSize(6, 4));
            // Red on the left, blue on the right: the pixels came through.
            const QColor left = image.pixelColor(0, 1);
            const QColor right = image.pixelColor(5, 1);
            QVERIFY2(left.red() > 200 && left.blue() < 60, qPrintable(left.name()));
            QVERIFY2(right.blue() > 200 && right.red() < 60, qPrintable(right.name()));
            break;
        }
        }
    }

    // Only some codes have a text: 0, -1, 6, 14, 16 and 21 give an empty string, including codes
    // between the ones that have texts.
    void statusTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("-1") << -1 << QString();
        QTest::newRow("1") << 1 << u"fehlerhafte Initialisierung"_s;
        QTest::newRow("6") << 6 << QString();
        QTest::newRow("13") << 13 << u"unbekanntes Bildformat"_s;
        QTest::newRow("14") << 14 << QString();
        QTest::newRow("16") << 16 << QString();
        QTest::newRow("17") << 17 << u"GDIPlus-Version wird nicht unterstützt"_s;
        QTest::newRow("20") << 20 << u"Eigenschaft wird nicht unterstützt"_s;
        QTest::newRow("21") << 21 << QString();
    }

    void statusTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(GdiPlusStatusText(code), text);
    }

    // Status 6 has no text, so the failure text is the message plus CRLF and nothing after it.
    void failureTextWithEmptyStatus()
    {
        QCOMPARE(GdiPlusFailureText(u"Bitmap-Handle kann nicht erzeugt werden"_s, 6),
                 u"Bitmap-Handle kann nicht erzeugt werden\r\n"_s);
    }

    // A null bitmap gives an unset optional, not a set but null picture.
    void pictureFromNullBitmapIsNone()
    {
        QVERIFY(!PictureFromBitmap(QImage()).has_value());
    }
};

// Runs under a core application, since only QImage is used and no widgets.
QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
