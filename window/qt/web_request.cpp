#include "web_request.h"

#include "qt_text.h"
#include "site_settings.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace ostrel {
namespace {

// The length the answer's head promised, in the bytes readyRead hands over:
// unknown when Qt decompresses the body, which it does for any encoding.
std::optional<std::uint64_t> promisedLength(const QNetworkReply &reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || reply.hasRawHeader("Content-Encoding"))
        return std::nullopt;
    return length.toULongLong();
}

// Errors of the connection or of the protocol, as against an error status:
// Qt numbers those of the network below 100 and calls a broken answer a
// protocol failure.
bool brokeOff(QNetworkReply::NetworkError error)
{
    return (error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError) ||
           error == QNetworkReply::ProtocolFailure;
}

// Why a request got no answer: the connection was made for all but the
// errors of reaching the site.
Failure unansweredFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProtocolFailure:
        return Failure::NotHttp;
    // Qt reports bytes that are no HTTP at all this way too.
    case QNetworkReply::RemoteHostClosedError:
        return Failure::ClosedWithoutAnswer;
    case QNetworkReply::TooManyRedirectsError:
        return Failure::TooManyRedirects;
    default:
        return Failure::CouldNotConnect;
    }
}

}  // namespace

WebRequest::WebRequest(QObject *parent)
    : QObject(parent),
      exchange({[] { QCoreApplication::processEvents(QEventLoop::AllEvents); }, [this] { dropReply(); }})
{
    // The site is plain HTTP and may send the browser elsewhere; follow it as
    // a browser would, but never from https down to http.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WebRequest::~WebRequest()
{
    dropReply();
}

void WebRequest::Get(const std::u16string &url)
{
    PostInfo(QUrl(toQString(url)), QString());
}

QString WebRequest::PostInfo(const QUrl &url, const QString &body)
{
    dropReply();
    const std::uint64_t request = exchange.Begin();

    // Headers go out in the order they are set.
    QNetworkRequest headers(url);
    headers.setRawHeader("User-Agent", toQString(UserAgentText()).toUtf8());
    if (body.isEmpty()) {
        headers.setRawHeader("Connection", "Close");
        open(manager.get(headers), request);
    } else {
        const QByteArray bytes = body.toUtf8();
        headers.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        // The length of what is sent, in bytes: a character count would cut
        // off or stall any body with a character outside ASCII.
        headers.setRawHeader("Content-Length", QByteArray::number(bytes.size()));
        headers.setRawHeader("Connection", "Close");
        open(manager.post(headers, bytes), request);
    }

    exchange.GetData(waitLimit);
    return toQString(exchange.ResponseText());
}

void WebRequest::open(QNetworkReply *newReply, std::uint64_t request)
{
    reply = newReply;
    connect(newReply, &QNetworkReply::metaDataChanged, this, [this, newReply, request] {
        const QVariant status = newReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        exchange.ResponseStarted(request, status.isValid() ? status.toInt() : 0, promisedLength(*newReply));
    });
    connect(newReply, &QNetworkReply::readyRead, this, [this, newReply, request] {
        const QByteArray chunk = newReply->readAll();
        exchange.DataAvailable(request, std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
    });
    connect(newReply, &QNetworkReply::finished, this, [this, newReply, request] {
        // An answer with an error status still came from the server; only a
        // request that got no answer at all failed to connect, and one whose
        // connection failed after the answer began was cut short.
        // A redirect loop answers each time: it is told apart by its error.
        const bool answered = newReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
                              newReply->error() != QNetworkReply::TooManyRedirectsError;
        if (!answered && newReply->error() != QNetworkReply::NoError)
            exchange.Failed(request, unansweredFailure(newReply->error()));
        else if (answered && brokeOff(newReply->error()))
            exchange.Failed(request, Failure::CutShort);
        else
            exchange.ResponseFinished(request);
    });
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

}  // namespace ostrel
