// The engine's network side against loopback servers: headers, metadata,
// redirects, playlists, errors, positions, syncs and handles.

#include "platform/audio/audioengine.h"
#include "tests/support/loopbackserver.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

using namespace tonvista::audio;
using tonvista::testsupport::LoopbackServer;
using tonvista::testsupport::Response;

namespace {

// What the download procedure and the syncs saw; filled on engine threads.
struct Recorder
{
    // The callbacks run on engine threads while the test thread polls these fields, so every
    // access takes this lock.
    std::mutex mutex; // guards everything below
    QList<QByteArray> headerBlocks;
    QByteArray data;
    int ends = 0;
    int metaSyncs = 0;
    int endSyncs = 0;
    QList<QByteArray> metasAtSync;
    // Set once if any call receives a user pointer other than this Recorder, and it stays set.
    bool wrongUser = false;

    DownloadProc proc()
    {
        // The procedure tells three calls apart. A null buffer marks the end of the download. A
        // zero length carries the head, of which QByteArray(buffer) keeps the part before the
        // first zero. Any other length is body data.
        return [this](const char *buffer, std::uint32_t length, void *user) {
            std::lock_guard lock(mutex);
            wrongUser = wrongUser || user != this;
            if (!buffer)
                ++ends;
            else if (length == 0)
                headerBlocks.append(QByteArray(buffer)); // first line, as the window shows it
            else
                data.append(buffer, qsizetype(length));
        };
    }
    // read copies one member under the lock, so QTRY polls such as rec.read(&Recorder::ends) never
    // see a half-written value.
    template<typename T>
    T read(T Recorder::*member)
    {
        std::lock_guard lock(mutex);
        return this->*member;
    }
};

// "a\0b\0\0" -> {"a", "b"}
QList<QByteArray> lines(const QByteArray &block)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    while (at < block.size()) {
        const qsizetype end = block.indexOf('\0', at);
        // Parsing stops at the empty line, a zero right at the start, or at a missing terminator:
        // "a\0b" without a final zero gives only {"a"}.
        if (end < 0 || end == at)
            break;
        out.append(block.mid(at, end - at));
        at = end + 1;
    }
    return out;
}

QByteArray bytes(int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xFF);
    return out;
}

} // namespace

class TestAudioEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void headerTags_data();
    void headerTags();
    void metadata();
    void metadataInStreamOrder();
    void requestHeaders();
    void follows_data();
    void follows();
    void openErrors_data();
    void openErrors();
    void silenceTimeOut();
    void connectDeadline_data();
    void connectDeadline();
    void bufferPositions_data();
    void bufferPositions();
    void closeEarlyEndsStream();
    void undecodableDataEnds();
    void slowServerFillsGradually();
    void badHandles();
    void proxy_data();
    void proxy();
    void initAndVolumeErrors();
    void freeWhileConnecting();
    void freeFromCallbacks();

private:
    // One engine is shared by all tests. It is initialised in initTestCase, and cleanup restores
    // its settings after each test.
    AudioEngine m_engine;
};

void TestAudioEngine::initTestCase()
{
    // Loopback requests must not go to a proxy of the caller's environment.
    for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        QVERIFY2(qEnvironmentVariableIsEmpty(name), name);
    QVERIFY(AudioEngine::missingComponents().isEmpty());
    QVERIFY2(m_engine.init(), qPrintable(QString::number(AudioEngine::lastErrorCode())));
    // A second init must fail and report AlreadyInitialised.
    QVERIFY(!m_engine.init());
    QCOMPARE(AudioEngine::lastError(), ErrorCode::AlreadyInitialised);
    // These are the baseline settings: follow playlists, 3000 ms network time-out. Several tests
    // change them, which is why cleanup sets them again.
    m_engine.setConfig(ConfigOption::FollowPlaylists, 1);
    m_engine.setConfig(ConfigOption::NetTimeout, 3000);
}

void TestAudioEngine::cleanupTestCase()
{
    QVERIFY(m_engine.free());
    // A second free fails with NotInitialised, mirroring the double init.
    QVERIFY(!m_engine.free());
    QCOMPARE(AudioEngine::lastError(), ErrorCode::NotInitialised);
}

void TestAudioEngine::cleanup()
{
    m_engine.setConfig(ConfigOption::FollowPlaylists, 1);
    m_engine.setConfig(ConfigOption::NetTimeout, 3000);
    // nullopt means a direct connection with no proxy.
    m_engine.setProxy(std::nullopt);
}

void TestAudioEngine::headerTags_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("icy");
    // icy says which tag type must hold the head: the ICY one for an ICY status line, the HTTP one
    // otherwise.
    QTest::newRow("ICY 200 OK") << QByteArray("ICY 200 OK") << true;
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK") << false;
    QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1 200 OK") << false;
}

