// The window with the engine built in: the version report over databases
// written beside the test program, the query, and the public-address query
// against a server on 127.0.0.1, also when the window closes or a second
// query starts while the first waits.
#include "chinese_translations.h"
#include "fixed_texts.h"
#include "fm_ip.h"
#include "link_label.h"
#include "local_http_server.h"
#include "qt_text.h"
#include "site_settings.h"
#include "window_databases.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(AnswerScript)

namespace {

const QStringList databaseFiles{"QQWry.dat", "QQWry.db", "Sixlode.db", "MyIP.dbf"};

// The engine reads its databases from the directory of the running program.
QString besideProgram(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void writeDatabases(const QStringList &names)
{
    for (const QString &name : names) {
        const std::vector<uint8_t> image = fixtures::windowDatabaseImage(name.toStdString());
        QFile file(besideProgram(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(reinterpret_cast<const char *>(image.data()), static_cast<qint64>(image.size())),
                 static_cast<qint64>(image.size()));
    }
}

ostrel::SiteHost site(const QString &host)
{
    return {ostrel::toU16(host), {}};
}

const QString publicAddressTop = QStringLiteral("        本机当前IP\n---------------------------\n");

QString publicAddressShown(const QString &ip, const QString &location)
{
    return publicAddressTop + QStringLiteral(" IP ： ") + ip + QStringLiteral("\n地址:  ") + location;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { cleanup(); }
    void cleanup();
    void report_data();
    void report();
    void reportReloadsOnEveryPress();
    void query_data();
    void query();
    void emptyInputAsksForAnAddress();
    void refusedSettingIsNamed();
    void publicAddress_data();
    void publicAddress();
    void publicAddressFailures_data();
    void publicAddressFailures();
    void unsetSiteAsksForOne();
    void refusedConnectionSaysSo();
    void damagedDatabaseIsNamed();
    void linkSaysWhereItLeads();
    void failedOpenerSaysSo();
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
                                     << QStringLiteral(
                                            "  纯真IPv4数据库记录数: 2\n"
                                            "        qqwry.dat 版本: QQWry dat edition\n");
    // With QQWry.db loaded it answers the version address of QQWry.dat too.
    QTest::newRow("all five") << databaseFiles
                              << QStringLiteral(
                                     "  纯真IPv4数据库记录数: 2\n"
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
    ostrel::fmIP window(site(QStringLiteral("127.0.0.1")));
    QCOMPARE(window.controls().txOut->toPlainText(), expected);
}

void WindowTest::reportReloadsOnEveryPress()
{
    writeDatabases({"QQWry.dat", "QQWry.db"});
    ostrel::fmIP window(site(QStringLiteral("127.0.0.1")));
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
    // What the console tool calls no address is not looked up.
    const QString invalid = QStringLiteral(" IP : 非法IP地址");
    for (const char *junk : {"abc", "北京", "-1", " ", "1::2::3", "3232235777", "::中国", "::x", "2001:db8:::1",
                             "2001:db8::g", "1.2.3.4 5.6.7.8", "8.8.8.8\n1.1.1.1", "[1.2.3.4]", "[2001:db8::1"})
        QTest::newRow(qPrintable(QStringLiteral("no address: '%1'").arg(QString::fromUtf8(junk))))
            << some << QString::fromUtf8(junk) << true << invalid;
    // Read as a person types it, shown as typed: blanks around it, a Chinese
    // input method's full-width characters, brackets from a URL.
    const QString ipv4Answer = QStringLiteral("\n地址: IANA 保留地址");
    for (const char *typed : {" 1.2.3.4 ", "\t1.2.3.4", "\u30001.2.3.4\u3000", "１．２．３．４", "1。2。3。4"})
        QTest::newRow(qPrintable(QStringLiteral("typed: '%1'").arg(QString::fromUtf8(typed))))
            << some << QString::fromUtf8(typed) << true
            << QStringLiteral(" IP : ") + QString::fromUtf8(typed) + ipv4Answer;
    for (const char *typed : {"[2001:db8::1]", "２００１：ｄｂ８：：１", " 2001:DB8::1 "})
        QTest::newRow(qPrintable(QStringLiteral("typed: '%1'").arg(QString::fromUtf8(typed))))
            << some << QString::fromUtf8(typed) << true
            << QStringLiteral(" IP : ") + QString::fromUtf8(typed) + QStringLiteral("\n地址: 文档 地址");
    QTest::newRow("typed: full-width IPv4 inside IPv6") << some << QStringLiteral("::ｆｆｆｆ:1.2.3.4") << true
                                                        << QStringLiteral(" IP : ::ｆｆｆｆ:1.2.3.4") + ipv4Answer;
    QTest::newRow("IPv6 as typed") << some << "2001:db8::1" << false
                                   << QStringLiteral(" IP : 2001:db8::1\n地址: 文档 地址");
    // A family without a database answers as the library and the console tool do.
    QTest::newRow("no database") << QStringList{} << "8.8.8.8" << false
                                 << QStringLiteral(" IP : 8.8.8.8\n地址: 未知数据 ");
    QTest::newRow("no IPv6 database") << QStringList{"QQWry.dat"} << "2001:db8::1" << false
                                      << QStringLiteral(" IP : 2001:db8::1\n地址: 未知数据 ");
    // An IPv6 address that carries an IPv4 one is the IPv4 databases' to answer.
    QTest::newRow("IPv4 inside IPv6") << some << "::ffff:1.2.3.4" << false
                                      << QStringLiteral(" IP : ::ffff:1.2.3.4\n地址: IANA 保留地址");
    QTest::newRow("no IPv4 database for IPv4 inside IPv6") << QStringList{"Sixlode.db"} << "64:ff9b::1.2.3.4" << true
                                                           << QStringLiteral(" IP : 64:ff9b::1.2.3.4\n地址: 未知数据 ");
}

void WindowTest::query()
{
    QFETCH(QStringList, files);
    QFETCH(QString, input);
    QFETCH(bool, byEnter);
    QFETCH(QString, expected);

    writeDatabases(files);
    ostrel::fmIP window(site(QStringLiteral("127.0.0.1")));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const ostrel::FmIpControls &c = window.controls();
    QCOMPARE(QApplication::focusWidget(), c.txIP);
    c.txIP->insert(input);
    if (byEnter)
        QTest::keyClick(c.txIP, Qt::Key_Return);
    else
        QTest::mouseClick(c.cmSearch, Qt::LeftButton);
    QCOMPARE(c.txOut->toPlainText(), expected);
    // The address stays selected with the focus, so the next one replaces it.
    QCOMPARE(QApplication::focusWidget(), c.txIP);
    QCOMPARE(c.txIP->selectedText(), input);
}

void WindowTest::emptyInputAsksForAnAddress()
{
    writeDatabases({"QQWry.dat"});
    ostrel::fmIP window(site(QStringLiteral("127.0.0.1")));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString report = window.controls().txOut->toPlainText();

    QString text, title, button;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        button = box->button(QMessageBox::Ok)->text();
        box->accept();
    });
    window.controls().cmSearch->click();

    QCOMPARE(text, QStringLiteral("请输入IP数据!"));
    QCOMPARE(title, QStringLiteral("Vellamo"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Qt's own texts in Chinese, as the rest of the window.
    QCOMPARE(button, QStringLiteral("确定"));
    std::unique_ptr<QMenu> menu(window.controls().txIP->createStandardContextMenu());
    QStringList actions;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            actions << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(actions.first(), QStringLiteral("撤消(U)"));
    QCOMPARE(window.controls().txOut->toPlainText(), report);
    // Typing goes on where the message asked for the address: the window's
    // focus is there (the offscreen platform gives no window back its
    // activation when a box closes).
    QCOMPARE(window.focusWidget(), window.controls().txIP);
}

void WindowTest::refusedSettingIsNamed()
{
    writeDatabases({"QQWry.dat"});
    ostrel::fmIP window(ostrel::SiteHostFromSetting(u"lookup.example.org:99999"));
    const QString note =
        QStringLiteral("Ostrel.ini 中 [Site] 的 Host 设置无效: lookup.example.org:99999, 已改用 ip.vellamo.example");
    const QString report = QStringLiteral("  纯真IPv4数据库记录数: 2\n        qqwry.dat 版本: QQWry dat edition\n");
    QCOMPARE(window.controls().txOut->toPlainText(), report + note);
    QCOMPARE(window.windowTitle(), QStringLiteral("IP地址查询工具 (ip.vellamo.example)"));
    window.controls().cmVersion->click();
    QCOMPARE(window.controls().txOut->toPlainText(), report + note);
}

void WindowTest::publicAddress_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("location");

    QTest::newRow("IPv4 with a mark") << QByteArray(
                                             "\xEF\xBB\xBF"
                                             "1.2.3.4")
                                      << "1.2.3.4"
                                      << "IANA 保留地址";
    // A site reached over IPv6 answers with the IPv6 address, located through Sixlode.db.
    QTest::newRow("IPv6") << QByteArray("2001:db8::1\r\n") << "2001:db8::1"
                          << "文档 地址";
}

void WindowTest::publicAddress()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, ip);
    QFETCH(QString, location);

    writeDatabases({"QQWry.db", "Sixlode.db"});
    LocalHttpServer server({{{{0, LocalHttpServer::head() + body}}}});
    ostrel::fmIP window(site(server.hostAndPort()), 5s);
    window.show();
    window.controls().cmLocalIP->click();

    QCOMPARE(window.controls().txOut->toPlainText(), publicAddressShown(ip, location));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests()[0].path, QByteArray("/getip"));
}

