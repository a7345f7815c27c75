// Ostrel.exe as a user meets it: copied into a folder of its own with the
// shipped QQWry.dat and an Ostrel.ini that names a server thread of this test
// on 127.0.0.1, started as a program, and driven from this process through
// its window's messages: the report of the real database, a lookup of
// 8.8.8.8, the public-address query, closing the window while a query waits
// on a site that never answers, and a Host setting the program refuses.
// Given the host and port of a running tarnwell-site instead (the test run by
// tests/site/with_site.py), it presses 本机外网IP against that site alone.
// Usage: ostrel_exe_test Ostrel.exe qqwry.dat [SITE_HOST:PORT]
#include "control_text.h"
#include "fm_ip_win32.h"
#include "local_http_server_win32.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char *what, const std::string &seen = {})
{
    std::printf("%s: %s%s%s\n", ok ? "ok" : "FAIL", what, ok || seen.empty() ? "" : ": ", ok ? "" : seen.c_str());
    failures += !ok;
}

// The form of process `id`: the window tests may have a form of their own
// open at the same time, so the class name alone could find theirs.
HWND formOfProcess(DWORD id)
{
    struct Search {
        DWORD id;
        HWND form;
    } search{id, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto &search = *reinterpret_cast<Search *>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[8] = {};
            if (owner != search.id || !GetClassNameW(window, name, 8) || std::wstring(name) != L"fmIP")
                return TRUE;
            search.form = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.form;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Ostrel.exe of `folder`, started, with its window once it is open.
struct Started {
    PROCESS_INFORMATION process{};
    HWND form = nullptr;
};

Started start(const std::filesystem::path &folder)
{
    Started started;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + (folder / "Ostrel.exe").wstring() + L"\"";
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.wstring().c_str(),
                        &startup, &started.process)) {
        check(false, "Ostrel.exe starts");
        return started;
    }
    // The window is shown after its load step, which writes the report.
    for (int i = 0; i < 500 && !(started.form && IsWindowVisible(started.form)); ++i) {
        Sleep(20);
        started.form = formOfProcess(started.process.dwProcessId);
    }
    check(started.form != nullptr, "Ostrel.exe opens its window");
    return started;
}

// Closes the window and tells whether the program ended within `boundMs`
// with status 0; one that did not is ended here.
bool closeEndsTheProgram(Started &started, DWORD boundMs)
{
    if (started.form)
        PostMessageW(started.form, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(started.process.hProcess, boundMs) == WAIT_OBJECT_0;
    DWORD status = 1;
    GetExitCodeProcess(started.process.hProcess, &status);
    if (!ended)
        TerminateProcess(started.process.hProcess, 1);
    CloseHandle(started.process.hThread);
    CloseHandle(started.process.hProcess);
    return ended && status == 0;
}

// The real site on the loopback address answers this machine's own address,
// which the shipped QQWry.dat locates.
void pressAgainstSite(const std::filesystem::path &folder, const std::string &host)
{
    std::ofstream(folder / "Ostrel.ini") << "[Site]\r\nHost=" << host << "\r\n";
    Started program = start(folder);
    if (program.form) {
        check(textOf(program.form) == "IP地址查询工具 (" + host + ")", "the caption names the site of Ostrel.ini");
        SendMessageW(GetDlgItem(program.form, ostrel::ID_cmLocalIP), BM_CLICK, 0, 0);
        const std::string publicAddress = textOf(GetDlgItem(program.form, ostrel::ID_txOut));
        check(publicAddress ==
                  "        本机当前IP\r\n---------------------------\r\n IP ： 127.0.0.1\r\n"
                  "地址:  本机地址  CZ88.NET",
              "the site's answer is shown, located", publicAddress);
    }
    check(closeEndsTheProgram(program, 10000), "closing the window ends the program with status 0");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    // A folder for each form, which may run at the same time.
    const auto folder =
        std::filesystem::temp_directory_path() / (argc == 4 ? "ostrel-exe-site-test" : "ostrel-exe-test");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(argv[1], folder / "Ostrel.exe");
    std::filesystem::copy_file(argv[2], folder / "QQWry.dat");
    if (argc == 4) {
        pressAgainstSite(folder, argv[3]);
        std::filesystem::remove_all(folder);
        return failures ? 1 : 0;
    }

    // The first query is answered; the second never is.
    LocalHttpServer server({{{{0, LocalHttpServer::head() + "8.8.8.8\r\n"}}}, {{}, false}});
    std::ofstream(folder / "Ostrel.ini") << "[Site]\r\nHost = 127.0.0.1:" << server.port() << "\r\n";

    Started program = start(folder);
    if (const HWND form = program.form) {
        const std::string caption = textOf(form);
        check(caption == "IP地址查询工具 (127.0.0.1:" + std::to_string(server.port()) + ")",
              "the caption names the host of Ostrel.ini", caption);
        const HWND txOut = GetDlgItem(form, ostrel::ID_txOut);
        const std::string report = textOf(txOut);
        check(contains(report, "  纯真IPv4数据库记录数: 547698\r\n        qqwry.dat 版本: "),
              "the report counts the shipped QQWry.dat", report);

        const std::wstring address = L"8.8.8.8";
        SendMessageW(GetDlgItem(form, ostrel::ID_txIP), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(address.c_str()));
        SendMessageW(GetDlgItem(form, ostrel::ID_cmSearch), BM_CLICK, 0, 0);
        const std::string answer = textOf(txOut);
        check(answer == " IP : 8.8.8.8\r\n地址: 美国加利福尼亚州圣克拉拉县山景市 谷歌公司DNS服务器",
              "8.8.8.8 is answered as Quillet answers it", answer);

        SendMessageW(GetDlgItem(form, ostrel::ID_cmLocalIP), BM_CLICK, 0, 0);
        const std::string publicAddress = textOf(txOut);
        check(publicAddress ==
                  "        本机当前IP\r\n---------------------------\r\n IP ： 8.8.8.8\r\n"
                  "地址:  美国加利福尼亚州圣克拉拉县山景市 谷歌公司DNS服务器",
              "the public address comes from the site of Ostrel.ini, located", publicAddress);

        // Posted: the click's handler waits for the answer, up to 30 s.
        PostMessageW(GetDlgItem(form, ostrel::ID_cmLocalIP), BM_CLICK, 0, 0);
        for (int i = 0; i < 250 && server.requests().size() < 2; ++i)
            Sleep(20);
        check(server.requests().size() == 2, "the second query waits on the site");
    }
    // Well inside the program's 30 s limit: the close itself must end it.
    check(closeEndsTheProgram(program, 10000), "closing the window during a wait ends the program with status 0");

    std::ofstream(folder / "Ostrel.ini") << "[Site]\r\nHost=127.0.0.1:99999\r\n";
    Started refused = start(folder);
    if (refused.form) {
        const std::string report = textOf(GetDlgItem(refused.form, ostrel::ID_txOut));
        check(contains(report, "\r\nOstrel.ini 中 [Site] 的 Host 设置无效: 127.0.0.1:99999, 已改用 ip.vellamo.example"),
              "a refused Host is named in the report", report);
        check(textOf(refused.form) == "IP地址查询工具 (ip.vellamo.example)", "the caption names the host used");
    }
    check(closeEndsTheProgram(refused, 10000), "closing the window ends the program with status 0");
    std::filesystem::remove_all(folder);
    return failures ? 1 : 0;
}
