// The window's one HTTP request object on Qt Network: sends a GET or POST and
// hands its events to the shared request state, whose wait keeps the window
// handling its events.
#pragma once

#include "address_request.h"
#include "exchange.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkReply;

namespace ostrel {

class WebRequest : public QObject, public AddressRequest {
    Q_OBJECT

public:
    explicit WebRequest(QObject *parent = nullptr);
    ~WebRequest() override;

    // Sends one request (a GET when body is empty, else a POST) and returns
    // whatever of the answer arrived: all of it, the part before the wait ran
    // out, or nothing. result() tells how it ended.
    QString PostInfo(const QUrl &url, const QString &body);
    void Get(const std::u16string &url) override;

    bool GetData(std::chrono::milliseconds limit) { return exchange.GetData(limit); }
    const Answer &result() const override { return exchange.Result(); }

    // Ends the current request and every wait for it at the wait's next turn.
    void abort() override { exchange.Abort(); }

    // True while a wait of this object runs somewhere on the stack; the
    // object must not be destroyed before it returns.
    bool isWaiting() const override { return exchange.IsWaiting(); }

    // The silence limit of PostInfo.
    void setWaitLimit(std::chrono::milliseconds limit) { waitLimit = limit; }
    std::chrono::milliseconds limit() const override { return waitLimit; }

private:
    void open(QNetworkReply *reply, std::uint64_t request);
    void dropReply();

    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply;
    Exchange exchange;
    std::chrono::milliseconds waitLimit{std::chrono::seconds(30)};
};

}  // namespace ostrel
