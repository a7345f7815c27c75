// Quillet run as a user runs it: a copy of the program in a directory with
// the databases beside it, its output compared byte for byte.
#include "../engine/test_support.h"
#include "../fixtures/ipdb_writer.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

using namespace testing_support;

namespace {

struct ProgramRun {
    std::string output;
    int status;
};

class QuilletTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = dir.path() / "Quillet";
        std::filesystem::copy_file(QUILLET_PATH, program);
    }

    // Arguments are passed through the shell in single quotes; the tests use
    // none that contain one. `arguments` may end in redirections.
    ProgramRun run(const std::string &arguments, const std::string &locale = "C")
    {
        return runCommand("LC_ALL=" + locale + " '" + program.string() + "' " + arguments);
    }

    static ProgramRun runCommand(const std::string &command)
    {
        FILE *pipe = popen(command.c_str(), "r");
        ProgramRun result{{}, -1};
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            result.output.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    TempDir dir;
    std::filesystem::path program;
};

TEST_F(QuilletTest, UsageWithoutArguments)
{
    const ProgramRun r = run("");
    EXPECT_EQ(r.output, " 用法: " + program.string() + " IP地址 [IP地址 ...]\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(QuilletTest, OneBlockPerArgumentInOrder)
{
    dir.write("QQWry.db", fixtures::makeIpdb({{0, "保留", "本地"}, {ipv4(8, 0, 0, 0), "美国", "DNS"}}));
    const ProgramRun r = run("8.8.8.8 example.com 1.2.3.4 2001:db8::1.2.3.4");
    EXPECT_EQ(r.output,
              " IP : 8.8.8.8\n地址: 美国 DNS\n\n"
              " IP : 非法IP地址\n\n"
              " IP : 1.2.3.4\n地址: 保留 本地\n\n"
              " IP : 2001:db8::1.2.3.4\n地址: 未知数据 \n\n");  // an IPv6 text, even with a dotted tail
    EXPECT_EQ(r.status, 0);
}

// An address below a database's first range has no answer there: its line
// shows two empty texts, not the argument's before it.
TEST_F(QuilletTest, AnAddressWithoutARangeShowsNoEarlierAnswer)
{
    dir.write("Sixlode.db", fixtures::makeIpdb({{0x2400000000000000, "中国", "网络"}}, 8));
    EXPECT_EQ(run("2400::1 2001:db8::1").output,
              " IP : 2400::1\n地址: 中国 网络\n\n"
              " IP : 2001:db8::1\n地址:  \n\n");
}

TEST_F(QuilletTest, NoDatabaseBesideTheProgram)
{
    EXPECT_EQ(run("10.0.0.1").output, " IP : 10.0.0.1\n地址: 未知数据 \n\n");
}

TEST_F(QuilletTest, WritesTheLocalesCharacterSet)
{
    const ProgramRun r = run("1.1.1.1", "zh_CN.GB18030");
    if (r.output.find(gb18030("未知数据")) == std::string::npos && r.output.find("未知数据") != std::string::npos)
        GTEST_SKIP() << "the zh_CN.GB18030 locale is not installed";
    EXPECT_EQ(r.output, " IP : 1.1.1.1\n" + gb18030("地址: 未知数据") + " \n\n");
}

// Output that cannot be written is an error, said on standard error when
// that can take it: the buffered output fails only at the final flush, the
// usage text as well as the lookups.
TEST_F(QuilletTest, OutputThatCannotBeWrittenFails)
{
    struct Case {
        const char *redirections;
        const char *message;  // on standard error, read through the pipe
    };
    const Case cases[] = {
        {"2>&1 >/dev/full", "Quillet: cannot write the output: No space left on device\n"},
        {"2>&1 >&-", "Quillet: cannot write the output: Bad file descriptor\n"},
        {">/dev/full 2>&-", ""},
        {"2>&1 >&- 2>&-", ""},
    };
    dir.write("QQWry.db", fixtures::makeIpdb({{0, "美国", "DNS"}}));
    for (const Case &c : cases) {
        for (const std::string arguments : {"8.8.8.8 ::1 nonsense", ""}) {
            SCOPED_TRACE(std::string(c.redirections) + " with arguments '" + arguments + "'");
            const ProgramRun r = run(arguments + " " + c.redirections);
            EXPECT_EQ(r.output, c.message);
            EXPECT_EQ(r.status, 1);
        }
    }
    // A write that fails early, before the output's end: more than a buffer's worth.
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += " 8.8.8.8";
    const ProgramRun r = run(many + " 2>&1 >/dev/full");
    EXPECT_EQ(r.output, "Quillet: cannot write the output: No space left on device\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(run("8.8.8.8 2>&1 >/dev/null").output, "") << "nothing on standard error when the output went through";
}

// A FIFO under a database's name is not read: opening it would wait for a
// writer, and the program with it. The run is bounded; the answers come from
// the other databases and the program ends by itself.
TEST_F(QuilletTest, FifoBesideTheProgramIsPassedOver)
{
    dir.write("QQWry.db", fixtures::makeIpdb({{0, "美国", "DNS"}}));
    ASSERT_EQ(mkfifo((dir.path() / "Sixlode.db").c_str(), 0600), 0);
    const ProgramRun r = runCommand("LC_ALL=C timeout -s KILL 60 '" + program.string() + "' 8.8.8.8 2001:db8::1");
    EXPECT_EQ(r.output, " IP : 8.8.8.8\n地址: 美国 DNS\n\n IP : 2001:db8::1\n地址: 未知数据 \n\n");
    EXPECT_EQ(r.status, 0) << "a status of -1 is a program killed by the bound";
}

// The shipped database, found under its lower-case name.
TEST_F(QuilletTest, RealDatabase)
{
    std::filesystem::copy_file(SHIPPED_QQWRY_DAT, dir.path() / "qqwry.dat");
    const ProgramRun r = run("255.255.255.254 0.0.0.0 ::ffff:8.8.8.8");
    EXPECT_EQ(r.output,
              " IP : 255.255.255.254\n地址: 纯真网络 2024年01月17日IP数据\n\n"
              " IP : 0.0.0.0\n地址: IANA 保留地址\n\n"
              // The form dual-stack servers log IPv4 clients in, answered as 8.8.8.8.
              " IP : ::ffff:8.8.8.8\n地址: 美国加利福尼亚州圣克拉拉县山景市 谷歌公司DNS服务器\n\n");
}

}  // namespace
