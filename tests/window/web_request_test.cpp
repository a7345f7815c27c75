// The public-address request against a server on 127.0.0.1: how answers in
// chunks are joined and decoded, the silence limit, the headers sent, and
// requests replaced or aborted while their wait runs.
#include "web_request.h"
#include "local_http_server.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using ostrel::WebRequest;

Q_DECLARE_METATYPE(AnswerScript)
Q_DECLARE_METATYPE(ostrel::Failure)

namespace {

QUrl endpoint(const LocalHttpServer &server)
{
    return QUrl(QStringLiteral("http://%1/getip").arg(server.hostAndPort()));
}

AnswerScript answer(std::initializer_list<AnswerPart> parts, bool closeAtEnd = true)
{
    return {QList<AnswerPart>(parts), closeAtEnd};
}

// A server that takes the request and never answers.
const AnswerScript silent = answer({}, false);

}  // namespace

class WebRequestTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void endings_data();
    void endings();
    void headers_data();
    void headers();
    void unreachableHostEndsWithNoAnswer();
    void longAnswerIsCutAndAborted();
    void secondRequestDuringWaitEndsTheFirstWait();
    void abortDuringWaitEndsTheWait();
};

void WebRequestTest::answers_data()
{
    QTest::addColumn<AnswerScript>("script");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("abortedByClient");
    QTest::addColumn<int>("status");

    const QByteArray head = LocalHttpServer::head();
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("one chunk") << answer({{0, head + "1.2.3.4"}}) << 5000 << "1.2.3.4" << false << 200;
    QTest::newRow("several chunks, in order")
        << answer({{0, head + "1."}, {80, "2.3"}, {80, ".4"}}) << 5000 << "1.2.3.4" << false << 200;
    QTest::newRow("byte order mark") << answer({{0, head + bom + "1.2.3.4"}}) << 5000 << "1.2.3.4" << false << 200;
    QTest::newRow("byte order mark before a later chunk")
        << answer({{0, head + bom + "1.2"}, {80, bom + ".3.4"}}) << 5000 << "1.2.3.4" << false << 200;
    QTest::newRow("character split between chunks")
        << answer({{0, head + "\xE4\xB8"}, {80, "\xAD\xE5\x9B"}, {80, "\xBD"}}) << 5000 << "中国" << false << 200;
    QTest::newRow("error status: its body is the answer")
        << answer({{0, LocalHttpServer::head(404) + "not found"}}) << 5000 << "not found" << false << 404;
    QTest::newRow("nothing: aborted after the limit") << silent << 1000 << "" << true << 0;
    QTest::newRow("stops midway: the part received")
        << answer({{0, head + "1.2."}}, false) << 1000 << "1.2." << true << 200;
    QTest::newRow("trickling past the limit is waited for")
        << answer({{0, head + "1."}, {600, "2."}, {600, "3."}, {600, "4"}}) << 1000 << "1.2.3.4" << false << 200;
}

void WebRequestTest::answers()
{
    QFETCH(AnswerScript, script);
    QFETCH(int, limitMs);
    QFETCH(QString, expected);
    QFETCH(bool, abortedByClient);
    QFETCH(int, status);

    LocalHttpServer server({script});
    WebRequest request;
    request.setWaitLimit(std::chrono::milliseconds(limitMs));
    QCOMPARE(request.PostInfo(endpoint(server), QString()), expected);
    QCOMPARE(request.result().failure, abortedByClient ? ostrel::Failure::NoAnswer : ostrel::Failure::None);
    QCOMPARE(request.result().status, status);

    QTRY_COMPARE(server.requests().size(), 1);
    QTRY_COMPARE(server.requests()[0].closedByClient, abortedByClient);
}

void WebRequestTest::endings_data()
{
    QTest::addColumn<AnswerScript>("script");
    QTest::addColumn<ostrel::Failure>("failure");

    const auto none = ostrel::Failure::None;
    const auto cutShort = ostrel::Failure::CutShort;
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // Each broken answer waits a little before its end, so that what was sent
    // has been read when the reset comes.
    QTest::newRow("all it promised") << answer({{0, LocalHttpServer::head(200, 12) + "203.0.113.9\n"}}) << none;
    QTest::newRow("fewer bytes than promised, then closed")
        << answer({{0, LocalHttpServer::head(200, 12) + "203.0.11"}, {100, ""}}) << cutShort;
    QTest::newRow("fewer bytes than promised, then reset")
        << AnswerScript{{{0, LocalHttpServer::head(200, 12) + "203.0.11"}, {100, ""}}, true, true} << cutShort;
    QTest::newRow("chunks without their last, then reset")
        << AnswerScript{{{0, chunked + "8\r\n203.0.11\r\n"}, {100, ""}}, true, true} << cutShort;
    QTest::newRow("a chunk cut short, then closed") << answer({{0, chunked + "f\r\n114.114.114.11"}}) << cutShort;
    QTest::newRow("a whole chunk without the last, then closed")
        << answer({{0, chunked + "e\r\n114.114.114.11\r\n"}, {300, ""}}) << cutShort;
    QTest::newRow("chunks to their last") << answer({{0, chunked + "b\r\n203.0.113.9\r\n0\r\n\r\n"}}) << none;
}

// An answer counts only when it ended as its head said it would.
void WebRequestTest::endings()
{
    QFETCH(AnswerScript, script);
    QFETCH(ostrel::Failure, failure);

    LocalHttpServer server({script});
    WebRequest request;
    request.setWaitLimit(5s);
    QElapsedTimer clock;
    clock.start();
    request.PostInfo(endpoint(server), QString());
    QCOMPARE(request.result().failure, failure);
    QCOMPARE(request.result().status, 200);
    // Ended by the answer's end, not by the silence limit.
    QVERIFY(clock.elapsed() < 5000);
}

