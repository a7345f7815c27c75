// The texts the window shows, the decoding and judging of answers and the
// site setting: the shared core, without a display.
#include "public_address.h"
#include "qt_text.h"
#include "query_text.h"
#include "report_text.h"
#include "site_settings.h"
#include "site_settings_qt.h"
#include "tarnwell.h"
#include "text_util.h"
#include "utf8_chunk_decoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>

using CountMap = std::map<std::uint32_t, std::uint64_t>;
Q_DECLARE_METATYPE(CountMap)
Q_DECLARE_METATYPE(ostrel::Failure)

using ostrel::toQString;
using ostrel::toU16;

class TextTest : public QObject {
    Q_OBJECT

private slots:
    void versionReport_data();
    void versionReport();
    void queryText_data();
    void queryText();
    void publicAddressText_data();
    void publicAddressText();
    void pastedOnOneLine_data();
    void pastedOnOneLine();
    void decodeChunks_data();
    void decodeChunks();
    void siteHost_data();
    void siteHost();
    void refusedFiles();
    void linkLine();
    void settingNote();
    void publicAddressReport_data();
    void publicAddressReport();
};

namespace {

// The engine's catalogue, nothing loaded in this process, with the databases
// of `counts` marked loaded with their counts: the rows, their files and
// their edition addresses are the engine's own.
ostrel::Catalogue catalogueWith(const CountMap &counts)
{
    ostrel::Catalogue catalogue = tarnwell::CatalogueUtf16();
    for (auto &entry : catalogue) {
        const auto found = counts.find(entry.database);
        entry.loaded = found != counts.end();
        entry.recordCount = entry.loaded ? found->second : 0;
    }
    return catalogue;
}

// Stands in for the lookup: the edition address, written out.
std::u16string editionAddressText(const tarnwell::IpAddress &address)
{
    static const std::map<tarnwell::IpAddress, std::u16string> written = {
        {tarnwell::IpAddress::V4(0xFFFFFFFE), u"[255.255.255.254]"},
        {tarnwell::IpAddress::V4(0xFFFFFFFF), u"[255.255.255.255]"},
        {tarnwell::IpAddress::V6(0xFFFFFFFFFFFFFFFE, 0), u"[FFFF:FFFF:FFFF:FFFE::]"},
        {tarnwell::IpAddress::V6(0xFFFFFFFFFFFFFFFF, 0), u"[FFFF:FFFF:FFFF:FFFF::]"},
    };
    const auto found = written.find(address);
    return found == written.end() ? u"[another address]" : found->second;
}

}  // namespace

void TextTest::versionReport_data()
{
    QTest::addColumn<CountMap>("counts");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing loaded") << CountMap{}
                                    << QStringLiteral("打开IP数据库错误!\r\n请把本程序和IP数据库放置在同一个目录下。");
    QTest::newRow("QQWry.dat alone") << CountMap{{DB_QQWRY_DAT, 547698}}
                                     << QStringLiteral(
                                            "  纯真IPv4数据库记录数: 547698\r\n"
                                            "        qqwry.dat 版本: [255.255.255.254]\r\n");
    QTest::newRow("all five, in report order")
        << CountMap{{DB_MYIP_V4, 4}, {DB_QQWRY_DAT, 1}, {DB_SIXLODE, 3}, {DB_MYIP_V6, 5}, {DB_QQWRY_DB, 2}}
        << QStringLiteral(
               "  纯真IPv4数据库记录数: 1\r\n"
               "        qqwry.dat 版本: [255.255.255.254]\r\n"
               "  纯真IPv4数据库记录数: 2\r\n"
               "         qqwry.db 版本: [255.255.255.254]\r\n"
               "   Kv IPv6数据库记录数: 3\r\n"
               "       sixlode.db 版本: [FFFF:FFFF:FFFF:FFFE::]\r\n"
               "自定义IPv4数据库记录数: 4\r\n"
               "         myip.dbf 版本: [255.255.255.255]\r\n"
               "自定义IPv6数据库记录数: 5\r\n"
               "         myip.dbf 版本: [FFFF:FFFF:FFFF:FFFF::]\r\n");
    QTest::newRow("user ranges for IPv6 only") << CountMap{{DB_MYIP_V6, 0}}
                                               << QStringLiteral(
                                                      "自定义IPv6数据库记录数: 0\r\n"
                                                      "         myip.dbf 版本: [FFFF:FFFF:FFFF:FFFF::]\r\n");
    // A count past 32 bits is shown whole, not cut to a negative number.
    QTest::newRow("count beyond 32 bits") << CountMap{{DB_QQWRY_DB, 0x180000005ULL}}
                                          << QStringLiteral(
                                                 "  纯真IPv4数据库记录数: 6442450949\r\n"
                                                 "         qqwry.db 版本: [255.255.255.254]\r\n");
}