// The head comes back byte for byte as zero-terminated lines (case and
// blanks kept), under the tag type of the answer's kind; the download
// procedure gets the head first, then exactly the body, then the end.
void TestAudioEngine::headerTags()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, icy);
    const QByteArray body = bytes(20000);
    LoopbackServer server;
    // A leading blank and two names differing only in case show that the head is passed on without
    // normalising.
    server.route("/radio", Response(status)
                               .header("Content-Type", "audio/mpeg")
                               .header("icy-name", " Radio X")
                               .header("ICY-NAME", "Shout")
                               .header("icy-br", "128")
                               .header("icy-genre", "Pop;Rock")
                               .body(body));
    QVERIFY(server.start());
    Recorder rec;
    const StreamHandle h = m_engine.createStream(server.url("/radio"), rec.proc(), &rec);
    QVERIFY2(h != 0, qPrintable(QString::number(AudioEngine::lastErrorCode())));

    const QByteArray block = m_engine.tags(h, icy ? TagType::IcyHeaders : TagType::HttpHeaders);
    // The block ends with two zeros: the last line's terminator plus the empty line that closes
    // the block.
    QVERIFY(block.endsWith(QByteArray(2, '\0')));
    QCOMPARE(lines(block), (QList<QByteArray>{status, "Content-Type:audio/mpeg", "icy-name: Radio X",
                                              "ICY-NAME:Shout", "icy-br:128", "icy-genre:Pop;Rock"}));
    // The other head type is null with NotAvailable, and Meta is null too because no icy-metaint
    // was sent.
    QVERIFY(m_engine.tags(h, icy ? TagType::HttpHeaders : TagType::IcyHeaders).isNull());
    QCOMPARE(AudioEngine::lastError(), ErrorCode::NotAvailable);
    QVERIFY(m_engine.tags(h, TagType::Meta).isNull());

    // The route has no hold, so the server closes after the body and the download reports its end
    // once.
    QTRY_COMPARE(rec.read(&Recorder::ends), 1);
    // Only the status line reaches the procedure as the head block.
    QCOMPARE(rec.read(&Recorder::headerBlocks), QList<QByteArray>{status});
    QVERIFY(!rec.read(&Recorder::wrongUser));
    // The body must arrive unchanged and complete, with no head bytes mixed in.
    QCOMPARE(rec.read(&Recorder::data), body);
    QVERIFY(m_engine.freeStream(h));
}

// Titles as Icecast sends them: a block per change, zero-length blocks in
// between, a repeat of the same text, blocks split across reads. The sync
// fires once per change and the tag holds the raw text.
void TestAudioEngine::metadata()
{
    // The byte \xE9 is Latin-1 and must come back in the tag exactly as sent.
    const QByteArray a = "StreamTitle='Artist - Caf\xE9';StreamUrl='';"; // Latin-1 kept as sent
    const QByteArray b = "StreamTitle='A;B';";
    const QByteArray audio = bytes(4000);
    LoopbackServer server;
    server.route("/radio", Response("ICY 200 OK")
                               .header("content-type", "audio/mpeg")
                               .header("icy-metaint", "500")
                               .metaInterval(500)
                               .body(audio.left(400)) // 100 bytes before the first block
                               .pause(400)            // the test registers its sync meanwhile
                               .meta(a)
                               .body(audio.mid(400, 1000)) // a, then a zero-length block
                               .meta(a)
                               .body(audio.mid(1400, 500)) // the same text again
                               .split(7, 2)
                               .meta(b)
                               .body(audio.mid(1900, 1100)) // b split over reads, zero-length
                               .split(0, 0)
                               .meta("")
                               .body(audio.mid(3000))       // an all-zero block: no change
                               .hold());
    QVERIFY(server.start());
    Recorder rec;
    const StreamHandle h = m_engine.createStream(server.url("/radio"), rec.proc(), &rec);
    QVERIFY(h != 0);
    // The sync is registered only after createStream returns; the server's 400 ms pause keeps the
    // first title from arriving before that.
    const SyncHandle sync = m_engine.setSync(
        h, SyncType::Meta, 0,
        [this](SyncHandle, StreamHandle stream, std::uint32_t, void *user) {
            auto *r = static_cast<Recorder *>(user);
            // The tag is read before the lock is taken, from within the sync procedure on an
            // engine thread.
            const QByteArray meta = m_engine.tags(stream, TagType::Meta);
            std::lock_guard lock(r->mutex);
            ++r->metaSyncs;
            r->metasAtSync.append(meta);
        },
        &rec);
    QVERIFY(sync != 0);
    QTRY_COMPARE(rec.read(&Recorder::data).size(), audio.size());
    // The download must equal the audio exactly, so no metadata bytes may leak into it.
    QCOMPARE(rec.read(&Recorder::data), audio);
    // Two syncs are expected: a once, since its repeat and the zero-length blocks are no change,
    // and b once. The empty block that follows changes nothing.
    QTRY_COMPARE(rec.read(&Recorder::metaSyncs), 2);
    QCOMPARE(rec.read(&Recorder::metasAtSync), (QList<QByteArray>{a, b}));
    // After the empty block the tag still holds b.
    QCOMPARE(m_engine.tags(h, TagType::Meta), b);
    QVERIFY(m_engine.freeStream(h));
}

void TestAudioEngine::requestHeaders()
{
    LoopbackServer server;
    // hold keeps the connection open, so the stream is still alive while its request is examined.
    server.route("/radio", Response("ICY 200 OK").header("content-type", "audio/mpeg").body(bytes(100)).hold());
    QVERIFY(server.start());
    const StreamHandle h = m_engine.createStream(server.url("/radio"));
    QVERIFY(h != 0);
    // value(0) gives a default request if none was recorded, so a missing request fails the
    // comparisons instead of crashing.
    const auto request = server.requests().value(0);
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/radio"));
    // Icy-MetaData: 1 asks the server to interleave metadata.
    QCOMPARE(request.header("Icy-MetaData"), QByteArray("1"));
    QCOMPARE(request.header("User-Agent"), QByteArray("Tonvista/1.0"));
    QVERIFY(m_engine.freeStream(h));
}

