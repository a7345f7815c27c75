// An HTTP server on 127.0.0.1 that the tests script: for each connection, the
// parts of its answer with the pause before each, and whether it closes or
// resets the connection after the last part. It records every request it receives.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

struct AnswerPart {
    int delayMs;
    QByteArray bytes;
};

struct AnswerScript {
    QList<AnswerPart> parts;
    bool closeAtEnd = true;
    // The connection ends with a reset (RST) instead of a close.
    bool resetAtEnd = false;
};

struct ReceivedRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;  // in the order received
    QByteArray body;
    bool closedByClient = false;
};

class LocalHttpServer : public QObject {
    Q_OBJECT

public:
    // Request n, counted in the order requests arrive whole, is answered with
    // scripts[n]; later ones with the last script. Connections the client
    // opens without sending a request are not counted.
    explicit LocalHttpServer(QList<AnswerScript> scripts);

    quint16 port() const { return server.serverPort(); }
    QString hostAndPort() const;

    const QList<ReceivedRequest> &requests() const { return received; }

    // Status line and headers of an answer whose end is the closing of the
    // connection, or that promises `length` bytes.
    static QByteArray head(int status = 200, qint64 length = -1);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void play(QTcpSocket *socket, int index, int part);

    QList<AnswerScript> scripts;
    QList<ReceivedRequest> received;
    // Last, so that it and its connections go before the records they write to.
    QTcpServer server;
};