void TextTest::versionReport()
{
    QFETCH(CountMap, counts);
    QFETCH(QString, expected);
    QCOMPARE(toQString(ostrel::VersionReportText(catalogueWith(counts), editionAddressText)), expected);
}

void TextTest::queryText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("expected");

    QTest::newRow("IPv4") << "1.2.3.4"
                          << "北京市"
                          << "联通" << QStringLiteral(" IP : 1.2.3.4\r\n地址: 北京市 联通");
    QTest::newRow("one blank, as typed") << " "
                                         << "IANA"
                                         << "" << QStringLiteral(" IP :  \r\n地址: IANA ");
    QTest::newRow("IPv6, as typed") << "2001:db8::1"
                                    << ""
                                    << "" << QStringLiteral(" IP : 2001:db8::1\r\n地址:  ");
}

void TextTest::queryText()
{
    QFETCH(QString, input);
    QFETCH(QString, country);
    QFETCH(QString, local);
    QFETCH(QString, expected);
    QCOMPARE(toQString(ostrel::QueryText(toU16(input), ostrel::LocationText(toU16(country), toU16(local)))), expected);
}

void TextTest::pastedOnOneLine_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("line");
    QTest::newRow("two lines, CR LF") << "8.8.8.8\r\n1.1.1.1"
                                      << "8.8.8.8 1.1.1.1";
    QTest::newRow("LF and a lone CR") << "a\nb\rc"
                                      << "a b c";
    QTest::newRow("a line copied with its end") << "240e::1\r\n"
                                                << "240e::1 ";
    QTest::newRow("blank lines each count") << "1\n\r\n2"
                                            << "1  2";
    QTest::newRow("one line as it was") << QStringLiteral("１．２．３．４\t") << QStringLiteral("１．２．３．４\t");
}

void TextTest::pastedOnOneLine()
{
    QFETCH(QString, pasted);
    QFETCH(QString, line);
    QCOMPARE(toQString(ostrel::OnOneLine(toU16(pasted))), line);
}

void TextTest::publicAddressText_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");

    const QString top = QStringLiteral("        本机当前IP\r\n---------------------------\r\n");
    QTest::newRow("answer") << "1.2.3.4"
                            << "澳大利亚 APNIC" << top + QStringLiteral(" IP ： 1.2.3.4\r\n地址:  澳大利亚 APNIC");
    QTest::newRow("no answer") << ""
                               << " " << top + QStringLiteral(" IP ： \r\n地址:   ");
}

void TextTest::publicAddressText()
{
    QFETCH(QString, ip);
    QFETCH(QString, location);
    QFETCH(QString, expected);
    QCOMPARE(toQString(ostrel::PublicAddressText(toU16(ip), toU16(location))), expected);
}

void TextTest::decodeChunks_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("expected");

    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("one chunk") << QList<QByteArray>{"1.2.3.4"} << QStringList{"1.2.3.4"};
    QTest::newRow("mark at the start") << QList<QByteArray>{bom + "1.2"} << QStringList{"1.2"};
    QTest::newRow("mark at the start of every chunk")
        << QList<QByteArray>{bom + "1.", bom + "2"} << QStringList{"1.", "2"};
    QTest::newRow("mark inside a chunk stays")
        << QList<QByteArray>{"1" + bom + "2"} << QStringList{QStringLiteral("1\uFEFF2")};
    QTest::newRow("mark split between chunks") << QList<QByteArray>{"\xEF",
                                                                    "\xBB\xBF"
                                                                    "1"}
                                               << QStringList{"", "1"};
    QTest::newRow("two-byte character split") << QList<QByteArray>{"a\xC3", "\xA9z"} << QStringList{"a", "éz"};
    QTest::newRow("three-byte character over three chunks")
        << QList<QByteArray>{"\xE4", "\xB8", "\xAD!"} << QStringList{"", "", "中!"};
    QTest::newRow("four-byte character split")
        << QList<QByteArray>{"\xF0\x9F", "\x98\x80"} << QStringList{"", QStringLiteral("\U0001F600")};
    QTest::newRow("invalid byte") << QList<QByteArray>{"1\xFF" "2"} << QStringList{QStringLiteral("1\uFFFD2")};
    QTest::newRow("start of a character broken off")
        << QList<QByteArray>{"\xE4\xB8" "a"} << QStringList{QStringLiteral("\uFFFDa")};
    QTest::newRow("overlong form") << QList<QByteArray>{"\xC0\xAF"} << QStringList{QStringLiteral("\uFFFD\uFFFD")};
    QTest::newRow("surrogate encoded") << QList<QByteArray>{"\xED\xA0\x80" "x"}
                                       << QStringList{QStringLiteral("\uFFFD\uFFFD\uFFFDx")};
}