void WindowTest::publicAddressFailures_data()
{
    QTest::addColumn<AnswerScript>("script");
    QTest::addColumn<QString>("reason");
    // The wait's limit: short where the silence itself is tried, long enough
    // elsewhere that a busy machine cannot turn an answer into silence.
    QTest::addColumn<int>("limitMs");

    QTest::newRow("error status") << AnswerScript{{{0, LocalHttpServer::head(500) + "1.2.3.4"}}}
                                  << QStringLiteral("服务器回答了错误状态 500") << 10000;
    QTest::newRow("empty body") << AnswerScript{{{0, LocalHttpServer::head()}}} << QStringLiteral("回答是空的")
                                << 10000;
    QTest::newRow("HTML page") << AnswerScript{{{0, LocalHttpServer::head() + "<html>busy</html>"}}}
                               << QStringLiteral("回答不是IP地址: <html>busy</html>") << 10000;
    QTest::newRow("silence") << AnswerScript{{}, false} << QStringLiteral("没有回答, 已等待 500 毫秒") << 500;
    // What the engine's loose reading would have taken for 4.0.0.0.
    QTest::newRow("not-found page") << AnswerScript{{{0, LocalHttpServer::head() + "404 page not found."}}}
                                    << QStringLiteral("回答不是IP地址: 404 page not found.") << 10000;
    QTest::newRow("fewer bytes than promised")
        << AnswerScript{{{0, LocalHttpServer::head(200, 12) + "203.0.11"}, {100, ""}}} << QStringLiteral("回答不完整")
        << 10000;
    QTest::newRow("reset in the middle") << AnswerScript{{{0, LocalHttpServer::head(200, 12) + "203.0.11"}, {100, ""}},
                                                         true,
                                                         true}
                                         << QStringLiteral("回答不完整") << 10000;
    // Each misbehaving server named for what it did.
    QTest::newRow("closed without a byte") << AnswerScript{{{0, ""}}} << QStringLiteral("连接被关闭") << 10000;
    QTest::newRow("redirect loop") << AnswerScript{{{0,
                                                     "HTTP/1.1 302 Found\r\nLocation: /getip\r\n"
                                                     "Content-Length: 0\r\nConnection: close\r\n\r\n"}}}
                                   << QStringLiteral("重定向过多") << 10000;
    QTest::newRow("one long line") << AnswerScript{{{0, LocalHttpServer::head() + QByteArray(300000, '1')}}}
                                   << QStringLiteral("回答不是IP地址: ") + QString(64, QLatin1Char('1')) + "…" << 10000;
}