void TestAudioEngine::follows_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("requests");
    // requests counts server hits: one per hop plus the final stream.
    QTest::newRow("redirect") << QByteArray("redirect") << 2;
    QTest::newRow("redirect to ICY") << QByteArray("redirect-icy") << 2;
    QTest::newRow(".pls by type") << QByteArray("pls") << 2;
    QTest::newRow(".m3u by type") << QByteArray("m3u") << 2;
    QTest::newRow("playlist by its text") << QByteArray("text") << 2;
    // Playlist, then redirect, then stream makes three requests.
    QTest::newRow("playlist then redirect") << QByteArray("pls-redirect") << 3;
    QTest::newRow(".m3u by its type alone") << QByteArray("m3u-type") << 2;
    QTest::newRow(".pls by a type with parameters") << QByteArray("pls-charset") << 2;
    QTest::newRow(".pls after a comment line") << QByteArray("pls-comment") << 2;
    QTest::newRow(".pls in two pieces") << QByteArray("pls-pieces") << 2;
    // The binary body is played as it stands, so one request is enough.
    QTest::newRow("unknown type, binary body: audio") << QByteArray("octets") << 1;
}

// Each way of reaching the stream ends at the stream's own head and data.
void TestAudioEngine::follows()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, requests);
    LoopbackServer server;
    // The server is started before the routes are set because server.url needs the port it bound.
    QVERIFY(server.start());
    const QByteArray body = bytes(3000);
    server.route("/stream", Response("HTTP/1.0 200 OK").header("Content-Type", "audio/mpeg")
                                .header("icy-name", "Target").body(body));
    server.route("/icy", Response("ICY 200 OK").header("icy-name", "Target").body(body));
    server.route("/redirect", Response::redirect(server.url("/stream")));
    // This redirect uses 301, while /redirect uses the default status.
    server.route("/redirect-icy", Response::redirect(server.url("/icy"), 301));
    server.route("/pls", Response::pls(server.url("/stream")));
    server.route("/m3u", Response::m3u(server.url("/stream")));
    server.route("/text", Response("HTTP/1.1 200 OK").header("Content-Type", "text/plain")
                              .body("#EXTM3U\r\n# comment\r\n\r\n" + server.url("/stream") + "\r\n"));
    server.route("/pls-redirect", Response::pls(server.url("/redirect")));
    // Comment lines first: no text rule knows it, the type does.
    server.route("/m3u-type", Response("HTTP/1.1 200 OK").header("Content-Type", "audio/x-mpegurl")
                                  .body("# Radio\n# " + QByteArray(100, '-') + "\n\n" + server.url("/stream") + "\n"));
    server.route("/pls-charset", Response("HTTP/1.1 200 OK").header("Content-Type", "audio/x-scpls; charset=utf-8")
                                     .body("[playlist]\nFile1=" + server.url("/stream") + "\n"));
    server.route("/pls-comment", Response("HTTP/1.1 200 OK").header("Content-Type", "text/plain")
                                     .body("; made by hand\r\n[playlist]\r\nFile1=" + server.url("/stream") + "\r\n"));
    server.route("/pls-pieces", Response("HTTP/1.0 200 OK").header("Content-Type", "application/octet-stream")
                                    .body("[play").pause(300).body("list]\nNumberOfEntries=1\nFile1="
                                                                    + server.url("/stream") + "\n"));
    server.route("/octets", Response("HTTP/1.0 200 OK").header("Content-Type", "application/octet-stream")
                                .header("icy-name", "Target").body(body));
    Recorder rec;
    const StreamHandle h = m_engine.createStream(server.url("/" + kind), rec.proc(), &rec);
    QVERIFY2(h != 0, qPrintable(QString::number(AudioEngine::lastErrorCode())));
    // The head may sit under either tag type, so the HTTP one is tried first and the ICY one
    // second.
    QByteArray head = m_engine.tags(h, TagType::HttpHeaders);
    if (head.isNull())
        head = m_engine.tags(h, TagType::IcyHeaders);
    QVERIFY(lines(head).contains("icy-name:Target"));
    // The status line is the final stream's own; only /icy answers with ICY.
    QCOMPARE(lines(head).first(), kind == "redirect-icy" ? QByteArray("ICY 200 OK") : QByteArray("HTTP/1.0 200 OK"));
    QTRY_COMPARE(rec.read(&Recorder::data), body);
    // Only one head block reaches the procedure, which means intermediate answers are not passed
    // on.
    QCOMPARE(rec.read(&Recorder::headerBlocks).size(), 1);
    // The server's count checks that each route took exactly the expected number of hops.
    QCOMPARE(server.requests().size(), requests);
    QVERIFY(m_engine.freeStream(h));
}

void TestAudioEngine::openErrors_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("followPlaylists");
    QTest::addColumn<ErrorCode>("error");
    QTest::newRow("404") << QByteArray("/missing") << true << ErrorCode::HttpStatus;
    QTest::newRow("ICY 404") << QByteArray("/icy404") << true << ErrorCode::HttpStatus;
    QTest::newRow("refused") << QByteArray("refused") << true << ErrorCode::Connect;
    QTest::newRow("not http") << QByteArray("ftp") << true << ErrorCode::BadScheme;
    QTest::newRow("redirect to file:") << QByteArray("/tofile") << true << ErrorCode::BadScheme;
    QTest::newRow("redirect loop") << QByteArray("/loop") << true << ErrorCode::TooManyRedirects;
    // A 302 without a Location header cannot be followed and fails on its status.
    QTest::newRow("redirect without Location") << QByteArray("/nowhere") << true << ErrorCode::HttpStatus;
    // With following switched off, a playlist is just an unplayable format.
    QTest::newRow("playlist, option off") << QByteArray("/pls") << false << ErrorCode::Format;
    // The only entry uses a scheme that cannot be followed, so the playlist has no usable entry.
    QTest::newRow("playlist without entry") << QByteArray("/emptypls") << true << ErrorCode::Playlist;
    QTest::newRow("playlist loop") << QByteArray("/plsloop") << true << ErrorCode::Playlist;
    QTest::newRow("empty body") << QByteArray("/empty") << true << ErrorCode::Format;
    QTest::newRow("a 10 MB header line") << QByteArray("/bigline") << true << ErrorCode::Format;
    QTest::newRow("endless header lines") << QByteArray("/endless") << true << ErrorCode::Format;
    QTest::newRow("endless ICY header lines") << QByteArray("/endlessicy") << true << ErrorCode::Format;
}

