#include "platform/net/httpget.h"
#include "player/paths.h"
#include "player/webdownload.h"
#include "tests/support/loopbackserver.h"
#include "tlsprobe.h"
#include "webfixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tonvista;
using tonvista::testsupport::LoopbackServer;
using tonvista::testsupport::Response;

namespace {

// A marker for the cache's content before a fetch. Finding it afterwards means nothing was
// written.
const QByteArray Previous = QByteArrayLiteral("the picture fetched before");

QByteArray filled(int size, char c)
{
    return QByteArray(size, c);
}

// Every byte value twice, zeros and bytes above 127 included.
QByteArray allByteValues()
{
    // 512 bytes. A byte-exact comparison catches any text conversion or stop at a zero byte.
    QByteArray bytes;
    for (int round = 0; round < 2; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.append(static_cast<char>(value));
    }
    return bytes;
}

const QByteArray ErrorPage = QByteArrayLiteral(
    "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1>"
    "<p>The requested picture was not found on this server.</p></body></html>");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Returns an empty array for a file that cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An hour in the past, so a rewrite shows in the modification time.
bool backdate(const QString &path)
{
    // Moves the modification time an hour back. isBackdated uses a half-hour threshold, so a
    // rewrite "now" fails it with room for clock skew.
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

bool isBackdated(const QString &path)
{
    return QFileInfo(path).lastModified() < QDateTime::currentDateTime().addSecs(-1800);
}

} // namespace

class TestWebDownload final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    LoopbackServer m_server;

    // The server's root URL, used for {base}.
    QString base() const { return QString::fromLatin1(m_server.url("")); }
    QString address(const QString &pattern) const
    {
        const QString port = QString::number(m_server.port());
        return QString(pattern)
            .replace(u"{base}"_s, base())
            .replace(u"{host}"_s, u"127.0.0.1:"_s + port)
            .replace(u"{port}"_s, port);
    }
    // Counts every request since the server started. Cases compare differences, not totals.
    qsizetype requestCount() const { return m_server.requests().size(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Loopback only: no proxy from the environment may stand in between.
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        QVERIFY(m_dir.isValid());
        paths().PictureFolder = m_dir.path() + u'/';
        net::setTimeouts({2s, 1s});
        QVERIFY(m_server.start());

        // A default response with the given body, which the rows treat as a 200.
        const auto ok = [](const QByteArray &body) { return Response().body(body); };
        m_server.route("/99", ok(filled(99, 'a')));
        m_server.route("/100", ok(filled(100, 'b')));
        m_server.route("/100-other", ok(filled(100, 'c')));
        m_server.route("/50", ok(filled(50, 'd')));
        m_server.route("/binary", ok(allByteValues()));
        m_server.route("/error", Response("HTTP/1.0 404 Not Found").body(ErrorPage));
        m_server.route("/short404", Response("HTTP/1.0 404 Not Found").body("not here"));
        // Following this redirect costs a second request to /100.
        m_server.route("/to-100", Response::redirect(m_server.url("/100")));
        // Long enough to be kept as a picture, were the redirect followed.
        const QString rle = m_dir.filePath(u"tiny.rle"_s);
        QVERIFY(webfixtures::copyTo("tiny.rle", rle));
        QVERIFY(webfixtures::copyTo("tiny.png", m_dir.filePath(u"tiny.png"_s)));
        m_server.route("/to-file", Response::redirect("file://" + QFile::encodeName(rle)));
        // Per the cut-off rows below, these send 50 and 150 bytes and then stall.
        m_server.route("/stall-early", Response().body(filled(50, 'e')).hold());
        m_server.route("/stall-late", Response().body(filled(150, 'f')).hold());
        // Announces 300 bytes but sends 150.
        m_server.route("/short-by-150", Response().header("Content-Length", "300").body(filled(150, 'l')));
        // Sizes on both sides of the 4 MB picture cap and the 16 MB text cap.
        m_server.route("/4mb", ok(filled(4 * 1024 * 1024, 'g')));
        m_server.route("/4mb-and-a-byte", ok(filled(4 * 1024 * 1024 + 1, 'h')));
        m_server.route("/5mb", ok(filled(5 * 1024 * 1024, 'i')));
        m_server.route("/16mb", ok(filled(16 * 1024 * 1024, 'j')));
        m_server.route("/16mb-and-a-byte", ok(filled(16 * 1024 * 1024 + 1, 'k')));
    }

    void init()
    {
        // Runs before each test function, so every case starts with the cache holding Previous.
        QVERIFY(writeAll(PictureCacheFile(), Previous));
    }

    void fetchStationPicture_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<QByteArray>("cached"); // the cache file afterwards
        QTest::addColumn<int>("requests");      // plain http requests the server saw

        // 100 bytes is enough from the first way. 99 bytes leads to an https retry that fails on
        // plain loopback, so the cache keeps Previous after a single plain request.
        QTest::newRow("100 characters") << u"{base}/100"_s << true << filled(100, 'b') << 1;
        QTest::newRow("99 characters, https fails") << u"{base}/99"_s << false << Previous << 1;
        // A 404 does not stop a body of 100 or more bytes from being kept. The short 404 body is
        // not kept.
        QTest::newRow("error page of 100+ characters") << u"{base}/error"_s << true << ErrorPage << 1;
        QTest::newRow("short error page") << u"{base}/short404"_s << false << Previous << 1;
        QTest::newRow("zeros and bytes above 127") << u"{base}/binary"_s << true << allByteValues() << 1;
        QTest::newRow("redirect followed") << u"{base}/to-100"_s << true << filled(100, 'b') << 2;
        QTest::newRow("redirect to a local file") << u"{base}/to-file"_s << false << Previous << 1;
        // "HTTP://" is not rewritten: the second way asks over http again and
        // keeps a short body when the answer is 200.
        QTest::newRow("HTTP://, second way 200") << u"HTTP://{host}/50"_s << true << filled(50, 'd') << 2;
        // The second plain request also gets a 404, so nothing is kept.
        QTest::newRow("HTTP://, second way 404") << u"HTTP://{host}/short404"_s << false << Previous << 2;
        QTest::newRow("picture of 4 MB") << u"{base}/4mb"_s << true << filled(4 * 1024 * 1024, 'g') << 1;
        // Too large for a picture in either way: the cache keeps what it had.
        QTest::newRow("4 MB and a byte") << u"{base}/4mb-and-a-byte"_s << false << Previous << 1;
        // The second way enforces the same 4 MB cap, after two requests.
        QTest::newRow("HTTP://, 4 MB and a byte") << u"HTTP://{host}/4mb-and-a-byte"_s << false << Previous << 2;
    }