void WindowTest::publicAddressFailures()
{
    QFETCH(AnswerScript, script);
    QFETCH(QString, reason);
    QFETCH(int, limitMs);

    writeDatabases({"QQWry.db"});
    LocalHttpServer server({script});
    ostrel::fmIP window(site(server.hostAndPort()), std::chrono::milliseconds(limitMs));
    window.show();
    window.controls().cmLocalIP->click();
    // No location line: a failure is not a located address.
    QCOMPARE(window.controls().txOut->toPlainText(), publicAddressTop + reason);
}

void WindowTest::unsetSiteAsksForOne()
{
    writeDatabases({"QQWry.db"});
    ostrel::fmIP window(ostrel::SiteHostFromSetting(u""));
    window.show();
    window.controls().cmLocalIP->click();
    QCOMPARE(window.controls().txOut->toPlainText(),
             publicAddressTop + QStringLiteral("未设置查询站点: 请在 Ostrel.ini 的 [Site] 中填写 Host"));
}

void WindowTest::refusedConnectionSaysSo()
{
    writeDatabases({"QQWry.db"});
    quint16 closedPort;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    ostrel::fmIP window(site(host), 5s);
    window.show();
    window.controls().cmLocalIP->click();
    QCOMPARE(window.controls().txOut->toPlainText(), publicAddressTop + QStringLiteral("无法连接到 ") + host);
}

