// The window against the real tarnwell-site, which tests/site/with_site.py
// starts on 127.0.0.1 and names in SITE_HOST: Ostrel.ini beside the test
// program names that host, the window reads it as Ostrel does, and
// 本机外网IP shows the address the site answers, located in the shipped
// QQWry.dat (QQWRY_DAT), which lies beside the program too.
#include "fm_ip.h"
#include "site_settings_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

class SiteWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void publicAddressComesFromTheSite();

private:
    QString host;
};

namespace {

QString besideProgram(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

}  // namespace

void SiteWindowTest::initTestCase()
{
    host = qEnvironmentVariable("SITE_HOST");
    QVERIFY2(!host.isEmpty(), "run by tests/site/with_site.py, which sets SITE_HOST");
    cleanupTestCase();
    QVERIFY(QFile::copy(qEnvironmentVariable("QQWRY_DAT"), besideProgram("QQWry.dat")));
    QFile ini(ostrel::SettingsFilePath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Site]\r\nHost=" + host.toUtf8() + "\r\n");
}

void SiteWindowTest::cleanupTestCase()
{
    QFile::remove(besideProgram("QQWry.dat"));
    QFile::remove(ostrel::SettingsFilePath());
}

void SiteWindowTest::publicAddressComesFromTheSite()
{
    ostrel::fmIP window(ostrel::ReadSiteHost(ostrel::SettingsFilePath()));
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("IP地址查询工具 (%1)").arg(host));
    window.controls().cmLocalIP->click();
    QCOMPARE(
        window.controls().txOut->toPlainText(),
        QStringLiteral("        本机当前IP\n---------------------------\n IP ： 127.0.0.1\n地址:  本机地址  CZ88.NET"));
}

QTEST_MAIN(SiteWindowTest)
#include "site_window_test.moc"