void TextTest::decodeChunks()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, expected);

    ostrel::Utf8ChunkDecoder decoder;
    QStringList decoded;
    for (const QByteArray &chunk : chunks)
        decoded.append(toQString(decoder.DecodeUtf8Chunk(chunk.toStdString())));
    QCOMPARE(decoded, expected);
}

void TextTest::siteHost_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("expected");
    // The value kept as refused, shown in the window.
    QTest::addColumn<QString>("refused");

    const QString defaultHost = toQString(ostrel::DefaultSiteHost);
    QTest::newRow("no file") << QByteArray() << defaultHost << QStringLiteral("");
    QTest::newRow("host set") << QByteArray("[Site]\nHost=lookup.example.org\n") << "lookup.example.org"
                              << QStringLiteral("");
    QTest::newRow("host with port") << QByteArray("[Site]\nHost=127.0.0.1:8080\n") << "127.0.0.1:8080"
                                    << QStringLiteral("");
    QTest::newRow("empty value") << QByteArray("[Site]\nHost=\n") << defaultHost << QStringLiteral("");
    QTest::newRow("other section") << QByteArray("[Other]\nHost=lookup.example.org\n") << defaultHost
                                   << QStringLiteral("");
    QTest::newRow("IPv6 with port") << QByteArray("[Site]\nHost=[::1]:8080\n") << "[::1]:8080" << QStringLiteral("");
    // Anything that would change where the requests go falls back.
    QTest::newRow("path") << QByteArray("[Site]\nHost=evil.example/x?\n") << defaultHost
                          << QStringLiteral("evil.example/x?");
    QTest::newRow("user info") << QByteArray("[Site]\nHost=a@evil.example\n") << defaultHost
                               << QStringLiteral("a@evil.example");
    QTest::newRow("fragment") << QByteArray("[Site]\nHost=evil.example#\n") << defaultHost
                              << QStringLiteral("evil.example#");
    QTest::newRow("scheme") << QByteArray("[Site]\nHost=https://evil.example\n") << defaultHost
                            << QStringLiteral("https://evil.example");
    QTest::newRow("blanks around") << QByteArray("[Site]\nHost=  lookup.example.org  \n") << "lookup.example.org"
                                   << QStringLiteral("");
    QTest::newRow("port not a number") << QByteArray("[Site]\nHost=lookup.example.org:x\n") << defaultHost
                                       << QStringLiteral("lookup.example.org:x");
    QTest::newRow("port too long") << QByteArray("[Site]\nHost=lookup.example.org:123456\n") << defaultHost
                                   << QStringLiteral("lookup.example.org:123456");
    QTest::newRow("IPv6 unbracketed junk")
        << QByteArray("[Site]\nHost=[::1]x\n") << defaultHost << QStringLiteral("[::1]x");
    QTest::newRow("port beyond 65535") << QByteArray("[Site]\nHost=lookup.example.org:99999\n") << defaultHost
                                       << QStringLiteral("lookup.example.org:99999");
    QTest::newRow("port 0") << QByteArray("[Site]\nHost=lookup.example.org:0\n") << defaultHost
                            << QStringLiteral("lookup.example.org:0");
    QTest::newRow("highest port") << QByteArray("[Site]\nHost=lookup.example.org:65535\n") << "lookup.example.org:65535"
                                  << QString();
    QTest::newRow("comma") << QByteArray("[Site]\nHost=a.example,b.example\n") << defaultHost
                           << QStringLiteral("a.example,b.example");
    QTest::newRow("brackets round no IPv6")
        << QByteArray("[Site]\nHost=[1.2.3.4]\n") << defaultHost << QStringLiteral("[1.2.3.4]");
    // Bytes that are no UTF-8 read as replacement characters, which no host has.
    QTest::newRow("bad bytes") << QByteArray("[Site]\nHost=lookup\xFF\xFE.example\n") << defaultHost
                               << QStringLiteral("lookup\uFFFD\uFFFD.example");
    QTest::newRow("leading dot") << QByteArray("[Site]\nHost=.example.org\n") << defaultHost
                                 << QStringLiteral(".example.org");
    // The file as editors save it: names in any case, Notepad's "Unicode"
    // (UTF-16 with a byte-order mark), UTF-8 with one, and GB18030.
    QTest::newRow("lower case") << QByteArray("; comment\r\n[site]\r\nhost=lookup.example.org\r\n")
                                << "lookup.example.org" << QString();
    const QString unicode = QStringLiteral("[Site]\r\nHost=lookup.example.org\r\n");
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : unicode)
        utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    QTest::newRow("UTF-16 with a byte-order mark") << utf16 << "lookup.example.org" << QString();
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Site]\nHost=\"lookup.example.org\"\n") << "lookup.example.org" << QString();
    QTest::newRow("Chinese host in UTF-8")
        << QByteArray("[Site]\nHost=中国.cn\n") << defaultHost << QStringLiteral("中国.cn");
    QTest::newRow("Chinese host in GB18030")
        << QByteArray("[Site]\nHost=\xD6\xD0\xB9\xFA.cn\n") << defaultHost << QStringLiteral("中国.cn");
}