void TestAudioEngine::openErrors()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, followPlaylists);
    QFETCH(ErrorCode, error);
    LoopbackServer server;
    QVERIFY(server.start());
    server.route("/icy404", Response("ICY 404 Resource Not Found"));
    server.route("/tofile", Response::redirect("file:///etc/passwd"));
    server.route("/loop", Response::redirect(server.url("/loop")));
    server.route("/nowhere", Response("HTTP/1.1 302 Found").header("Content-Type", "text/html").body("moved"));
    server.route("/pls", Response::pls(server.url("/x")));
    server.route("/emptypls", Response::pls("ftp://example.invalid/x"));
    server.route("/plsloop", Response::pls(server.url("/plsloop")));
    server.route("/empty", Response("HTTP/1.0 200 OK").header("Content-Type", "audio/mpeg"));
    // 10 << 20 is 10485760 bytes in one header value.
    server.route("/bigline", Response("HTTP/1.1 200 OK").header("X-Big", QByteArray(10 << 20, 'a')).body(bytes(100)));
    QByteArray lines;
    // 20000 lines of about 15 bytes each make roughly 300 KB of head with no blank line to end it,
    // and hold keeps the connection open.
    for (int i = 0; i < 20000; ++i)
        lines += "X-Line-" + QByteArray::number(i) + ": v\r\n";
    server.route("/endless", Response("").raw("HTTP/1.1 200 OK\r\n" + lines).hold());
    server.route("/endlessicy", Response("").raw("ICY 200 OK\r\n" + lines).hold());
    m_engine.setConfig(ConfigOption::FollowPlaylists, followPlaylists ? 1 : 0);
    // Each answer ends the open by itself; on a busy machine a short
    // network time-out could come before a head's cap does.
    m_engine.setConfig(ConfigOption::NetTimeout, 60000);

    QByteArray url = server.url(path);
    // "refused" and "ftp" are not server paths; they are swapped for addresses built here.
    if (path == "refused") {
        LoopbackServer closed;
        QVERIFY(closed.start());
        url = closed.url("/radio");
        // Once the server stops, its port is free, so a connect to it is expected to be refused.
        closed.stop(); // its port is free now, nobody listens
    } else if (path == "ftp") {
        url = "ftp://127.0.0.1/radio";
    }
    Recorder rec;
    // A failed open returns handle 0, and the download procedure never sees an end.
    QCOMPARE(m_engine.createStream(url, rec.proc(), &rec), StreamHandle(0));
    QCOMPARE(AudioEngine::lastError(), error);
    QCOMPARE(rec.read(&Recorder::ends), 0);
}

// An answer that never comes, and a stream that goes silent.
void TestAudioEngine::silenceTimeOut()
{
    LoopbackServer server;
    // /mute sends a status line and then nothing; /nohead sends nothing at all. Both must time out
    // within the 300 ms set below.
    server.route("/mute", Response("ICY 200 OK").pause(0).hold());
    server.route("/nohead", Response("").hold());
    QVERIFY(server.start());
    m_engine.setConfig(ConfigOption::NetTimeout, 300);
    QCOMPARE(m_engine.createStream(server.url("/mute")), StreamHandle(0));
    QCOMPARE(AudioEngine::lastError(), ErrorCode::Timeout);
    QCOMPARE(m_engine.createStream(server.url("/nohead")), StreamHandle(0));
    QCOMPARE(AudioEngine::lastError(), ErrorCode::Timeout);

    // A route added after start still works. /silent sends 1000 bytes and then goes quiet, so the
    // time-out ends the stream: one end call and Connected 0.
    server.route("/silent", Response("ICY 200 OK").header("content-type", "audio/mpeg").body(bytes(1000)).hold());
    Recorder rec;
    const StreamHandle h = m_engine.createStream(server.url("/silent"), rec.proc(), &rec);
    QVERIFY(h != 0);
    QTRY_COMPARE(rec.read(&Recorder::ends), 1);
    QCOMPARE(m_engine.filePosition(h, FilePosition::Connected), 0);
    QVERIFY(m_engine.freeStream(h));
}

void TestAudioEngine::connectDeadline_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("ICY head, a byte at a time") << QByteArray("/icydrip");
    QTest::newRow("HTTP head, a line at a time") << QByteArray("/httpdrip");
    QTest::newRow("a redirect, then a slow head") << QByteArray("/redirect");
    QTest::newRow("a playlist that trickles in") << QByteArray("/playlist");
    QTest::newRow("redirects, each answered late") << QByteArray("/hop1");
}

