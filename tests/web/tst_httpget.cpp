// The download and form ways against loopback servers that answer well,
// answer too much, answer too slowly or never stop answering.

#include "endlessserver.h"
#include "platform/net/httpget.h"
#include "tests/support/loopbackserver.h"

#include <QTcpServer>
#include <QTest>

#include <future>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tonvista::testsupport::LoopbackServer;
using tonvista::testsupport::Response;
namespace net = tonvista::net;

Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

enum class Way { AnyStatus, Status200, PostForm };

// The body a way brought; nothing where it reports no answer.
std::optional<QByteArray> bodyBy(Way way, const QString &address, const net::Limits &limits)
{
    switch (way) {
    case Way::AnyStatus: {
        const QByteArray body = net::getAnyStatus(address, limits).body;
        return body.isEmpty() ? std::nullopt : std::optional<QByteArray>(body);
    }
    case Way::Status200:
        return net::getStatus200(address, limits);
    case Way::PostForm:
        if (const std::optional<net::Answer> answer = net::postForm(address, "a=1", limits))
            return answer->body;
        return std::nullopt;
    }
    return std::nullopt;
}

// Runs a transfer on a thread of its own; a transfer that is still running
// long after every time-out has passed has none.
template <class Fn>
auto endsWithin(std::chrono::seconds bound, Fn fn) -> std::optional<decltype(fn())>
{
    auto running = std::async(std::launch::async, std::move(fn));
    if (running.wait_for(bound) != std::future_status::ready)
        return std::nullopt;
    return running.get();
}

const char *wayName(Way way)
{
    switch (way) {
    case Way::AnyStatus: return "any status";
    case Way::Status200: return "status 200";
    case Way::PostForm: return "form";
    }
    return "";
}

} // namespace

class tst_HttpGet final : public QObject
{
    Q_OBJECT

private:
    LoopbackServer m_server;
    EndlessServer m_endless;

    QString url(const char *path) const { return QString::fromLatin1(m_server.url(path)); }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        net::setTimeouts({2s, 1s, 1200ms});
        QVERIFY(m_server.start());
        QVERIFY(m_endless.start());

