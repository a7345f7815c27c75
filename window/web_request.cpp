#include "web_request.h"

#include "app_identity.h"
#include "utf8_chunk_decoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <thread>

namespace ostrel {

QString UserAgentText()
{
    return QStringLiteral("ZE/1.11 (WinHttp 5.1; Windows; zh-CN) ") + ApplicationTitle + QLatin1Char('/')
        + QString::number(VersionNumber);
}

WebRequest::WebRequest(QObject *parent) : QObject(parent)
{
    // The site is plain HTTP and may send the browser elsewhere; follow it as
    // a browser would, but never from https down to http.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WebRequest::~WebRequest()
{
    dropReply();
}

QString WebRequest::PostInfo(const QUrl &url, const QString &body)
{
    ResponseDone = false;
    ResponseText.clear();

    // Headers go out in the order they are set.
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", UserAgentText().toUtf8());
    if (body.isEmpty()) {
        request.setRawHeader("Connection", "Close");
        open(manager.get(request));
    } else {
        const QByteArray bytes = body.toUtf8();
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        // The length of what is sent, in bytes: a character count would cut
        // off or stall any body with a character outside ASCII.
        request.setRawHeader("Content-Length", QByteArray::number(bytes.size()));
        request.setRawHeader("Connection", "Close");
        open(manager.post(request, bytes));
    }

    GetData(waitLimit);
    return ResponseText;
}

void WebRequest::open(QNetworkReply *newReply)
{
    dropReply();
    ++requestNumber;
    decoder = QStringDecoder(QStringDecoder::Utf8);
    reply = newReply;
    connect(newReply, &QNetworkReply::metaDataChanged, this, &WebRequest::onResponseStarted);
    connect(newReply, &QNetworkReply::readyRead, this, &WebRequest::onDataAvailable);
    connect(newReply, &QNetworkReply::finished, this, &WebRequest::onResponseFinished);
}

void WebRequest::dropReply()
{
    if (!reply)
        return;
    // Disconnect first: abort() emits finished at once, which must not end
    // the wait of a request that replaces this one.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    reply = nullptr;
}

void WebRequest::abort()
{
    dropReply();
    ++requestNumber;
}

bool WebRequest::GetData(std::chrono::milliseconds limit)
{
    ++waitDepth;
    const std::uint64_t waitedFor = requestNumber;
    bool result = true;
    DataArrived = false;

    // A monotonic clock: a change of the wall clock must neither cut the wait
    // short nor make it endless.
    QElapsedTimer silence;
    silence.start();
    for (;;) {
        if (std::chrono::milliseconds(silence.elapsed()) >= limit) {
            abort();
            result = false;
            break;
        }
        // The reply's events arrive here, and the user's clicks run here,
        // possibly starting another request or closing the window.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (requestNumber != waitedFor) {
            result = false;
            break;
        }
        if (DataArrived) {
            DataArrived = false;
            silence.restart();
        }
        if (ResponseDone)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    --waitDepth;
    return result;
}

void WebRequest::onResponseStarted()
{
    // Also after a redirect: only the final answer counts.
    ResponseText.clear();
    decoder.resetState();
}

void WebRequest::onDataAvailable()
{
    ResponseText += DecodeUtf8Chunk(decoder, reply->readAll());
    DataArrived = true;
}

void WebRequest::onResponseFinished()
{
    ResponseDone = true;
}

}  // namespace ostrel
