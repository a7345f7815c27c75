// The window with the engine built in: the version report over databases
// written beside the test program, the query, and the public-address query
// against a server on 127.0.0.1, also when the window closes or a second
// query starts while the first waits.
#include "dbf_writer.h"
#include "fm_ip.h"
#include "ipdb_writer.h"
#include "local_http_server.h"
#include "qqwry_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

const QStringList databaseFiles{"QQWry.dat", "QQWry.db", "Sixlode.db", "MyIP.dbf"};

std::vector<uint8_t> databaseImage(const QString &name)
{
    if (name == "QQWry.dat")
        return fixtures::makeQQWry({{0, "IANA", "reserved"}, {0xFFFFFF00, "QQWry", "dat edition"}});
    if (name == "QQWry.db")
        return fixtures::makeIpdb({{0, "IANA", "保留地址"}, {0xFFFFFF00, "纯真网络", "db版"}});
    if (name == "Sixlode.db")
        return fixtures::makeIpdb(
            {{0, "IPv6", "start"}, {0x20010DB800000000, "文档", "地址"}, {0xFFFFFFFFFFFF0000, "Kv", "v6版"}}, 8);
    return fixtures::makeDbf(fixtures::kMyIpFields,
                             {{{"255.255.255.255", "255.255.255.255", "", "", "MyIP", "v4"}},
                              {{"", "", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "MyIP", "v6"}}});
}

// The engine reads its databases from the directory of the running program.
QString besideProgram(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void writeDatabases(const QStringList &names)
{
    for (const QString &name : names) {
        const std::vector<uint8_t> image = databaseImage(name);
        QFile file(besideProgram(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(reinterpret_cast<const char *>(image.data()), static_cast<qint64>(image.size())),
                 static_cast<qint64>(image.size()));
    }
}

QString publicAddressShown(const QString &ip, const QString &location)
{
    return QStringLiteral("        本机当前IP\n---------------------------\n IP ： ") + ip + QStringLiteral("\n地址:  ")
        + location;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void report_data();
    void report();
    void reportReloadsOnEveryPress();
    void query_data();
    void query();
    void emptyInputAsksForAnAddress();
    void publicAddress();
    void closingWhileWaitingEndsTheWait();
    void secondQueryWhileWaiting();
    void exitWhileWaitingEndsTheWait();
};

void WindowTest::cleanup()
{
    for (const QString &name : databaseFiles)
        QFile::remove(besideProgram(name));
}

void WindowTest::report_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no database") << QStringList{}
                                 << QStringLiteral("打开IP数据库错误!\n请把本程序和IP数据库放置在同一个目录下。");
    QTest::newRow("QQWry.dat alone") << QStringList{"QQWry.dat"}
                                     << QStringLiteral("  纯真IPv4数据库记录数: 2\n"
                                                       "        qqwry.dat 版本: QQWry dat edition\n");
    // With QQWry.db loaded it answers the version address of QQWry.dat too.
    QTest::newRow("all five") << databaseFiles
                              << QStringLiteral("  纯真IPv4数据库记录数: 2\n"
                                                "        qqwry.dat 版本: 纯真网络 db版\n"
                                                "  纯真IPv4数据库记录数: 2\n"
                                                "         qqwry.db 版本: 纯真网络 db版\n"
                                                "   Kv IPv6数据库记录数: 3\n"
                                                "       sixlode.db 版本: Kv v6版\n"
                                                "自定义IPv4数据库记录数: 1\n"
                                                "         myip.dbf 版本: MyIP v4\n"
                                                "自定义IPv6数据库记录数: 1\n"
                                                "         myip.dbf 版本: MyIP v6\n");
}

void WindowTest::report()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    writeDatabases(files);
    ostrel::fmIP window(QStringLiteral("127.0.0.1"));
    QCOMPARE(window.controls().txOut->toPlainText(), expected);
}

void WindowTest::reportReloadsOnEveryPress()
{
    writeDatabases({"QQWry.dat", "QQWry.db"});
    ostrel::fmIP window(QStringLiteral("127.0.0.1"));
    QVERIFY(window.controls().txOut->toPlainText().contains("qqwry.db 版本"));

    QVERIFY(QFile::remove(besideProgram("QQWry.db")));
    window.controls().cmVersion->click();
    QCOMPARE(window.controls().txOut->toPlainText(),
             QStringLiteral("  纯真IPv4数据库记录数: 2\n        qqwry.dat 版本: QQWry dat edition\n"));
}

