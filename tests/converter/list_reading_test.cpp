// What the converter reads from its users: address texts in their usual
// forms, CSV lines as spreadsheets and the published lists write them, and
// the command line.
#include "command_line.h"
#include "csv_reader.h"
#include "list_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tarnwell::IpAddress;

// The forms of the strict reader are its own table's; here the two the lists
// add: blanks around the text and the 16 digits of a /64 prefix.
TEST(ListAddress, ListsAddBlanksAndPrefixesToTheStrictForms)
{
    const std::optional<IpAddress> none;
    struct Case {
        const char *text;
        // Matters only for a bare 16-digit prefix: as a start its lower 64 bits become zeros, as
        // an end ones. A full address such as 2001:DB8::1 reads the same either way.
        bool asEnd;
        std::optional<IpAddress> value;  // none: refused
    };
    const Case cases[] = {
        {"008.008.008.000", false, IpAddress::V4(0x08080800)},
        {" 255.255.255.255 ", false, IpAddress::V4(0xFFFFFFFF)},
        {"\t2001:DB8::1 ", true, IpAddress::V6(0x20010DB800000000, 1)},
        {"::ffff:1.2.3.4", false, IpAddress::V6(0, 0x0000FFFF01020304)},
        {"20010DB800000000", false, IpAddress::V6(0x20010DB800000000, 0)},
        {" 20010db800000000", true, IpAddress::V6(0x20010DB800000000, ~uint64_t{0})},
        {"20010DB80000000", false, none},
        {"20010DB80000000g", false, none},
        {"20010DB8000000000", false, none},
        {"1.2.3.4x", false, none},
        {"1. 2.3.4", false, none},
        {"", false, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        IpAddress address;
        // Must hold before the value is compared, since a refused text promises nothing about
        // address.
        ASSERT_EQ(tarnwell::ReadListAddress(c.text, c.asEnd, address), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(address, *c.value);
        }
    }
}

TEST(ListAddress, NetworksGiveTheirFirstAndLastAddress)
{
    const std::optional<IpAddress> none;
    struct Case {
        const char *text;
        // Both are set or both are none; the loop asks only first and then reads last as well.
        std::optional<IpAddress> first, last;  // none: refused
    };
    // The length may cut either half of an IPv6 address: /96 leaves 32 bits of the lower half
    // free, so the last one ends in 0xFFFFFFFF, while /48 frees 16 bits of the upper half and all
    // of the lower. Lengths above 32 for IPv4 and 128 for IPv6 are refused.
    const Case cases[] = {
        {"10.1.2.3/8", IpAddress::V4(0x0A000000), IpAddress::V4(0x0AFFFFFF)},
        {" 010.1.2.3/8 ", IpAddress::V4(0x0A000000), IpAddress::V4(0x0AFFFFFF)},
        {"0.0.0.0/0", IpAddress::V4(0), IpAddress::V4(0xFFFFFFFF)},
        {"2001:db8::/32", IpAddress::V6(0x20010DB800000000, 0), IpAddress::V6(0x20010DB8FFFFFFFF, ~uint64_t{0})},
        {"2001:db8::/96", IpAddress::V6(0x20010DB800000000, 0), IpAddress::V6(0x20010DB800000000, 0xFFFFFFFF)},
        {"20010db800000000/48", IpAddress::V6(0x20010DB800000000, 0), IpAddress::V6(0x20010DB80000FFFF, ~uint64_t{0})},
        {"::/0", IpAddress::V6(0, 0), tarnwell::kLastIpv6},
        {"1.2.3.4/33", none, none},
        {"2001:db8::/129", none, none},
        {"1.2.3.4/", none, none},
        {"1.2.3.4/x", none, none},
        // The lists name a network always with its length.
        {"1.2.3.4", none, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        IpAddress first, last;
        ASSERT_EQ(tarnwell::ReadNetwork(c.text, first, last), c.first.has_value());
        if (c.first.has_value()) {
            EXPECT_EQ(first, *c.first);
            EXPECT_EQ(last, *c.last);
        }
    }
}

TEST(CsvReader, FieldsQuotesAndBadLines)
{
    struct Case {
        const char *line;
        // Since empty stands for a refused line, the table cannot hold a line that reads well and
        // has no fields.
        std::vector<std::string> fields;  // empty: the line cannot be read
    };
    // Blanks are trimmed around plain fields but kept inside quotes. A quote counts as opening
    // only at the start of a field, so a"b is plain text. A comma at the end adds one more empty
    // field, and text straight after a closing quote spoils the line.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {" a , b ,c ", {"a", "b", "c"}},
        {"a,,c,", {"a", "", "c", ""}},
        {"\"x, y\",\"say \"\"hi\"\"\"", {"x, y", "say \"hi\""}},
        {"\" kept \" ,z", {" kept ", "z"}},
        {"a\"b,c", {"a\"b", "c"}},
        {"\"open", {}},
        {"\"closed\"x,y", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> fields;
        std::string error;
        const bool ok = tarnwell::SplitCsvLine(c.line, fields, error);
        EXPECT_EQ(ok, !c.fields.empty());
        // An error text is set exactly when the line is refused.
        EXPECT_EQ(ok, error.empty());
        EXPECT_EQ(fields, c.fields);
    }
}

TEST(CsvReader, LinesAreNumberedAcrossBlankLinesAndLineEnds)
{
    // CR, LF and CR LF each end one line, as editors count them.
    tarnwell::CsvReader reader(
        "\xEF\xBB\xBF"
        "a,b\r\n\r\n  \n\"c\nd\re\r\rf");
    struct Expected {
        uint64_t number;
        // The line without its line end, given for unreadable lines too.
        std::string_view text;
        std::vector<std::string> fields;  // empty: the line cannot be read
    };
    const Expected expected[] = {
        {1, "a,b", {"a", "b"}}, {4, "\"c", {}}, {5, "d", {"d"}}, {6, "e", {"e"}}, {8, "f", {"f"}},
    };
    // One object serves all calls, so next() has to clear what the line before left: d must come
    // without the error of the open quote above it.
    tarnwell::CsvLine line;
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.number);
        ASSERT_TRUE(reader.next(line));
        EXPECT_EQ(line.number, e.number);
        EXPECT_EQ(line.text, e.text);
        EXPECT_EQ(line.fields, e.fields);
        EXPECT_EQ(line.error.empty(), !e.fields.empty());
    }
    // The last line has no line end and is still returned; only the call after it reports the end.
    EXPECT_FALSE(reader.next(line));
}