void WindowTest::damagedDatabaseIsNamed()
{
    QFile file(besideProgram("QQWry.db"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(200, 'x'));
    file.close();
    ostrel::fmIP window(site(QStringLiteral("127.0.0.1")));
    QCOMPARE(window.controls().txOut->toPlainText(),
             QStringLiteral("打开IP数据库错误!\n无法读取 QQWry.db: 不是IPDB格式的文件\n"));
}

void WindowTest::linkSaysWhereItLeads()
{
    ostrel::fmIP window(site(QStringLiteral("lookup.example.org:8080")));
    QCOMPARE(window.controls().lbCopyright->toolTip(), QStringLiteral("http://lookup.example.org:8080/ip/"));
    QVERIFY(window.controls().lbCopyright->font().underline());
    QVERIFY(window.controls().lbCopyright->text().endsWith(QStringLiteral("lookup.example.org:8080")));

    // A long host stays whole on the line, the fixed text before it giving
    // way, and is whole in the tooltip.
    const QString longHost = QStringLiteral("a-very-long-host-name.of-a-lookup-site.example.org:8080");
    ostrel::fmIP longWindow(site(longHost));
    const QLabel *link = longWindow.controls().lbCopyright;
    QVERIFY(link->text().endsWith(QChar(0x2026) + QStringLiteral(" ") + longHost));
    QVERIFY(link->text().startsWith(ostrel::toQString(ostrel::text::Copyright).left(6)));
    QVERIFY(QFontMetrics(link->font()).horizontalAdvance(link->text()) <= link->width());
    QCOMPARE(link->toolTip(), QStringLiteral("http://") + longHost + QStringLiteral("/ip/"));
}

void WindowTest::failedOpenerSaysSo()
{
    // A browser opener of our own at the front of the search path: one that
    // fails, as xdg-open does when it finds no way, and one that succeeds.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    for (const int status : {4, 0}) {
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
        opener.write("#!/bin/sh\nexit " + QByteArray::number(status) + "\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        ostrel::fmIP window(site(QStringLiteral("lookup.example.org")));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The message box runs its own loop: it is answered from a timer.
        QString said;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                said = box->text();
                box->accept();
            }
        });
        answer.start(20);
        QTest::mouseClick(window.controls().lbCopyright, Qt::LeftButton);
        QElapsedTimer waited;
        waited.start();
        while (said.isEmpty() && waited.elapsed() < (status == 0 ? 1500 : 10000))
            QTest::qWait(20);
        QCOMPARE(said,
                 status == 0 ? QString() : QStringLiteral("无法打开浏览器, 请手动访问: http://lookup.example.org/ip/"));
    }
    qputenv("PATH", path);
}

void WindowTest::closingWhileWaitingEndsTheWait()
{
    writeDatabases({"QQWry.db"});
    LocalHttpServer server({{{}, false}});
    constexpr auto limit = 20s;
    ostrel::fmIP window(site(server.hostAndPort()), limit);
    window.show();

    QTimer::singleShot(200, &window, [&] { window.close(); });
    QElapsedTimer clock;
    clock.start();
    window.controls().cmLocalIP->click();

    QVERIFY(clock.elapsed() < std::chrono::milliseconds(limit).count());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.controls().txOut->toPlainText(), publicAddressTop + QStringLiteral("查询已取消"));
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
    ostrel::fmIP window(site(server.hostAndPort()), limit);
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
    ostrel::fmIP window(site(server.hostAndPort()), limit);
    window.show();

    QTimer::singleShot(200, &window, [&] { window.controls().cmExit->click(); });
    QElapsedTimer clock;
    clock.start();
    window.controls().cmLocalIP->click();
    QVERIFY(clock.elapsed() < std::chrono::milliseconds(limit).count());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ostrel::InstallChineseTranslations(app);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "window_test.moc"
