// The window's one HTTP request object: sends a GET or POST and waits for the
// answer while the window keeps handling its events.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QUrl>

#include <chrono>
#include <cstdint>

class QNetworkReply;

namespace ostrel {

// The fixed prefix, the title, "/" and the version number.
QString UserAgentText();

class WebRequest : public QObject {
    Q_OBJECT

public:
    explicit WebRequest(QObject *parent = nullptr);
    ~WebRequest() override;

    // Sends one request (a GET when body is empty, else a POST) and returns
    // whatever of the answer arrived: all of it, the part before the wait ran
    // out, or nothing. A request that cannot be sent ends with nothing.
    QString PostInfo(const QUrl &url, const QString &body);

    // Pumps events until the answer is complete (true) or `limit` passes
    // without a chunk, when the request is aborted (false). The limit counts
    // silence, so an answer that keeps trickling in is waited for. A wait
    // whose request was replaced or aborted meanwhile also ends with false.
    bool GetData(std::chrono::milliseconds limit);

    // Ends the current request and every wait for it at the wait's next turn.
    void abort();

    // True while a wait of this object runs somewhere on the stack; the
    // object must not be destroyed before it returns.
    bool isWaiting() const { return waitDepth > 0; }

    // The silence limit of PostInfo.
    void setWaitLimit(std::chrono::milliseconds limit) { waitLimit = limit; }

private:
    void open(QNetworkReply *reply);
    void dropReply();
    void onResponseStarted();
    void onDataAvailable();
    void onResponseFinished();

    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply;
    QStringDecoder decoder;
    QString ResponseText;
    bool DataArrived = false;
    bool ResponseDone = false;
    // Changes whenever the current request is replaced or aborted, so that
    // waits for an older request notice they are over.
    std::uint64_t requestNumber = 0;
    int waitDepth = 0;
    std::chrono::milliseconds waitLimit{std::chrono::seconds(30)};
};

}  // namespace ostrel