TEST(CommandLine, TasksAndUsageErrors)
{
    using tarnwell::ConverterTask;
    struct Case {
        // Without the program's name; an empty list is a run without arguments, which selects
        // QQWryDat.
        std::vector<std::string> arguments;
        bool ok;
        // Compared only for accepted rows; refused rows carry QQWryDat merely to fill the place.
        ConverterTask task;
        // The whole message, compared exactly; empty for accepted rows.
        std::string error;
    };
    // A value may follow its option or be joined with an equals sign, and --country= counts as no
    // value. Short and long forms are one option, so -c with --country is a repeat, reported under
    // the long name.
    const Case cases[] = {
        {{}, true, ConverterTask::QQWryDat, ""},
        {{"--help"}, true, ConverterTask::Help, ""},
        {{"-h"}, true, ConverterTask::Help, ""},
        {{"--country", "c.csv"}, true, ConverterTask::Lists, ""},
        {{"-c", "c.csv", "-l", "l.csv", "-o", "x.db", "-e", "2024"}, true, ConverterTask::Lists, ""},
        {{"--country=c.csv", "--local=l.csv"}, true, ConverterTask::Lists, ""},
        {{"--myip", "mine.csv", "-o", "MyIP.dbf"}, true, ConverterTask::MyIp, ""},
        {{"c.csv"},
         false,
         ConverterTask::QQWryDat,
         "unexpected argument c.csv; name the lists with --country and --local"},
        {{"--bogus"}, false, ConverterTask::QQWryDat, "unknown option --bogus"},
        {{"--country"}, false, ConverterTask::QQWryDat, "--country needs a value"},
        {{"--country="}, false, ConverterTask::QQWryDat, "--country needs a value"},
        {{"--local", "l.csv"}, false, ConverterTask::QQWryDat, "no --country list given"},
        {{"-c", "a", "--country", "b"}, false, ConverterTask::QQWryDat, "--country given twice"},
        {{"--help=yes"}, false, ConverterTask::QQWryDat, "--help takes no value"},
        {{"--myip", "m.csv", "-c", "c.csv"},
         false,
         ConverterTask::QQWryDat,
         "--myip builds MyIP.dbf alone; the options of range lists belong to another run"},
        {{"--myip", "m.csv", "--fill", "f.csv"},
         false,
         ConverterTask::QQWryDat,
         "--myip builds MyIP.dbf alone; the options of range lists belong to another run"},
        {{"-c", "c.csv", "-f", "f.csv", "-l", "l.csv", "--operators", "a.csv", "--qqwry", "q.dat", "--family", "ipv6"},
         true,
         ConverterTask::Lists,
         ""},
        {{"-c", "c.csv", "-l", "l.csv", "--operators", "a.csv"},
         false,
         ConverterTask::QQWryDat,
         "--operators and --qqwry go together: the AS ranges and the data that names them"},
        {{"-c", "c.csv", "--operators", "a.csv", "--qqwry", "q.dat"},
         false,
         ConverterTask::QQWryDat,
         "--operators names the networks of a --local list; none given"},
        {{"-c", "c.csv", "--family", "6"}, false, ConverterTask::QQWryDat, "--family takes ipv4 or ipv6, not 6"},
        {{"--refresh", "c4.csv", "--operators", "a.csv", "-e", "2026-06-17", "-o", "QQWry.db"},
         true,
         ConverterTask::Refresh,
         ""},
        {{"--refresh", "c4.csv", "-c", "c.csv"},
         false,
         ConverterTask::QQWryDat,
         "--refresh converts qqwry.dat of this directory; it takes only --operators, --edition and -o"},
        {{"--ranges", "stats.txt", "--family", "ipv4", "-o", "c4.csv"}, true, ConverterTask::Ranges, ""},
        {{"--ranges", "stats.txt"}, false, ConverterTask::QQWryDat, "--ranges needs -o FILE, the list to write"},
        {{"--ranges", "stats.txt", "-o", "c.csv", "-e", "2026"},
         false,
         ConverterTask::QQWryDat,
         "--ranges writes one list back alone; it takes only --family and -o"},
        {{"--ranges", "stats.txt", "-o", "c.csv", "--family", "4"},
         false,
         ConverterTask::QQWryDat,
         "--family takes ipv4 or ipv6, not 4"},
        {{"--mmdb"}, true, ConverterTask::Mmdb, ""},
        {{"-o", "x.mmdb", "--mmdb"}, true, ConverterTask::Mmdb, ""},
        {{"--mmdb=yes"}, false, ConverterTask::QQWryDat, "--mmdb takes no value"},
        {{"--mmdb", "-e", "2026"},
         false,
         ConverterTask::QQWryDat,
         "--mmdb exports the databases of this directory; it takes only -o"},
    };
    for (const Case &c : cases) {
        // The rows have no name, so the arguments themselves mark a failure.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        tarnwell::ConverterCommand command;
        std::string error;
        EXPECT_EQ(tarnwell::ParseCommandLine(c.arguments, command, error), c.ok);
        EXPECT_EQ(error, c.error);
        if (c.ok) {
            EXPECT_EQ(command.task, c.task);
        }
    }
    // The table checks only the task; from here on the values must also reach their own fields.
    tarnwell::ConverterCommand command;
    std::string error;
    ASSERT_TRUE(
        tarnwell::ParseCommandLine({"-c", "c.csv", "--local=l.csv", "-o", "x.db", "-e", "2024"}, command, error));
    EXPECT_EQ(command.countryList, "c.csv");
    EXPECT_EQ(command.localList, "l.csv");
    EXPECT_EQ(command.output, "x.db");
    EXPECT_EQ(command.edition, "2024");
    // Parses into the same command again, so the checks that follow look only at options this
    // second call sets.
    ASSERT_TRUE(tarnwell::ParseCommandLine(
        {"-c", "c", "-l", "l", "--fill=f", "--operators", "a", "--qqwry", "q", "--family", "ipv4"}, command, error));
    EXPECT_EQ(command.fillList, "f");
    EXPECT_EQ(command.operatorsList, "a");
    EXPECT_EQ(command.qqwry, "q");
    EXPECT_EQ(command.family, "ipv4");
}

}  // namespace