    void fetchStationPicture()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        QFETCH(QByteArray, cached);
        QFETCH(int, requests);

        const qsizetype before = requestCount();
        // this-> is needed because the fetched variable hides the member function.
        QCOMPARE(FetchStationPicture(this->address(address)), fetched);
        QCOMPARE(readAll(PictureCacheFile()), cached);
        // Only the requests made by this row are counted.
        QCOMPARE(requestCount() - before, requests);
    }

    void nonWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << QString();
        QTest::newRow("local picture") << m_dir.filePath(u"tiny.png"_s);
        QTest::newRow("bare name") << u"bild.png"_s;
        QTest::newRow("file address") << u"file://"_s + m_dir.filePath(u"tiny.png"_s);
        // Other schemes and addresses without a scheme make no request. All three functions fail,
        // and the cache keeps Previous.
        QTest::newRow("ftp address") << u"ftp://{host}/100"_s;
        QTest::newRow("no scheme") << u"{host}/100"_s;
        QTest::newRow("localhost, no scheme") << u"localhost:{port}/100"_s;
    }

    void nonWebAddresses()
    {
        QFETCH(QString, address);
        address = this->address(address);
        const qsizetype before = requestCount();
        QVERIFY(DownloadText(address).isEmpty());
        QVERIFY(!DownloadPictureHttps(address));
        QVERIFY(!FetchStationPicture(address));
        QCOMPARE(readAll(PictureCacheFile()), Previous);
        QCOMPARE(requestCount(), before);
    }

    void httpsRetry_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("plain");
        QTest::addColumn<int>("tls");
        QTest::newRow("http:// retried over https") << u"http://"_s << 1 << 1;
        QTest::newRow("HTTP:// stays") << u"HTTP://"_s << 2 << 0;
        QTest::newRow("https:// both ways") << u"https://"_s << 0 << 2;
    }

    void httpsRetry()
    {
        QFETCH(QString, scheme);
        QFETCH(int, plain);
        QFETCH(int, tls);

        // The plain answer is one character too short to be a picture.
        TlsProbe probe("HTTP/1.0 200 OK\r\n\r\n" + filled(99, 'p'));
        QVERIFY(probe.start());
        const QString address = scheme + u"127.0.0.1:"_s + QString::number(probe.port()) + u"/pic"_s;
        const bool fetched = FetchStationPicture(address);
        // QTRY gives the probe time to register the last connection after the call has returned.
        QTRY_COMPARE(probe.plainRequests() + probe.tlsHandshakes(), plain + tls);
        QCOMPARE(probe.plainRequests(), plain);
        QCOMPARE(probe.tlsHandshakes(), tls);
        // Only the HTTP:// case gets a 200 from the second way.
        QCOMPARE(fetched, tls == 0);
    }

    void samePictureTwice()
    {
        // Fetching identical bytes again must leave the backdated file untouched. Same length with
        // other bytes must rewrite it.
        const QString address = QString::fromLatin1(m_server.url("/100"));
        QVERIFY(FetchStationPicture(address));
        QVERIFY(backdate(PictureCacheFile()));
        QVERIFY(FetchStationPicture(address));
        QVERIFY2(isBackdated(PictureCacheFile()), "an unchanged picture was written again");

        // Same length, other bytes: replaced.
        QVERIFY(FetchStationPicture(QString::fromLatin1(m_server.url("/100-other"))));
        QCOMPARE(readAll(PictureCacheFile()), filled(100, 'c'));
        QVERIFY(!isBackdated(PictureCacheFile()));
    }

    void writeFileIfChanged_data()
    {
        QTest::addColumn<QByteArray>("existing"); // null: no file
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("written");

        // A file is written whenever its content differs, and a longer old file is cut to the new
        // size, as the size comparison below checks.
        QTest::newRow("no file") << QByteArray() << allByteValues() << true;
        QTest::newRow("longer file") << filled(300, 'x') << filled(200, 'y') << true;
        QTest::newRow("shorter file") << filled(100, 'x') << filled(200, 'y') << true;
        QTest::newRow("same length, other bytes") << filled(200, 'x') << filled(200, 'y') << true;
        QTest::newRow("last byte differs")
            << QByteArray(filled(199, 'x') + 'x') << QByteArray(filled(199, 'x') + 'z') << true;
        QTest::newRow("same bytes") << allByteValues() << allByteValues() << false;
        // QByteArray("") is not null, so an empty file is created. Empty bytes must not rewrite
        // it.
        QTest::newRow("empty file, no bytes") << QByteArray("") << QByteArray("") << false;
    }

    void writeFileIfChanged()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, written);

        const QString path = m_dir.filePath(u"target.bin"_s);
        QFile::remove(path);
        // A null existing array means no file. Otherwise the backdated time shows whether the call
        // rewrote the file.
        if (!existing.isNull()) {
            QVERIFY(writeAll(path, existing));
            QVERIFY(backdate(path));
        }
        QVERIFY(WriteFileIfChanged(path, bytes));
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(QFileInfo(path).size(), bytes.size());
        // The rewrite check applies only when a file existed beforehand.
        if (!existing.isNull())
            QCOMPARE(!isBackdated(path), written);
    }

    void writeFileIfChangedFails()
    {
        // Missing parent folders are not created, and the call fails.
        QVERIFY(!WriteFileIfChanged(m_dir.filePath(u"missing/folder/bild.jpeg"_s), filled(100, 'a')));
        const QString folder = m_dir.filePath(u"a-folder"_s);
        QVERIFY(QDir().mkpath(folder));
        // A directory as target fails and is left a directory.
        QVERIFY(!WriteFileIfChanged(folder, filled(100, 'a')));
        QVERIFY(QFileInfo(folder).isDir());
    }

    void readFileText()
    {
        // A missing file and an empty file both read as empty. Binary content comes back byte for
        // byte.
        QVERIFY(ReadFileText(m_dir.filePath(u"not-there"_s)).isEmpty());
        const QString empty = m_dir.filePath(u"empty.bin"_s);
        QVERIFY(writeAll(empty, QByteArray()));
        QVERIFY(ReadFileText(empty).isEmpty());
        const QString binary = m_dir.filePath(u"binary.bin"_s);
        QVERIFY(writeAll(binary, allByteValues()));
        QCOMPARE(ReadFileText(binary), allByteValues());
    }

    void firstWayRequest()
    {
        const qsizetype before = requestCount();
        // The first way sends a GET for the path with a fixed User-Agent and no-cache headers for
        // HTTP/1.1 and 1.0 caches.
        QCOMPARE(DownloadText(QString::fromLatin1(m_server.url("/100"))), filled(100, 'b'));
        const QList<testsupport::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), before + 1);
        const testsupport::Request &request = requests.last();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/100"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Tonvista:INET"));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(request.header("Pragma"), QByteArray("no-cache"));
    }

    void downloadText_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404 page") << u"{base}/error"_s << ErrorPage;
        QTest::newRow("short 404 page") << u"{base}/short404"_s << QByteArray("not here");
        QTest::newRow("bytes") << u"{base}/binary"_s << allByteValues();
        // Larger than any picture may be, well within a text's cap.
        QTest::newRow("5 MB") << u"{base}/5mb"_s << filled(5 * 1024 * 1024, 'i');
        QTest::newRow("16 MB") << u"{base}/16mb"_s << filled(16 * 1024 * 1024, 'j');
        // One byte over 16 MB gives nothing, not a cut body.
        QTest::newRow("16 MB and a byte: nothing") << u"{base}/16mb-and-a-byte"_s << QByteArray();
    }

    void downloadText()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, body);
        QCOMPARE(DownloadText(this->address(address)), body);
    }

    void closedPort()
    {
        // Listening and then closing leaves a port where nothing accepts, so connections are
        // refused. Both calls fail and the cache keeps Previous.
        QTcpServer reserved;
        QVERIFY(reserved.listen(QHostAddress::LocalHost));
        const QString address = u"http://127.0.0.1:"_s + QString::number(reserved.serverPort()) + u"/pic"_s;
        reserved.close();
        QVERIFY(DownloadText(address).isEmpty());
        QVERIFY(!FetchStationPicture(address));
        QCOMPARE(readAll(PictureCacheFile()), Previous);
    }

    // A text cut off is no text; a picture keeps what arrived (and is
    // too little below 100 bytes).
    void cutOffServer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<QByteArray>("cached");
        QTest::newRow("stalls after 50 bytes") << u"{base}/stall-early"_s << false << Previous;
        QTest::newRow("stalls after 150 bytes") << u"{base}/stall-late"_s << true << filled(150, 'f');
        QTest::newRow("closes 150 bytes short of its length") << u"{base}/short-by-150"_s << true
                                                              << filled(150, 'l');
    }

    void cutOffServer()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        QFETCH(QByteArray, cached);
        address = this->address(address);
        // DownloadText gives nothing for every cut-off row. FetchStationPicture keeps what arrived
        // once that reaches 100 bytes.
        QCOMPARE(DownloadText(address), QByteArray());
        QCOMPARE(FetchStationPicture(address), fetched);
        QCOMPARE(readAll(PictureCacheFile()), cached);
    }

    void silentServer()
    {
        // The kernel completes the connection, but nobody ever answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // Both calls must return within the short timeouts set in initTestCase with nothing, so
        // the test ends rather than hangs.
        const QString address = u"http://127.0.0.1:"_s + QString::number(silent.serverPort()) + u"/pic"_s;
        QVERIFY(DownloadText(address).isEmpty());
        QVERIFY(!DownloadPictureHttps(address));
    }
};

// A core application is enough here, since no widgets are used.
QTEST_GUILESS_MAIN(TestWebDownload)
#include "tst_webdownload.moc"