void TextTest::siteHost()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Ostrel.ini"));
    if (!ini.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    QFETCH(QString, refused);
    const ostrel::SiteHost site = ostrel::ReadSiteHost(path);
    const QString host = toQString(site.host);
    QCOMPARE(host, expected);
    QCOMPARE(toQString(site.refused), refused);
    QCOMPARE(toQString(ostrel::PublicAddressUrl(toU16(host))), QStringLiteral("http://") + expected + "/getip");
    QCOMPARE(toQString(ostrel::SitePageUrl(toU16(host))), QStringLiteral("http://") + expected + "/ip/");
}

void TextTest::refusedFiles()
{
    ostrel::Catalogue catalogue = catalogueWith({});
    for (auto &entry : catalogue)
        if (entry.database == DB_QQWRY_DB)
            entry.refusal = tarnwell::LoadCheck::kKeyWidthOutOfRange;
    const auto version = [](const tarnwell::IpAddress &) { return std::u16string(u"v"); };
    // Nothing loaded because a file was refused: which file and why, not the
    // advice to put the files beside the program.
    QCOMPARE(toQString(ostrel::VersionReportText(catalogue, version)),
             QStringLiteral("打开IP数据库错误!\r\n无法读取 QQWry.db: IP字段宽度超过127字节\r\n"));

    // MyIP.dbf's two slots read one file with one check: named once, after
    // the databases loaded.
    for (auto &entry : catalogue) {
        if (entry.database == DB_QQWRY_DAT) {
            entry.loaded = true;
            entry.recordCount = 7;
        }
        if (entry.database == DB_MYIP_V4 || entry.database == DB_MYIP_V6)
            entry.refusal = tarnwell::LoadCheck::kNegativeRecordCount;
    }
    QCOMPARE(toQString(ostrel::VersionReportText(catalogue, version)),
             QStringLiteral("  纯真IPv4数据库记录数: 7\r\n        qqwry.dat 版本: v\r\n"
                            "无法读取 QQWry.db: IP字段宽度超过127字节\r\n无法读取 MyIP.dbf: 记录数为负数\r\n"));
}

void TextTest::linkLine()
{
    // Each character one unit wide: the rule alone.
    const auto width = [](std::u16string_view text) { return static_cast<int>(text.size()); };
    const auto line = [&](const char16_t *host, int room) {
        return toQString(ostrel::LinkLineText(u"LEADTEXT", host, room, width));
    };
    QCOMPARE(line(u"h.org", 20), QStringLiteral("LEADTEXT h.org"));
    QCOMPARE(line(u"host.example.org", 20), QStringLiteral("LE\u2026 host.example.org"));
    QCOMPARE(line(u"a-very-long-host.example.org", 20), QStringLiteral("a-very-lo\u2026xample.org"));
}

void TextTest::settingNote()
{
    const ostrel::SiteHost good = ostrel::SiteHostFromSetting(u"lookup.example.org");
    QCOMPARE(toQString(ostrel::WithSettingNote(u"report\r\n", good)), QStringLiteral("report\r\n"));

    // The note names the file, the setting, the value and the host used instead,
    // on a line of its own whether or not the text ends its last line.
    const QString note = QStringLiteral("Ostrel.ini 中 [Site] 的 Host 设置无效: %1, 已改用 ip.vellamo.example");
    const ostrel::SiteHost path = ostrel::SiteHostFromSetting(u" evil.example/x ");
    QCOMPARE(toQString(ostrel::WithSettingNote(u"report\r\n", path)),
             QStringLiteral("report\r\n") + note.arg("evil.example/x"));
    QCOMPARE(toQString(ostrel::WithSettingNote(u"无法连接到 x", path)),
             QStringLiteral("无法连接到 x\r\n") + note.arg("evil.example/x"));
    // A control character is shown as one, and a long value is cut.
    const ostrel::SiteHost odd = ostrel::SiteHostFromSetting(
        u"a\x01"
        u"b" +
        std::u16string(100, u'c'));
    QCOMPARE(toQString(ostrel::WithSettingNote(u"", odd)),
             note.arg(QStringLiteral("a\uFFFDb") + QString(61, QLatin1Char('c')) + QStringLiteral("…")));
}

