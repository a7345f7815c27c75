#include "local_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

LocalHttpServer::LocalHttpServer(QList<AnswerScript> scripts) : scripts(std::move(scripts))
{
    connect(&server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
    server.listen(QHostAddress::LocalHost);
}

QString LocalHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QByteArray LocalHttpServer::head(int status, qint64 length)
{
    const QByteArray promise = length < 0 ? QByteArray() : "Content-Length: " + QByteArray::number(length) + "\r\n";
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/plain\r\n" + promise +
           "Connection: close\r\n\r\n";
}

void LocalHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const int index = socket->property("request").toInt();
            if (index > 0 && !socket->property("serverClosed").toBool())
                received[index - 1].closedByClient = true;
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadyRead(QTcpSocket *socket)
{
    if (socket->property("request").toInt() > 0)
        return;
    const QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    ReceivedRequest request;
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        if (line.left(colon).compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = line.mid(colon + 1).trimmed().toLongLong();
    }
    if (buffer.size() - (headEnd + 4) < contentLength)
        return;
    const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    request.body = buffer.mid(headEnd + 4, contentLength);
    received.append(request);
    const int index = static_cast<int>(received.size());
    socket->setProperty("request", index);
    play(socket, index - 1, 0);
}

void LocalHttpServer::play(QTcpSocket *socket, int index, int part)
{
    const AnswerScript &script = scripts.value(index, scripts.last());
    if (part == script.parts.size()) {
        if (script.closeAtEnd) {
            socket->setProperty("serverClosed", true);
            if (script.resetAtEnd) {
                // Closing with a zero linger time sends a reset, not a FIN.
                const linger reset{1, 0};
                setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                socket->abort();
            } else {
                socket->disconnectFromHost();
            }
        }
        return;
    }
    const QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(script.parts[part].delayMs, this, [this, alive, index, part, script] {
        if (!alive || alive->state() != QAbstractSocket::ConnectedState)
            return;
        alive->write(script.parts[part].bytes);
        alive->flush();
        play(alive, index, part + 1);
    });
}