// The time-out is one deadline for the whole connect: a server that keeps
// sending a little, never enough, is given up when it has passed.
void TestAudioEngine::connectDeadline()
{
    QFETCH(QByteArray, path);
    // With the 30-character name the head is 80 bytes long.
    const QByteArray head = "ICY 200 OK\r\ncontent-type:audio/mpeg\r\nicy-name:" + QByteArray(30, 'n') + "\r\n\r\n";
    LoopbackServer server;
    QVERIFY(server.start());
    // Sent a byte at a time, the 80-byte head takes far longer than the 1000 ms deadline, even
    // though bytes keep arriving.
    server.route("/icydrip", Response("").split(1, 100).raw(head).body(bytes(1000)).hold());
    QByteArray httpHead = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n";
    Response httpDrip("");
    httpDrip.raw(httpHead);
    // 30 lines, each 150 ms apart, take about 4.5 s in all, although every gap is well under the
    // time-out.
    for (int i = 0; i < 30; ++i)
        httpDrip.pause(150).raw("X-Wait-" + QByteArray::number(i) + ": yes\r\n");
    server.route("/httpdrip", httpDrip.raw("\r\n").body(bytes(1000)).hold());
    server.route("/redirect", Response::redirect(server.url("/slowhead")));
    // The redirect answers at once, but the target waits 700 ms and then trickles, so the deadline
    // passes during the second request.
    server.route("/slowhead", Response("").pause(700).split(1, 100).raw(head).body(bytes(1000)).hold());
    const QByteArray list = "#EXTM3U\n" + QByteArray(40, '#') + "\n" + server.url("/stream") + "\n";
    server.route("/playlist", Response("HTTP/1.0 200 OK").header("Content-Type", "audio/x-mpegurl")
                                  .split(2, 100).body(list));
    server.route("/stream", Response("ICY 200 OK").header("content-type", "audio/mpeg").body(bytes(1000)).hold());
    // Three hops, each 450 ms late, add up to about 1350 ms, more than the 1000 ms deadline,
    // although no single wait exceeds it.
    for (int hop = 1; hop <= 3; ++hop) {
        const QByteArray next = hop < 3 ? server.url("/hop" + QByteArray::number(hop + 1)) : server.url("/stream");
        server.route("/hop" + QByteArray::number(hop),
                     Response("").pause(450).raw("HTTP/1.1 302 Found\r\nLocation: " + next
                                                 + "\r\nContent-Length: 0\r\n\r\n"));
    }
    m_engine.setConfig(ConfigOption::NetTimeout, 1000);
    QCOMPARE(m_engine.createStream(server.url(path)), StreamHandle(0));
    QCOMPARE(AudioEngine::lastError(), ErrorCode::Timeout);
}

// Every metadata change reaches the download procedure at its place among
// the audio bytes, also when a new title comes in every small block.
void TestAudioEngine::metadataInStreamOrder()
{
    constexpr int Interval = 16;
    constexpr int Titles = 2000;
    // 16 * 2010 = 32160 audio bytes, of which 160 follow the last title.
    const QByteArray audio = bytes(Interval * (Titles + 10));
    Response flood = Response("ICY 200 OK").header("content-type", "audio/mpeg")
                         .header("icy-metaint", QByteArray::number(Interval)).metaInterval(Interval);
    for (int k = 0; k < Titles; ++k) {
        // Each title is over 200 bytes, much larger than the 16 audio bytes between titles.
        flood.meta("StreamTitle='Title " + QByteArray::number(k) + " " + QByteArray(200, 't') + "';");
        flood.body(audio.mid(k * Interval, Interval));
    }
    flood.body(audio.mid(Titles * Interval)).hold();
    LoopbackServer server;
    server.route("/flood", flood);
    QVERIFY(server.start());

    struct Log
    {
        std::mutex mutex; // guards everything below
        qsizetype audioBytes = 0;
        QList<qsizetype> at;
        QList<QByteArray> texts;
    } log;
    const StreamHandle h = m_engine.createStream(
        server.url("/flood"),
        [&log](const char *buffer, std::uint32_t length, void *) {
            std::lock_guard lock(log.mutex);
            if (buffer)
                log.audioBytes += length;
        },
        nullptr,
        [&log](const QByteArray &text, void *) {
            std::lock_guard lock(log.mutex);
            log.at.append(log.audioBytes);
            log.texts.append(text);
        });
    QVERIFY(h != 0);
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] { std::lock_guard lock(log.mutex); return log.audioBytes; }(), audio.size(), 10000);
    QVERIFY(m_engine.tags(h, TagType::Meta).startsWith("StreamTitle='Title 1999 "));
    QVERIFY(m_engine.freeStream(h));
    std::lock_guard lock(log.mutex);
    QCOMPARE(log.texts.size(), Titles);
    for (int k = 0; k < Titles; ++k) {
        // Title k must be reported exactly after (k+1)*16 audio bytes: title 0 at 16, title 1999
        // at 32000.
        QCOMPARE(log.at.at(k), qsizetype(k + 1) * Interval);
        QVERIFY(log.texts.at(k).startsWith(QByteArray("StreamTitle='Title " + QByteArray::number(k) + " ")));
    }
}

void TestAudioEngine::bufferPositions_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("capacity");
    // Capacity is kbps * 1000 / 8 * 5 bytes: 64 kbps gives 40000.
    QTest::newRow("icy-br:64") << QByteArray("icy-br:64") << 64 * 1000 / 8 * 5;
    // Without icy-br the rate is 128 kbps, giving 80000.
    QTest::newRow("none: 128 kbps") << QByteArray() << 128 * 1000 / 8 * 5;
    // Of "32,32" only the first rate counts: 20000.
    QTest::newRow("two rates") << QByteArray("icy-br:32,32") << 32 * 1000 / 8 * 5;
    QTest::newRow("other case") << QByteArray("Icy-Br: 48") << 48 * 1000 / 8 * 5;
    // An unparsable rate falls back to 128 kbps.
    QTest::newRow("not a number") << QByteArray("icy-br:fast") << 128 * 1000 / 8 * 5;
}

