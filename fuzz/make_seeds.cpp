// Writes the seed corpora of the fuzz targets, made by the same fixture
// writers the tests use, into <folder>/<target>/.
#include "../tests/fixtures/dbf_writer.h"
#include "../tests/fixtures/ipdb_writer.h"
#include "../tests/fixtures/qqwry_writer.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void write(const fs::path &dir, const std::string &name, const std::string &bytes)
{
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

void write(const fs::path &dir, const std::string &name, const std::vector<uint8_t> &bytes)
{
    write(dir, name, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const fs::path root = argv[1];

    const fs::path ipdb = root / "ipdb";
    write(ipdb, "v4",
          fixtures::makeIpdb({{0, "IANA", "保留地址"}, {0x01020300, "澳大利亚", ""}, {0x08080808, "美国", "DNS"}}));
    write(ipdb, "v6-width4",
          fixtures::makeIpdb({{0x2001000000000000, "a", "b"}, {0x20010DB800000000, "c", "d"}}, 8, 4));
    {
        fixtures::IpdbWriter w;
        const uint32_t shared = w.record("中国", "北京");
        const uint32_t redirected = w.redirect(shared);
        w.redirect(shared + 7);
        write(ipdb, "redirects", w.finish({{1, shared}, {9, redirected}}));
    }

    const fs::path qqwry = root / "qqwry";
    write(qqwry, "inline", fixtures::makeQQWry({{0, "IANA", "reserved"}, {0x01000000, "APNIC", ""}}));
    {
        fixtures::QQWryWriter w;
        const uint32_t plain = w.inlineRecord("Country", "Local");
        const uint32_t whole = w.wholeRedirectRecord(plain + 4);
        const uint32_t countryRedirect = w.endAddress(0);
        w.countryRedirectPart(plain + 4, fixtures::QQWryWriter::redirect(2, plain + 12));
        write(qqwry, "redirects", w.finish({{0, plain}, {100, whole}, {200, countryRedirect}}));
    }

    write(root / "dbf", "myip",
          fixtures::makeDbf(fixtures::kMyIpFields,
                            {{{"001.000.000.000", "001.255.255.255", "20010DB800000000", "20010DB8FFFFFFFF", "c", "l"}},
                             {{"001.002.000.000", "001.002.255.255", "", "", "inner", ""}, true}}));

    const fs::path text = root / "address_text";
    int n = 0;
    for (const char *t : {"1.2.3.4", "::ffff:1.2.3.4", "2001:db8::1:2:3:4:5", "-1::", "1.2.3.300", " 7.8"}) {
        std::string name = "text";
        name += std::to_string(n++);
        write(text, name, std::string(t));
    }

    write(root / "txt_to_db", "list",
          "STARTIP\tENDIP\tCOUNTRY\tLOCAL\r\n"
          "000.000.000.000\t000.255.255.255\tIANA\t保留地址\r\n"
          "001.000.000.000\t001.000.000.255\t澳大利亚\t\r\n"
          "001.000.001.000\t001.000.003.255\t中国\t福建省\r\n"
          "001.000.002.000\t001.000.009.255\t中国\t福建省\r\n");

    const fs::path csv = root / "range_csv";
    write(csv, "country-v6",
          "2001:200::,2001:200:ffff:ffff:ffff:ffff:ffff:ffff,JP\n"
          "2001:200:4000::,2001:200:4fff:ffff:ffff:ffff:ffff:ffff,NL\n"
          "2001:db8::,2001:db8::ffff,XK\n");
    write(csv, "asn-v4",
          "start,end,asn,name\r\n1.0.0.0,1.0.0.255,13335,\"Cloudflare, Inc.\"\r\n"
          "8.8.8.0,8.8.8.255,15169,Google LLC\r\n1.0.0.9,1.0.0.3,1,bad\r\n\"open,x\r\n");
    write(csv, "myip", "10.0.0.0/8,,内网\n2001:db8::/48,,文档,\"a \"\"b\"\"\"\n008.008.008.000,8.8.8.255,美国\n");
    return 0;
}