void TextTest::publicAddressReport_data()
{
    QTest::addColumn<ostrel::Failure>("failure");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("pastCap");

    const QString top = QStringLiteral("        本机当前IP\r\n---------------------------\r\n");
    const auto none = ostrel::Failure::None;
    QTest::newRow("address") << none << 200 << "1.2.3.4" << 30000 << top + " IP ： 1.2.3.4\r\n地址:  <1.2.3.4>"
                             << false;
    QTest::newRow("first line, trimmed") << none << 200 << " 1.2.3.4 \r\nmore" << 30000
                                         << top + " IP ： 1.2.3.4\r\n地址:  <1.2.3.4>" << false;
    QTest::newRow("IPv6") << none << 200 << "2001:db8::1\n"
                          << 30000 << top + " IP ： 2001:db8::1\r\n地址:  <2001:db8::1>" << false;
    QTest::newRow("could not connect") << ostrel::Failure::CouldNotConnect << 0 << "" << 30000
                                       << top + "无法连接到 site.example:81" << false;
    QTest::newRow("silence") << ostrel::Failure::NoAnswer << 0 << "" << 30000 << top + "没有回答, 已等待 30 秒"
                             << false;
    QTest::newRow("silence, short limit")
        << ostrel::Failure::NoAnswer << 200 << "1.2." << 500 << top + "没有回答, 已等待 500 毫秒" << false;
    QTest::newRow("cancelled") << ostrel::Failure::Cancelled << 0 << "" << 30000 << top + "查询已取消" << false;
    QTest::newRow("error status with an address in its body")
        << none << 503 << "1.2.3.4" << 30000 << top + "服务器回答了错误状态 503" << false;
    QTest::newRow("empty body") << none << 200 << "" << 30000 << top + "回答是空的" << false;
    QTest::newRow("blank body") << none << 200 << " \r\n" << 30000 << top + "回答是空的" << false;
    QTest::newRow("HTML page") << none << 200 << "<html><body>hello</body></html>" << 30000
                               << top + "回答不是IP地址: <html><body>hello</body></html>" << false;
    QTest::newRow("long junk is cut") << none << 200 << QString(100, QLatin1Char('x')) << 30000
                                      << top + "回答不是IP地址: " + QString(64, QLatin1Char('x')) + "…" << false;
    // What the engine's loose reading would have located.
    QTest::newRow("not found page") << none << 200 << "404 page not found." << 30000
                                    << top + "回答不是IP地址: 404 page not found." << false;
    QTest::newRow("number out of range") << none << 200 << "300.1.1.1\n"
                                         << 30000 << top + "回答不是IP地址: 300.1.1.1" << false;
    QTest::newRow("more lines are marked")
        << none << 200 << "<p>\r\nBusy</p>" << 30000 << top + "回答不是IP地址: <p>…" << false;
    QTest::newRow("cut short") << ostrel::Failure::CutShort << 200 << "203.0.11" << 30000 << top + "回答不完整"
                               << false;
    QTest::newRow("cut short, with an address")
        << ostrel::Failure::CutShort << 200 << "1.2.3.4" << 30000 << top + "回答不完整" << false;
    // An answer read only up to the cap is no address, whatever its first line.
    QTest::newRow("past the cap") << none << 200 << "1.2.3.4\n5.6.7.8\n"
                                  << 30000 << top + "回答不是IP地址: 1.2.3.4…" << true;
}

void TextTest::publicAddressReport()
{
    QFETCH(ostrel::Failure, failure);
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(int, limitMs);
    QFETCH(QString, shown);
    QFETCH(bool, pastCap);

    const auto getIp = [](const std::u16string &ip) { return u"<" + ip + u">"; };
    const ostrel::Answer result{failure, status, toU16(answer), pastCap};
    QCOMPARE(
        toQString(ostrel::PublicAddressReport(result, u"site.example:81", std::chrono::milliseconds(limitMs), getIp)),
        shown);
}

QTEST_GUILESS_MAIN(TextTest)
#include "text_test.moc"