// The buffer holds about five seconds at the stream's bit rate and stops
// the download when full; freeing it ends the download.
void TestAudioEngine::bufferPositions()
{
    QFETCH(QByteArray, header);
    QFETCH(int, capacity);
    Response answer = Response("ICY 200 OK").header("content-type", "audio/mpeg");
    if (!header.isEmpty())
        answer.header(header.left(header.indexOf(':')), header.mid(header.indexOf(':') + 1));
    LoopbackServer server;
    // 200000 bytes is more than any capacity here, so the buffer really fills up.
    server.route("/radio", answer.body(bytes(200000)).hold());
    QVERIFY(server.start());
    const StreamHandle h = m_engine.createStream(server.url("/radio"));
    QVERIFY(h != 0);
    QCOMPARE(m_engine.filePosition(h, FilePosition::BufferLength), capacity);
    // The buffer fills to exactly the capacity and then stops taking data.
    QTRY_COMPARE(m_engine.filePosition(h, FilePosition::Buffered), capacity);
    // Still connected while the download waits for room.
    QCOMPARE(m_engine.filePosition(h, FilePosition::Connected), 1);
    // Nothing has started playing, so the stream reads Stopped.
    QCOMPARE(m_engine.isActive(h), ActiveState::Stopped);
    QVERIFY(m_engine.freeStream(h));
    // Freeing the stream must close the connection on the server side as well.
    QTRY_COMPARE(server.openConnections(), 0);
}

// A server that closes before the buffer is two-thirds full: the
// connection flag drops, the stream plays out and ends, raising its end
// sync, and the handle is then gone.
void TestAudioEngine::closeEarlyEndsStream()
{
    LoopbackServer server;
    // 20000 bytes is under two-thirds of the default 80000-byte capacity (53333).
    server.route("/short", Response("ICY 200 OK").header("content-type", "audio/mpeg")
                               .body(tonvista::testsupport::fixture("tone440.mp3").left(20000)));
    QVERIFY(server.start());
    Recorder rec;
    const StreamHandle h = m_engine.createStream(server.url("/short"), rec.proc(), &rec);
    QVERIFY(h != 0);
    QTRY_COMPARE(m_engine.filePosition(h, FilePosition::Connected), 0);
    QCOMPARE(m_engine.filePosition(h, FilePosition::Buffered), 20000);
    // The end sync is set after the connection has gone but before playing starts.
    QVERIFY(m_engine.setSync(h, SyncType::End, 0,
                             [](SyncHandle, StreamHandle, std::uint32_t, void *user) {
                                 auto *r = static_cast<Recorder *>(user);
                                 std::lock_guard lock(r->mutex);
                                 ++r->endSyncs;
                             },
                             &rec));
    QVERIFY(m_engine.play(h));
    // A second play on a playing stream succeeds and does not restart it.
    QVERIFY(m_engine.play(h)); // no restart
    QTRY_COMPARE(rec.read(&Recorder::endSyncs), 1);
    // Once the stream has ended its handle is freed, so positions read -1 with BadHandle.
    QTRY_COMPARE(m_engine.filePosition(h, FilePosition::Buffered), -1);
    QCOMPARE(AudioEngine::lastError(), ErrorCode::BadHandle);
    QCOMPARE(m_engine.isActive(h), ActiveState::Stopped);
    QVERIFY(!m_engine.freeStream(h));
}

// A station that answers 200 with something that is not audio (an HTML
// page): playing it ends the stream instead of hanging.
void TestAudioEngine::undecodableDataEnds()
{
    LoopbackServer server;
    server.route("/html", Response("HTTP/1.1 200 OK").header("Content-Type", "text/html")
                              .body("<html><body>" + QByteArray(5000, 'x') + "</body></html>"));
    QVERIFY(server.start());
    const StreamHandle h = m_engine.createStream(server.url("/html"));
    QVERIFY(h != 0);
    std::atomic<int> ends = 0;
    QVERIFY(m_engine.setSync(h, SyncType::End, 0,
                             [](SyncHandle, StreamHandle, std::uint32_t, void *user) {
                                 ++*static_cast<std::atomic<int> *>(user);
                             },
                             &ends));
    QVERIFY(m_engine.play(h));
    QTRY_COMPARE(ends.load(), 1);
    QCOMPARE(m_engine.isActive(h), ActiveState::Stopped);
}

void TestAudioEngine::slowServerFillsGradually()
{
    LoopbackServer server;
    // At 32 kbps the capacity is 32*1000/8*5 = 20000 bytes, so 66 percent is 13200 bytes.
    server.route("/slow", Response("ICY 200 OK").header("content-type", "audio/mpeg").header("icy-br", "32")
                              .rate(8000).body(bytes(40000)).hold());
    QVERIFY(server.start());
    const StreamHandle h = m_engine.createStream(server.url("/slow"));
    QVERIFY(h != 0);
    const auto fill = [&] {
        // Integer percent of the buffer that is filled.
        return m_engine.filePosition(h, FilePosition::Buffered) * 100 / m_engine.filePosition(h, FilePosition::BufferLength);
    };
    QTRY_VERIFY(fill() > 10);
    // Just after passing 10 percent the fill is still under 66, which shows gradual filling rather
    // than one jump.
    QVERIFY(fill() < 66);
    QTRY_VERIFY_WITH_TIMEOUT(fill() >= 66, 10000);
    QCOMPARE(m_engine.filePosition(h, FilePosition::Connected), 1);
    QVERIFY(m_engine.stop(h));
    // After stop the position reads -1, the same value it gives for a handle that is gone.
    QCOMPARE(m_engine.filePosition(h, FilePosition::Connected), -1);
}

