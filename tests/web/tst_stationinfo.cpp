/*
 * Checks ShowStationInfo on a panel of three labels: the country flag, the language flag and the
 * station picture. Flags and their tooltips are set at once. The picture is either loaded from a
 * file or fetched from a loopback server by the StationPictureFetch bound to the image label.
 * initTestCase points the picture folder at a temporary directory, clears proxy variables,
 * shortens timeouts and sets up the server routes. init puts a green pixmap and the tooltip
 * "vorher" on every label, so a label the call leaves alone can be told apart. Cases wait on
 * busy() or on fetchEnded, whose flag tells whether that fetch's picture was shown.
 */
#include "platform/net/httpget.h"
#include "player/codetables.h"
#include "player/frmnetradio.h"
#include "player/paths.h"
#include "player/pictureloader.h"
#include "player/stationinfo.h"
#include "tests/support/loopbackserver.h"
#include "webfixtures.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tonvista;
using tonvista::testsupport::LoopbackServer;
using tonvista::testsupport::Response;

namespace {

// Blank means the label ends with a null pixmap, Default means the default station picture, and
// Fixture means the 6×4 red and blue picture.
enum class Shown { Blank, Default, Fixture };

QByteArray fixtureBytes(const char *name)
{
    return webfixtures::bytes(name);
}

// Both sides are converted to ARGB32 so QCOMPARE compares pixels rather than storage formats.
QImage comparable(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

QPixmap filledPixmap(const QColor &colour)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(colour);
    return pixmap;
}

// A picture of one colour, as a server sends it.
QByteArray bmpOf(const QColor &colour)
{
    // The same bytes are served by the server and expected in the cache file afterwards, so a
    // cached copy can be compared byte for byte.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Returns an invalid QColor when the label has no pixmap, so a blank label never matches a real
// colour.
QColor shownColour(const QLabel *image)
{
    const QImage shown = image->pixmap().toImage();
    return shown.isNull() ? QColor() : QColor(shown.pixel(0, 0));
}

// Returns an empty array when the cache file cannot be opened.
QByteArray cacheFile()
{
    QFile file(PictureCacheFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns an empty pixmap for a code not found in the table.
QPixmap countryFlagFor(const QString &code)
{
    const std::optional<int> row = findCountryRow(code);
    return row ? countryFlag(*row) : QPixmap();
}

QPixmap languageFlagFor(const QString &code)
{
    const std::optional<int> row = findLanguageRow(code);
    return row ? languageFlag(*row) : QPixmap();
}

} // namespace

class TestStationInfo final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    LoopbackServer m_server;
    QWidget m_window;
    QLabel *m_imgLand = nullptr;
    QLabel *m_imgSprache = nullptr;
    QLabel *m_image1 = nullptr;
    // Green differs from every flag and served picture, so any change to a label shows.
    const QPixmap m_before = filledPixmap(Qt::green);

    // The label order is country, language, picture.
    StationInfoPanel panel() const { return {m_imgLand, m_imgSprache, m_image1}; }

    // The pattern is taken by value, so replace works on the copy. {base} becomes the server's
    // root URL.
    QString address(QString pattern) const
    {
        return pattern.replace(u"{base}"_s, QString::fromLatin1(m_server.url("")));
    }

    // Shows the station info and waits until its picture is there.
    static void showAndWait(const StationInfoPanel &panel, const QString &country, const QString &language,
                            const QString &picture)
    {
        ShowStationInfo(panel, country, language, picture);
        // The wait ends when the fetch bound to the image label is no longer busy. Ten seconds
        // leaves room for the slow route and both network timeouts.
        QTRY_VERIFY_WITH_TIMEOUT(!StationPictureFetch::of(panel.Image1).busy(), 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Unset so that every request goes straight to the loopback server.
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        QVERIFY(m_dir.isValid());
        paths().PictureFolder = m_dir.path() + u'/';
        // Short timeouts keep failing ways within the waits used below.
        net::setTimeouts({2s, 1s});
        // Default rows compare against this picture, so it must load.
        QVERIFY(!LoadPictureFile(DefaultStationPicture()).picture->isNull());
        QVERIFY(webfixtures::copyTo("tiny.png", m_dir.filePath(u"tiny.png"_s)));
        QFile notes(m_dir.filePath(u"notes.txt"_s));
        // The text is 27 bytes long, past the 10-byte size check, so it fails for its .txt
        // extension and the default is shown.
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("no picture, but long enough") > 10);
        notes.close();

        // The labels are owned by m_window and live as long as the test object.
        m_imgLand = new QLabel(&m_window);
        m_imgSprache = new QLabel(&m_window);
        m_image1 = new QLabel(&m_window);

        QVERIFY(m_server.start());
        // 134 bytes of BMP: kept in the cache file "bild.jpeg" and decoded by content.
        m_server.route("/bmp", Response().body(fixtureBytes("tiny.bmp")));
        // 79 bytes of PNG: too little for the first way, and no https here.
        m_server.route("/small-png", Response().body(fixtureBytes("tiny.png")));
        // A 404 with a 150-byte body. The picture row expects this to end with a blank label, not
        // the default.
        m_server.route("/error", Response("HTTP/1.0 404 Not Found").body(QByteArray(150, 'x')));
        // A slow server: the picture comes after a second.
        m_server.route("/slow-red", Response().pause(1000).body(bmpOf(Qt::red)));
        m_server.route("/yellow", Response().body(bmpOf(Qt::yellow)));
    }

    void init()
    {
        // Runs before every test function, so each case starts from green labels and "vorher".
        for (QLabel *label : {m_imgLand, m_imgSprache, m_image1}) {
            label->setPixmap(m_before);
            label->setToolTip(u"vorher"_s);
        }
    }

    void flags_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("countryTip"); // "vorher": left as it was
        QTest::addColumn<QString>("languageTip");

        // The tooltips are the German names from the code tables.
        QTest::newRow("GER / eng") << u"GER"_s << u"eng"_s << u"Deutschland"_s << u"englisch"_s;
        QTest::newRow("SLO / slo") << u"SLO"_s << u"slo"_s << u"Slowenien"_s << u"slowakisch"_s;
        QTest::newRow("umlauts") << u"AUT"_s << u"fre"_s << u"Österreich"_s << u"französisch"_s;
        QTest::newRow("LUX / gle") << u"LUX"_s << u"gle"_s << u"Luxemburg"_s << u"irisch"_s;
        // The lookup is case-sensitive for both kinds of code, so these codes leave both labels as
        // they were, as do "?", the placeholder words and empty strings.
        QTest::newRow("ger / GER") << u"ger"_s << u"GER"_s << u"vorher"_s << u"vorher"_s;
        QTest::newRow("? / ?") << u"?"_s << u"?"_s << u"vorher"_s << u"vorher"_s;
        QTest::newRow("placeholders") << u"Land"_s << u"Sprache"_s << u"vorher"_s << u"vorher"_s;
        QTest::newRow("empty") << QString() << QString() << u"vorher"_s << u"vorher"_s;
    }

    void flags()
    {
        QFETCH(QString, country);
        QFETCH(QString, language);
        QFETCH(QString, countryTip);
        QFETCH(QString, languageTip);

        // No picture is given, so nothing is fetched and the flags can be checked at once.
        ShowStationInfo(panel(), country, language, QString());

        QCOMPARE(m_imgLand->toolTip(), countryTip);
        QCOMPARE(m_imgSprache->toolTip(), languageTip);
        // When the tooltip stays "vorher", the pixmap must still be m_before. Otherwise it must
        // equal the flag taken from the code tables.
        const auto expectFlag = [this](QLabel *label, const QString &tip, const QPixmap &flag) {
            const QImage shown = comparable(label->pixmap().toImage());
            QVERIFY(!shown.isNull());
            QCOMPARE(shown, comparable((tip == u"vorher"_s ? m_before : flag).toImage()));
        };
        expectFlag(m_imgLand, countryTip, countryFlagFor(country));
        expectFlag(m_imgSprache, languageTip, languageFlagFor(language));
    }

    void picture_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<Shown>("shown");

        // Empty and space-only names blank the picture. "?", a missing file and an unsupported
        // file fall back to the default. The fetched error page is expected to end blank.
        QTest::newRow("empty: blank") << QString() << Shown::Blank;
        QTest::newRow("spaces: blank") << u"   "_s << Shown::Blank;
        QTest::newRow("?: default") << u"?"_s << Shown::Default;
        QTest::newRow("local file") << m_dir.filePath(u"tiny.png"_s) << Shown::Fixture;
        QTest::newRow("missing file: default") << u"/nonexistent/bild.png"_s << Shown::Default;
        QTest::newRow("unsupported file: default")
            << m_dir.filePath(u"notes.txt"_s) << Shown::Default;
        QTest::newRow("fetched picture") << u"{base}/bmp"_s << Shown::Fixture;
        // The 79-byte PNG is too small for the first way, and the https retry finds no TLS on
        // loopback, so the default is shown.
        QTest::newRow("both ways fail: default") << u"{base}/small-png"_s << Shown::Default;
        QTest::newRow("fetched error page: blank") << u"{base}/error"_s << Shown::Blank;
    }

