#include "platform/net/httpget.h"
#include "player/codetables.h"
#include "player/frmnetradio.h"
#include "player/paths.h"
#include "player/pictureloader.h"
#include "player/stationinfo.h"
#include "tests/support/loopbackserver.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tonvista;
using tonvista::testsupport::LoopbackServer;
using tonvista::testsupport::Response;

namespace {

enum class Shown { Blank, Default, Fixture };

QByteArray fixtureBytes(const char *name)
{
    QFile file(QLatin1String(TONVISTA_WEB_FIXTURES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    const QPixmap m_before = filledPixmap(Qt::green);

    StationInfoPanel panel() const { return {m_imgLand, m_imgSprache, m_image1}; }

    QString address(QString pattern) const
    {
        return pattern.replace(u"{base}"_s, QString::fromLatin1(m_server.url("")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        QVERIFY(m_dir.isValid());
        paths().PictureFolder = m_dir.path() + u'/';
        net::setTimeouts({2s, 1s});
        QVERIFY(!LoadPictureFile(DefaultStationPicture()).picture->isNull());

        m_imgLand = new QLabel(&m_window);
        m_imgSprache = new QLabel(&m_window);
        m_image1 = new QLabel(&m_window);

        QVERIFY(m_server.start());
        // 134 bytes of BMP: kept in the cache file "bild.jpeg" and decoded by content.
        m_server.route("/bmp", Response().body(fixtureBytes("tiny.bmp")));
        // 79 bytes of PNG: too little for the first way, and no https here.
        m_server.route("/small-png", Response().body(fixtureBytes("tiny.png")));
        m_server.route("/error", Response("HTTP/1.0 404 Not Found").body(QByteArray(150, 'x')));
    }

    void init()
    {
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

        QTest::newRow("GER / eng") << u"GER"_s << u"eng"_s << u"Deutschland"_s << u"englisch"_s;
        QTest::newRow("SLO / slo") << u"SLO"_s << u"slo"_s << u"Slowenien"_s << u"slowakisch"_s;
        QTest::newRow("umlauts") << u"AUT"_s << u"fre"_s << u"Österreich"_s << u"französisch"_s;
        QTest::newRow("LUX / gle") << u"LUX"_s << u"gle"_s << u"Luxemburg"_s << u"irisch"_s;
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

        ShowStationInfo(panel(), country, language, QString());

        QCOMPARE(m_imgLand->toolTip(), countryTip);
        QCOMPARE(m_imgSprache->toolTip(), languageTip);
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

        QTest::newRow("empty: blank") << QString() << Shown::Blank;
        QTest::newRow("spaces: blank") << u"   "_s << Shown::Blank;
        QTest::newRow("?: default") << u"?"_s << Shown::Default;
        QTest::newRow("local file") << QStringLiteral(TONVISTA_WEB_FIXTURES "/tiny.png") << Shown::Fixture;
        QTest::newRow("missing file: default") << u"/nonexistent/bild.png"_s << Shown::Default;
        QTest::newRow("unsupported file: default")
            << QStringLiteral(TONVISTA_WEB_FIXTURES "/make-fixtures.sh") << Shown::Default;
        QTest::newRow("fetched picture") << u"{base}/bmp"_s << Shown::Fixture;
        QTest::newRow("both ways fail: default") << u"{base}/small-png"_s << Shown::Default;
        QTest::newRow("fetched error page: blank") << u"{base}/error"_s << Shown::Blank;
    }

    void picture()
    {
        QFETCH(QString, picture);
        QFETCH(Shown, shown);

        ShowStationInfo(panel(), u"?"_s, u"?"_s, address(picture));

        const QImage image = m_image1->pixmap().toImage();
        switch (shown) {
        case Shown::Blank:
            QVERIFY(image.isNull());
            break;
        case Shown::Default:
            QCOMPARE(comparable(image), comparable(*LoadPictureFile(DefaultStationPicture()).picture));
            break;
        case Shown::Fixture:
            QCOMPARE(image.size(), QSize(6, 4));
            QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::red));
            QCOMPARE(QColor(image.pixel(5, 3)), QColor(Qt::blue));
            break;
        }
    }

    void mainWindow()
    {
        // The panel on the program's own window, as a play shows it.
        frmNetRadio window;
        QVERIFY2(window.definitionError().isEmpty(), qPrintable(window.definitionError()));
        const StationInfoPanel onWindow{window.ctl<QLabel>(u"imgLand"), window.ctl<QLabel>(u"imgSprache"),
                                        window.ctl<QLabel>(u"Image1")};
        QVERIFY(onWindow.imgLand && onWindow.imgSprache && onWindow.Image1);

        ShowStationInfo(onWindow, u"GER"_s, u"eng"_s, address(u"{base}/bmp"_s));
        QCOMPARE(onWindow.imgLand->toolTip(), u"Deutschland"_s);
        QCOMPARE(onWindow.imgSprache->toolTip(), u"englisch"_s);
        const QImage shown = onWindow.Image1->pixmap().toImage();
        QCOMPARE(shown.size(), QSize(6, 4));
        QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::red));
    }
};

QTEST_MAIN(TestStationInfo)
#include "tst_stationinfo.moc"