void WindowTest::query_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("expected");

    const QStringList some{"QQWry.dat", "QQWry.db", "Sixlode.db"};
    QTest::newRow("IPv4, button") << some << "1.2.3.4" << false << QStringLiteral(" IP : 1.2.3.4\n地址: IANA 保留地址");
    QTest::newRow("IPv4, Enter") << some << "1.2.3.4" << true << QStringLiteral(" IP : 1.2.3.4\n地址: IANA 保留地址");
    QTest::newRow("one blank is looked up") << some << " " << true << QStringLiteral(" IP :  \n地址: IANA 保留地址");
    QTest::newRow("IPv6 as typed") << some << "2001:db8::1" << false
                                   << QStringLiteral(" IP : 2001:db8::1\n地址: 文档 地址");
    // This program has no fixed texts: a family without a database answers with two empty texts.
    QTest::newRow("no database") << QStringList{} << "8.8.8.8" << false << QStringLiteral(" IP : 8.8.8.8\n地址:  ");
}

void WindowTest::query()
{
    QFETCH(QStringList, files);
    QFETCH(QString, input);
    QFETCH(bool, byEnter);
    QFETCH(QString, expected);

    writeDatabases(files);
    ostrel::fmIP window(QStringLiteral("127.0.0.1"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const ostrel::FmIpControls &c = window.controls();
    QCOMPARE(QApplication::focusWidget(), c.txIP);
    QTest::keyClicks(c.txIP, input);
    if (byEnter)
        QTest::keyClick(c.txIP, Qt::Key_Return);
    else
        QTest::mouseClick(c.cmSearch, Qt::LeftButton);
    QCOMPARE(c.txOut->toPlainText(), expected);
}

void WindowTest::emptyInputAsksForAnAddress()
{
    writeDatabases({"QQWry.dat"});
    ostrel::fmIP window(QStringLiteral("127.0.0.1"));
    window.show();
    const QString report = window.controls().txOut->toPlainText();

    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        box->accept();
    });
    window.controls().cmSearch->click();

    QCOMPARE(text, QStringLiteral("请输入IP数据!"));
    QCOMPARE(title, QStringLiteral("Vellamo"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(window.controls().txOut->toPlainText(), report);
}

void WindowTest::publicAddress()
{
    writeDatabases({"QQWry.db"});
    LocalHttpServer server({{{{0, LocalHttpServer::head() + "\xEF\xBB\xBF" "1.2.3.4"}}}});
    ostrel::fmIP window(server.hostAndPort(), 5s);
    window.show();
    window.controls().cmLocalIP->click();

    QCOMPARE(window.controls().txOut->toPlainText(), publicAddressShown("1.2.3.4", "IANA 保留地址"));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests()[0].path, QByteArray("/getip"));
}

void WindowTest::closingWhileWaitingEndsTheWait()
{
    writeDatabases({"QQWry.db"});
    LocalHttpServer server({{{}, false}});
    constexpr auto limit = 20s;
    ostrel::fmIP window(server.hostAndPort(), limit);
    window.show();

    QTimer::singleShot(200, &window, [&] { window.close(); });
    QElapsedTimer clock;
    clock.start();
    window.controls().cmLocalIP->click();

    QVERIFY(clock.elapsed() < std::chrono::milliseconds(limit).count());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.controls().txOut->toPlainText(), publicAddressShown("", "IANA 保留地址"));
    QTRY_VERIFY(server.requests().size() == 1 && server.requests()[0].closedByClient);
    // Once closed, the window has no request object left to start another query with.
    window.controls().cmLocalIP->click();
    QCOMPARE(server.requests().size(), 1);
}

void WindowTest::secondQueryWhileWaiting()
{
    writeDatabases({"QQWry.db"});
    LocalHttpServer server({{{}, false}, {{{0, LocalHttpServer::head() + "5.6.7.8"}}}});
    constexpr auto limit = 20s;
    ostrel::fmIP window(server.hostAndPort(), limit);
    window.show();

    QTimer::singleShot(200, &window, [&] { window.controls().cmLocalIP->click(); });
    QElapsedTimer clock;
    clock.start();
    window.controls().cmLocalIP->click();

    QVERIFY(clock.elapsed() < std::chrono::milliseconds(limit).count());
    QCOMPARE(window.controls().txOut->toPlainText(), publicAddressShown("5.6.7.8", "IANA 保留地址"));
    QVERIFY(!QGuiApplication::overrideCursor());
    QTRY_VERIFY(server.requests().size() == 2 && server.requests()[0].closedByClient);
}

void WindowTest::exitWhileWaitingEndsTheWait()
{
    LocalHttpServer server({{{}, false}});
    constexpr auto limit = 20s;
    ostrel::fmIP window(server.hostAndPort(), limit);
    window.show();

    QTimer::singleShot(200, &window, [&] { window.controls().cmExit->click(); });
    QElapsedTimer clock;
    clock.start();
    window.controls().cmLocalIP->click();
    QVERIFY(clock.elapsed() < std::chrono::milliseconds(limit).count());
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