    void picture()
    {
        QFETCH(QString, picture);
        QFETCH(Shown, shown);

        // "?" leaves both flags untouched, so only the picture matters here.
        showAndWait(panel(), u"?"_s, u"?"_s, address(picture));

        const QImage image = m_image1->pixmap().toImage();
        switch (shown) {
        case Shown::Blank:
            QVERIFY(image.isNull());
            break;
        case Shown::Default:
            QCOMPARE(comparable(image), comparable(*LoadPictureFile(DefaultStationPicture()).picture));
            break;
        case Shown::Fixture:
            // BMP and PNG are lossless, so exact colours can be required.
            QCOMPARE(image.size(), QSize(6, 4));
            QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::red));
            QCOMPARE(QColor(image.pixel(5, 3)), QColor(Qt::blue));
            break;
        }
    }

    // frmNetRadio builds its labels from its definition. ctl looks them up by name, and each must
    // exist before the panel is used.
    void mainWindow()
    {
        // The panel on the program's own window, as a play shows it.
        frmNetRadio window;
        QVERIFY2(window.definitionError().isEmpty(), qPrintable(window.definitionError()));
        const StationInfoPanel onWindow{window.ctl<QLabel>(u"imgLand"), window.ctl<QLabel>(u"imgSprache"),
                                        window.ctl<QLabel>(u"Image1")};
        QVERIFY(onWindow.imgLand && onWindow.imgSprache && onWindow.Image1);

        showAndWait(onWindow, u"GER"_s, u"eng"_s, address(u"{base}/bmp"_s));
        QCOMPARE(onWindow.imgLand->toolTip(), u"Deutschland"_s);
        QCOMPARE(onWindow.imgSprache->toolTip(), u"englisch"_s);
        const QImage shown = onWindow.Image1->pixmap().toImage();
        QCOMPARE(shown.size(), QSize(6, 4));
        QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::red));
    }

    void windowAnswersWhileThePictureLoads()
    {
        QPushButton button(&m_window);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QSignalSpy ended(&StationPictureFetch::of(m_image1), &StationPictureFetch::fetchEnded);

        // The route pauses a second before sending, so the call must return while the fetch is
        // still running.
        ShowStationInfo(panel(), u"GER"_s, u"eng"_s, address(u"{base}/slow-red"_s));
        // The flags come first; the picture is still on its way, and what
        // the image showed stays until it is there.
        QCOMPARE(m_imgLand->toolTip(), u"Deutschland"_s);
        QVERIFY(StationPictureFetch::of(m_image1).busy());
        QCOMPARE(shownColour(m_image1), QColor(Qt::green));

        // The click is handled while the fetch is busy, which shows the event loop keeps running
        // during the download.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QVERIFY(StationPictureFetch::of(m_image1).busy());

        QVERIFY(ended.wait(10000));
        // true: this fetch's picture was the one shown.
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(shownColour(m_image1), QColor(Qt::red));
        // The cache file holds the served bytes unchanged.
        QCOMPARE(cacheFile(), bmpOf(Qt::red));
    }

    void laterStationWins()
    {
        // Two calls in a row: the second station's picture must win, even though the first fetch
        // is still running.
        QSignalSpy ended(&StationPictureFetch::of(m_image1), &StationPictureFetch::fetchEnded);
        // The slow picture of the first station would arrive last.
        ShowStationInfo(panel(), u"?"_s, u"?"_s, address(u"{base}/slow-red"_s));
        ShowStationInfo(panel(), u"?"_s, u"?"_s, address(u"{base}/yellow"_s));
        // Both fetches report their end. The flags are sorted because which one finishes first is
        // not fixed.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 10000);

        QList<bool> shown;
        for (const QList<QVariant> &signal : std::as_const(ended))
            shown << signal.first().toBool();
        std::sort(shown.begin(), shown.end());
        // Exactly one fetch reports true. The later yellow picture is both shown and cached, and
        // the red bytes arriving afterwards change neither.
        QCOMPARE(shown, (QList<bool>{false, true}));
        QCOMPARE(shownColour(m_image1), QColor(Qt::yellow));
        QCOMPARE(cacheFile(), bmpOf(Qt::yellow));
    }

    void localPictureOvertakesAFetch()
    {
        QSignalSpy ended(&StationPictureFetch::of(m_image1), &StationPictureFetch::fetchEnded);
        ShowStationInfo(panel(), u"?"_s, u"?"_s, address(u"{base}/slow-red"_s));
        // A station without a picture of its own shows the default at once.
        ShowStationInfo(panel(), u"?"_s, u"?"_s, u"?"_s);
        // The local default ends the busy state at once. The superseded fetch still sends
        // fetchEnded later, with false.
        QVERIFY(!StationPictureFetch::of(m_image1).busy());
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.first().first().toBool(), false);
        QCOMPARE(comparable(m_image1->pixmap().toImage()),
                 comparable(*LoadPictureFile(DefaultStationPicture()).picture));
    }
};

// QTEST_MAIN creates a full application, which the QLabel and QPushButton widgets need.
QTEST_MAIN(TestStationInfo)
#include "tst_stationinfo.moc"