// Every operation on 0, a freed or a never-made handle does nothing and
// reports a bad handle.
void TestAudioEngine::badHandles()
{
    LoopbackServer server;
    server.route("/radio", Response("ICY 200 OK").header("content-type", "audio/mpeg").body(bytes(100)).hold());
    QVERIFY(server.start());
    const StreamHandle h = m_engine.createStream(server.url("/radio"));
    QVERIFY(h != 0);
    // The effect is added before the stream is freed, so it belongs to a stream that no longer
    // exists.
    const FxHandle fx = m_engine.addParamEq(h);
    QVERIFY(fx != 0);
    QVERIFY(m_engine.freeStream(h));

    // Three kinds of bad handle: zero, a freed handle, and one that was never issued.
    for (const StreamHandle bad : {StreamHandle(0), h, StreamHandle(h + 1000)}) {
        // Each call must fail and leave BadHandle as the last error.
        const auto expectBad = [&](bool failed, const char *what) {
            QVERIFY2(failed, what);
            QCOMPARE(AudioEngine::lastError(), ErrorCode::BadHandle);
        };
        expectBad(!m_engine.freeStream(bad), "free");
        expectBad(!m_engine.play(bad), "play");
        expectBad(!m_engine.stop(bad), "stop");
        expectBad(m_engine.filePosition(bad, FilePosition::Buffered) == -1, "position");
        expectBad(m_engine.tags(bad, TagType::Meta).isNull(), "tags");
        expectBad(m_engine.setSync(bad, SyncType::End, 0, [](SyncHandle, StreamHandle, std::uint32_t, void *) {}) == 0, "sync");
        expectBad(!m_engine.setStreamVolume(bad, 0.5f), "volume");
        expectBad(m_engine.isActive(bad) == ActiveState::Stopped, "active");
        expectBad(m_engine.level(bad) == -1, "level");
        expectBad(m_engine.addParamEq(bad) == 0, "fx");
    }
    ParamEqParameters p;
    // The effect handle of the freed stream is bad as well, for both reading and setting.
    QVERIFY(!m_engine.fxGetParameters(fx, p));
    QCOMPARE(AudioEngine::lastError(), ErrorCode::BadHandle);
    QVERIFY(!m_engine.fxSetParameters(fx, ParamEqParameters{125, 18, 4}));
    QCOMPARE(AudioEngine::lastError(), ErrorCode::BadHandle);
}

void TestAudioEngine::proxy_data()
{
    QTest::addColumn<int>("mode"); // 0 direct, 1 text, 2 system, 3 a text naming a dead proxy
    QTest::addColumn<bool>("environment");
    QTest::addColumn<bool>("viaProxy");
    QTest::newRow("direct ignores the environment") << 0 << true << false;
    QTest::newRow("a text names the proxy") << 1 << false << true;
    QTest::newRow("empty text: the system's proxy") << 2 << true << true;
    QTest::newRow("empty text, none set: direct") << 2 << false << false;
    QTest::newRow("proxy not reachable") << 3 << false << true;
}

// A proxy gets the absolute address as its request target.
void TestAudioEngine::proxy()
{
    QFETCH(int, mode);
    QFETCH(bool, environment);
    QFETCH(bool, viaProxy);
    LoopbackServer origin;
    LoopbackServer proxy;
    QVERIFY(origin.start());
    QVERIFY(proxy.start());
    const Response answer = Response("ICY 200 OK").header("content-type", "audio/mpeg").body(bytes(100)).hold();
    origin.route("/radio", answer);
    // The proxy's route is keyed on the origin's absolute address, so it only answers a request
    // whose target is absolute.
    proxy.route(origin.url("/radio"), answer);
    QByteArray proxyAddress = "127.0.0.1:" + QByteArray::number(proxy.port());
    if (mode == 1)
        proxyAddress.prepend("user:secret@");
    if (mode == 3) {
        LoopbackServer dead;
        QVERIFY(dead.start());
        // dead is destroyed at the end of this block, so by the time of the connect nothing is
        // expected to listen on its port.
        proxyAddress = "user:secret@127.0.0.1:" + QByteArray::number(dead.port());
    }
    // The environment proxy may be used only when the engine is given an empty text (mode 2); mode
    // 0 must ignore it.
    if (environment)
        qputenv("http_proxy", "http://" + proxyAddress);
    else
        qunsetenv("http_proxy");
    // An empty no_proxy keeps loopback addresses from being exempted from the proxy.
    qputenv("no_proxy", "");
    // nullopt means direct, an empty text means the system's proxy, and any other text is the
    // proxy address.
    m_engine.setProxy(mode == 0 ? std::nullopt : std::optional<QByteArray>(mode == 2 ? QByteArray() : proxyAddress));
    const StreamHandle h = m_engine.createStream(origin.url("/radio"));
    // The variable is removed right after the create, so later tests run without a proxy, as
    // initTestCase requires.
    qunsetenv("http_proxy");
    if (mode == 3) {
        QCOMPARE(h, StreamHandle(0));
        QCOMPARE(AudioEngine::lastError(), ErrorCode::Proxy);
        // With the proxy unreachable, the origin is never contacted: there is no fallback to a
        // direct connection.
        QCOMPARE(origin.requests().size(), 0);
        return;
    }
    QVERIFY(h != 0);
    QCOMPARE(proxy.requests().size(), viaProxy ? 1 : 0);
    QCOMPARE(origin.requests().size(), viaProxy ? 0 : 1);
    if (mode == 1)
        QCOMPARE(proxy.requests().first().header("Proxy-Authorization"), QByteArray("Basic ") + QByteArray("user:secret").toBase64());
    QVERIFY(m_engine.freeStream(h));
}