void WebRequestTest::headers_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QList<QByteArray>>("programHeaders");
    QTest::addColumn<QByteArray>("contentLength");

    QTest::newRow("GET") << QString() << QByteArray("GET") << QList<QByteArray>{"User-Agent", "Connection"}
                         << QByteArray();
    // The length counts bytes: "中文" is two characters but six bytes.
    QTest::newRow("POST") << QStringLiteral("q=中文") << QByteArray("POST")
                          << QList<QByteArray>{"User-Agent", "Content-Type", "Content-Length", "Connection"}
                          << QByteArray("8");
}

void WebRequestTest::headers()
{
    QFETCH(QString, body);
    QFETCH(QByteArray, method);
    QFETCH(QList<QByteArray>, programHeaders);
    QFETCH(QByteArray, contentLength);

    LocalHttpServer server({answer({{0, LocalHttpServer::head() + "1.2.3.4"}})});
    WebRequest request;
    request.setWaitLimit(5s);
    QCOMPARE(request.PostInfo(endpoint(server), body), QStringLiteral("1.2.3.4"));

    QCOMPARE(server.requests().size(), 1);
    const ReceivedRequest &received = server.requests()[0];
    QCOMPARE(received.method, method);
    QCOMPARE(received.path, QByteArray("/getip"));
    QCOMPARE(received.body, body.toUtf8());

    // The program's own headers come in the order it set them, each once,
    // whatever the client library adds around them.
    QList<QByteArray> seen;
    QMap<QByteArray, QByteArray> values;
    for (const auto &[name, value] : received.headers) {
        if (programHeaders.contains(name)) {
            seen.append(name);
            values[name] = value;
        }
    }
    QCOMPARE(seen, programHeaders);
    QCOMPARE(values["User-Agent"], QByteArray("ZE/1.11 (WinHttp 5.1; Windows; zh-CN) Vellamo/0"));
    QCOMPARE(values["Connection"], QByteArray("Close"));
    if (method == "POST") {
        QCOMPARE(values["Content-Type"], QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(values["Content-Length"], contentLength);
    } else {
        for (const auto &header : received.headers)
            QVERIFY2(header.first.compare("Content-Length", Qt::CaseInsensitive) != 0, "a GET carries no body");
    }
}

void WebRequestTest::unreachableHostEndsWithNoAnswer()
{
    quint16 closedPort;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    WebRequest request;
    request.setWaitLimit(1s);
    QCOMPARE(request.PostInfo(QUrl(QStringLiteral("http://127.0.0.1:%1/getip").arg(closedPort)), QString()), QString());
    QCOMPARE(request.result().failure, ostrel::Failure::CouldNotConnect);
    QVERIFY(!request.isWaiting());
}

void WebRequestTest::longAnswerIsCutAndAborted()
{
    // 300 kB on one line, and the connection held open: only the cap can end
    // this wait before its limit.
    LocalHttpServer server({answer({{0, LocalHttpServer::head() + QByteArray(300000, 'x')}}, false)});
    WebRequest request;
    constexpr auto limit = 20s;
    request.setWaitLimit(limit);
    QElapsedTimer clock;
    clock.start();
    const QString text = request.PostInfo(endpoint(server), QString());

    QVERIFY(clock.elapsed() < std::chrono::milliseconds(limit).count());
    QCOMPARE(text, QString(qsizetype(ostrel::AnswerCap), QLatin1Char('x')));
    QCOMPARE(request.result().failure, ostrel::Failure::None);
    QVERIFY(!request.isWaiting());
}

void WebRequestTest::secondRequestDuringWaitEndsTheFirstWait()
{
    // The first connection never answers; the second answers at once.
    LocalHttpServer server({silent, answer({{0, LocalHttpServer::head() + "5.6.7.8"}})});
    WebRequest request;
    constexpr auto limit = 20s;
    request.setWaitLimit(limit);

    QString inner;
    QTimer::singleShot(200, &request, [&] { inner = request.PostInfo(endpoint(server), QString()); });
    QElapsedTimer clock;
    clock.start();
    const QString outer = request.PostInfo(endpoint(server), QString());

    QCOMPARE(inner, QStringLiteral("5.6.7.8"));
    // The first wait ended because its request was replaced, not at its limit,
    // and it hands back the answer that is now current.
    QCOMPARE(outer, QStringLiteral("5.6.7.8"));
    QVERIFY(clock.elapsed() < std::chrono::milliseconds(limit).count());
    QVERIFY(!request.isWaiting());
    QTRY_VERIFY(server.requests().size() == 2 && server.requests()[0].closedByClient);
}

void WebRequestTest::abortDuringWaitEndsTheWait()
{
    LocalHttpServer server({silent});
    WebRequest request;
    constexpr auto limit = 20s;
    request.setWaitLimit(limit);

    bool waitingWhenAborted = false;
    QTimer::singleShot(200, &request, [&] {
        waitingWhenAborted = request.isWaiting();
        request.abort();
    });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(request.PostInfo(endpoint(server), QString()), QString());

    QVERIFY(waitingWhenAborted);
    QVERIFY(!request.isWaiting());
    QVERIFY(clock.elapsed() < std::chrono::milliseconds(limit).count());
    QTRY_VERIFY(server.requests().size() == 1 && server.requests()[0].closedByClient);
}

QTEST_GUILESS_MAIN(WebRequestTest)
#include "web_request_test.moc"