        m_server.route("/1000", Response().body(QByteArray(1000, 'a')));
        m_server.route("/1001", Response().body(QByteArray(1001, 'b')));
        m_server.route("/1001-announced", Response().header("Content-Length", "1001").body(QByteArray(1001, 'c')));
        // A byte every 300 ms: never quiet for the stall time, 60 s in all.
        m_server.route("/drip", Response().split(1, 300).body(QByteArray(200, 'd')));
        // The head itself arrives a byte at a time.
        m_server.route("/drip-head",
                       Response(QByteArray()).split(1, 300).raw("HTTP/1.0 200 OK\r\nX-Slow: " + QByteArray(200, 's')));
        m_server.route("/held", Response().body("ten bytes.").hold());
        m_server.route("/sendeMerkzettel.php", Response().body("OK"));
        m_server.route("/answer-ok", Response().body("ok"));
        m_server.route("/answer-lf", Response().body("OK\n"));
        m_server.route("/closes", Response(QByteArray()));
        m_server.route("/short-of-length", Response().header("Content-Length", "1000").body(QByteArray(600, 's')));
        m_server.route("/no-length", Response().body(QByteArray(600, 'n')));
        m_server.route("/chunked", Response("HTTP/1.1 200 OK")
                                       .header("Transfer-Encoding", "chunked")
                                       .raw("64\r\n" + QByteArray(100, 'c') + "\r\n0\r\n\r\n"));
        m_server.route("/chunked-cut", Response("HTTP/1.1 200 OK")
                                           .header("Transfer-Encoding", "chunked")
                                           .raw("64\r\n" + QByteArray(100, 'c') + "\r\n"));
        m_server.route("/error-page", Response("HTTP/1.0 500 Internal Server Error").body(QByteArray(300, 'e')));
    }

    // Whether the first way's transfer ended as it should: only a whole
    // body may be taken for a text, a part only for a picture.
    void firstWayTellsAWholeBody_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<qsizetype>("cap");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("whole");
        QTest::newRow("announced length") << QByteArray("/1001-announced") << net::TextBodyCap
                                          << QByteArray(1001, 'c') << true;
        QTest::newRow("no length, the server closes") << QByteArray("/no-length") << net::TextBodyCap
                                                      << QByteArray(600, 'n') << true;
        QTest::newRow("error status") << QByteArray("/error-page") << net::TextBodyCap << QByteArray(300, 'e')
                                      << true;
        QTest::newRow("chunked") << QByteArray("/chunked") << net::TextBodyCap << QByteArray(100, 'c') << true;
        QTest::newRow("short of its length") << QByteArray("/short-of-length") << net::TextBodyCap
                                             << QByteArray(600, 's') << false;
        QTest::newRow("chunks cut off") << QByteArray("/chunked-cut") << net::TextBodyCap << QByteArray(100, 'c')
                                        << false;
        QTest::newRow("stalled") << QByteArray("/held") << net::TextBodyCap << QByteArray("ten bytes.") << false;
        QTest::newRow("over the cap") << QByteArray("/1001") << qsizetype(1000) << QByteArray() << false;
        QTest::newRow("nothing") << QByteArray("/closes") << net::TextBodyCap << QByteArray() << false;
    }

    void firstWayTellsAWholeBody()
    {
        QFETCH(QByteArray, path);
        QFETCH(qsizetype, cap);
        QFETCH(QByteArray, body);
        QFETCH(bool, whole);
        const net::Fetched fetched = net::getAnyStatus(url(path.constData()), {cap});
        QCOMPARE(fetched.body, body);
        QCOMPARE(fetched.whole, whole);
    }

    // With the program's own time-outs, a server that holds the connection
    // is given up at the stall limit, well before the whole transfer's
    // time is up, in every way.
    void stallLimitWithTheProgramsTimeouts()
    {
        const net::Timeouts shipped;
        QVERIFY(shipped.stall < shipped.total);
        net::setTimeouts(shipped);
        const QString address = url("/held");
        const auto bound = std::chrono::duration_cast<std::chrono::seconds>(shipped.stall + shipped.total) / 2;
        auto text = std::async(std::launch::async, [&] { return net::getAnyStatus(address); });
        auto status200 = std::async(std::launch::async, [&] { return net::getStatus200(address); });
        auto form = std::async(std::launch::async, [&] { return net::postForm(address, "a=1"); });
        const bool ended = text.wait_for(bound) == std::future_status::ready
                           && status200.wait_for(bound) == std::future_status::ready
                           && form.wait_for(bound) == std::future_status::ready;
        net::setTimeouts({2s, 1s, 1200ms});
        QVERIFY2(ended, "a held connection outlasted the stall limit");
        const net::Fetched fetched = text.get();
        QCOMPARE(fetched.body, QByteArray("ten bytes."));
        QVERIFY(!fetched.whole);
        QCOMPARE(status200.get(), std::optional<QByteArray>());
        QVERIFY(!form.get().has_value());
    }

    // A server that thinks long before it says a word (a mailing service
    // sending the mail) is waited for up to the whole transfer's time, in
    // every way; the stall limit counts only once the answer has begun.
    // Here the answer comes 6 s after the stall limit and 6 s before the
    // deadline; the server that never answers is given up at the deadline.
    void silentServerIsGivenTheWholeDeadline()
    {
        using Clock = std::chrono::steady_clock;
        const net::Timeouts limits{2s, 2s, 14s};
        m_server.route("/thinks", Response(QByteArray()).pause(8000).raw("HTTP/1.0 200 OK\r\n\r\nOK"));
        m_server.route("/silent", Response(QByteArray()).hold());
        net::setTimeouts(limits);
        struct Run
        {
            Way way;
            std::future<std::optional<QByteArray>> late;
            std::future<std::pair<std::optional<QByteArray>, Clock::duration>> silent;
        };
        std::vector<Run> runs;
        for (Way way : {Way::AnyStatus, Way::Status200, Way::PostForm}) {
            runs.push_back({way, std::async(std::launch::async, [this, way] { return bodyBy(way, url("/thinks"), {}); }),
                            std::async(std::launch::async, [this, way] {
                                const auto start = Clock::now();
                                auto body = bodyBy(way, url("/silent"), {});
                                return std::pair(std::move(body), Clock::now() - start);
                            })});
        }
        bool ended = true;
        for (Run &run : runs) {
            ended = ended && run.late.wait_for(60s) == std::future_status::ready
                    && run.silent.wait_for(60s) == std::future_status::ready;
        }
        net::setTimeouts({2s, 1s, 1200ms});
        QVERIFY2(ended, "a silent server kept a transfer past its deadline");
        for (Run &run : runs) {
            const QByteArray name = wayName(run.way);
            QVERIFY2(run.late.get() == std::optional<QByteArray>("OK"), name.constData());
            const auto [body, took] = run.silent.get();
            QVERIFY2(!body.has_value(), name.constData());
            // Only the deadline may end it, whatever the machine's speed:
            // it cannot come sooner.
            QVERIFY2(took >= limits.total, name.constData());
        }
    }

    void bodyCap_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<std::optional<QByteArray>>("body");
        for (Way way : {Way::AnyStatus, Way::Status200, Way::PostForm}) {
            const QByteArray name = wayName(way);
            QTest::addRow("%s: at the cap", name.constData())
                << way << QByteArray("/1000") << std::optional<QByteArray>(QByteArray(1000, 'a'));
            QTest::addRow("%s: a byte over", name.constData())
                << way << QByteArray("/1001") << std::optional<QByteArray>();
            QTest::addRow("%s: announced over", name.constData())
                << way << QByteArray("/1001-announced") << std::optional<QByteArray>();
        }
    }

    void bodyCap()
    {
        QFETCH(Way, way);
        QFETCH(QByteArray, path);
        QFETCH(std::optional<QByteArray>, body);
        QCOMPARE(bodyBy(way, url(path.constData()), {1000}), body);
    }

    void endlessBody_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<qsizetype>("cap");
        QTest::newRow("text") << Way::AnyStatus << net::TextBodyCap;
        QTest::newRow("picture") << Way::AnyStatus << net::PictureBodyCap;
        QTest::newRow("status 200") << Way::Status200 << net::TextBodyCap;
        QTest::newRow("form") << Way::PostForm << net::TextBodyCap;
    }

    void endlessBody()
    {
        QFETCH(Way, way);
        QFETCH(qsizetype, cap);
        const QString address = QString::fromLatin1(m_endless.url("/forever"));
        // Only the cap may end it: on a loaded machine the short test deadline
        // could come before the cap's bytes did.
        net::setTimeouts({2s, 60s, 60s});
        const auto result = endsWithin(60s, [&] { return bodyBy(way, address, {cap}); });
        net::setTimeouts({2s, 1s, 1200ms});
        QVERIFY2(result.has_value(), "a body without end was read without end");
        QCOMPARE(*result, std::optional<QByteArray>());
    }

    void slowServerMeetsTheDeadline_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QByteArray>("path");
        for (Way way : {Way::AnyStatus, Way::Status200, Way::PostForm}) {
            QTest::addRow("%s: dripping body", wayName(way)) << way << QByteArray("/drip");
            QTest::addRow("%s: dripping head", wayName(way)) << way << QByteArray("/drip-head");
        }
    }

    void slowServerMeetsTheDeadline()
    {
        QFETCH(Way, way);
        QFETCH(QByteArray, path);
        const QString address = url(path.constData());
        const auto result = endsWithin(20s, [&] { return bodyBy(way, address, {}); });
        QVERIFY2(result.has_value(), "a trickle kept the transfer alive past its deadline");
        if (way != Way::AnyStatus || path == "/drip-head") {
            QCOMPARE(*result, std::optional<QByteArray>());
            return;
        }
        // The first way keeps what arrived before the deadline: a part.
        QVERIFY(result->has_value());
        const QByteArray part = **result;
        QVERIFY2(part.size() < 200, qPrintable(QString::number(part.size())));
        QCOMPARE(part, QByteArray(part.size(), 'd'));
    }

    void cancelEndsATransfer_data()
    {
        QTest::addColumn<Way>("way");
        for (Way way : {Way::AnyStatus, Way::Status200, Way::PostForm})
            QTest::newRow(wayName(way)) << way;
    }

    void cancelEndsATransfer()
    {
        QFETCH(Way, way);
        // Long enough that only the cancel can end it.
        net::setTimeouts({2s, 60s, 60s});
        std::atomic<bool> cancel{false};
        const qsizetype before = m_server.requests().size();
        auto running = std::async(std::launch::async, [&] { return bodyBy(way, url("/held"), {1000, &cancel}); });
        QVERIFY(m_server.waitForRequests(int(before) + 1));
        cancel = true;
        const bool ended = running.wait_for(20s) == std::future_status::ready;
        net::setTimeouts({2s, 1s, 1200ms});
        QVERIFY2(ended, "the cancelled transfer went on");
        QCOMPARE(running.get(), std::optional<QByteArray>());
    }

    void postFormAsTheServerSeesIt()
    {
        // Long enough that a client would otherwise ask for "100 Continue".
        const QByteArray form = "sZugang=Maglu73&sMail=a%40b.de&sAnfrage=" + QByteArray(2000, 'x')
            + "%2B%25%C3%A4%0A";
        const qsizetype before = m_server.requests().size();
        const std::optional<net::Answer> answer = net::postForm(url("/sendeMerkzettel.php"), form);
        QVERIFY(answer.has_value());
        QCOMPARE(answer->status, 200L);
        QCOMPARE(answer->body, QByteArray("OK"));

        const QList<tonvista::testsupport::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), before + 1);
        const tonvista::testsupport::Request &seen = requests.last();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.target, QByteArray("/sendeMerkzettel.php"));
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(seen.header("Content-Length"), QByteArray::number(form.size()));
        QCOMPARE(seen.body, form);
        QVERIFY(seen.header("Expect").isNull());
        QVERIFY(seen.header("User-Agent").isNull());
        QVERIFY(seen.header("Cache-Control").isNull());
    }

    void postFormAnswers_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<long>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("OK") << QByteArray("/sendeMerkzettel.php") << 200L << QByteArray("OK");
        QTest::newRow("ok") << QByteArray("/answer-ok") << 200L << QByteArray("ok");
        QTest::newRow("OK and a line feed") << QByteArray("/answer-lf") << 200L << QByteArray("OK\n");
        QTest::newRow("not found") << QByteArray("/nowhere") << 404L << QByteArray();
    }

    void postFormAnswers()
    {
        QFETCH(QByteArray, path);
        QFETCH(long, status);
        QFETCH(QByteArray, body);
        const std::optional<net::Answer> answer = net::postForm(url(path.constData()), "sMail=x");
        QVERIFY(answer.has_value());
        QCOMPARE(answer->status, status);
        if (status == 200)
            QCOMPARE(answer->body, body);
    }

    void postFormWithoutAnswer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("asks");
        QTcpServer reserved;
        QVERIFY(reserved.listen(QHostAddress::LocalHost));
        const QString closedPort = u"http://127.0.0.1:"_s + QString::number(reserved.serverPort()) + u"/x"_s;
        reserved.close();
        QTest::newRow("server closes without a word") << url("/closes") << true;
        QTest::newRow("nobody listens") << closedPort << false;
        QTest::newRow("not a web address") << u"file:///etc/passwd"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void postFormWithoutAnswer()
    {
        QFETCH(QString, address);
        QFETCH(bool, asks);
        const qsizetype before = m_server.requests().size();
        QCOMPARE(net::postForm(address, "sMail=x").has_value(), false);
        QCOMPARE(m_server.requests().size() - before, asks ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(tst_HttpGet)
#include "tst_httpget.moc"