void TestAudioEngine::initAndVolumeErrors()
{
    // This engine is never initialised, so every call on it fails with NotInitialised.
    AudioEngine other;
    QCOMPARE(other.createStream("http://127.0.0.1:1/"), StreamHandle(0));
    QCOMPARE(AudioEngine::lastError(), ErrorCode::NotInitialised);
    // -1.0 is the failure value for volume.
    QCOMPARE(other.volume(), -1.0f);
    QVERIFY(!other.setVolume(0.5f));

    // Below 0, above 1 and NaN are all rejected as bad parameters.
    for (const float bad : {-0.1f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
        QVERIFY(!m_engine.setVolume(bad));
        QCOMPARE(AudioEngine::lastError(), ErrorCode::BadParameter);
    }
    // 101 is out of range for PreBuffer and is refused.
    QVERIFY(!m_engine.setConfig(ConfigOption::PreBuffer, 101));
    QCOMPARE(AudioEngine::lastError(), ErrorCode::BadParameter);
}

// Shutting down while a connect blocks: free() ends the connect instead of
// waiting for the network time-out, and the late create reports it.
void TestAudioEngine::freeWhileConnecting()
{
    LoopbackServer server;
    server.route("/nohead", Response("").hold());
    QVERIFY(server.start());
    // A separate engine, so freeing it leaves m_engine untouched.
    AudioEngine engine;
    QVERIFY(engine.init());
    engine.setConfig(ConfigOption::NetTimeout, 60000);
    // handle starts at 1, so a 0 afterwards proves that createStream actually returned 0.
    StreamHandle handle = 1;
    ErrorCode error = ErrorCode::Ok;
    std::thread connect([&] {
        handle = engine.createStream(server.url("/nohead"));
        error = AudioEngine::lastError();
    });
    // Waiting for the request makes sure free runs while the connect is still blocked.
    QVERIFY(server.waitForRequests(1));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(engine.free());
    connect.join();
    // 10 s is well below the 60000 ms time-out, so a pass means free cut the connect short.
    QVERIFY2(timer.elapsed() < 10000, "free() waited for the time-out");
    QCOMPARE(handle, StreamHandle(0));
    // The interrupted create reports NotInitialised, not Timeout.
    QCOMPARE(error, ErrorCode::NotInitialised);
}

// A stream freed from its own download procedure or from a sync procedure
// goes away without a hang, and the download still reports its end.
void TestAudioEngine::freeFromCallbacks()
{
    LoopbackServer server;
    server.route("/slow", Response("ICY 200 OK").header("content-type", "audio/mpeg")
                              .body(bytes(100)).pause(300).body(bytes(100)).hold());
    server.route("/meta", Response("ICY 200 OK").header("content-type", "audio/mpeg").header("icy-metaint", "100")
                              .metaInterval(100).body(bytes(50)).pause(300).meta("StreamTitle='x';")
                              .body(bytes(200)).hold());
    QVERIFY(server.start());

    struct State
    {
        AudioEngine *engine;
        // Atomics, because the callbacks run on engine threads.
        std::atomic<StreamHandle> handle = 0;
        std::atomic<int> freed = 0;
        std::atomic<int> ends = 0;
    } state{&m_engine};
    const StreamHandle h = m_engine.createStream(
        server.url("/slow"),
        [](const char *buffer, std::uint32_t length, void *user) {
            auto *st = static_cast<State *>(user);
            if (!buffer)
                ++st->ends;
            else if (length > 0 && st->handle != 0 && st->engine->freeStream(st->handle))
                ++st->freed;
        },
        &state);
    QVERIFY(h != 0);
    // The 300 ms pause before the second body makes sure a chunk arrives after handle is set.
    state.handle = h;
    // The end is still reported even though the stream was freed from its own procedure.
    QTRY_COMPARE(state.ends.load(), 1);
    QCOMPARE(state.freed.load(), 1);
    // Play on the freed handle fails.
    QVERIFY(!m_engine.play(h));

    state.freed = 0;
    const StreamHandle m = m_engine.createStream(server.url("/meta"));
    QVERIFY(m != 0);
    QVERIFY(m_engine.setSync(m, SyncType::Meta, 0,
                             [](SyncHandle, StreamHandle stream, std::uint32_t, void *user) {
                                 auto *st = static_cast<State *>(user);
                                 // The stream frees itself from inside its metadata sync, on the
                                 // engine's thread.
                                 if (st->engine->freeStream(stream))
                                     ++st->freed;
                             },
                             &state));
    QTRY_COMPARE(state.freed.load(), 1);
    // After the free, the stream's position reads -1.
    QCOMPARE(m_engine.filePosition(m, FilePosition::Connected), -1);
}

// The tests need no GUI, so the event loop runs without one.
QTEST_GUILESS_MAIN(TestAudioEngine)
#include "tst_audioengine.moc"
