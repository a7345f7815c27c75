// The Win32 window with the engine built in, driven only through its
// messages as a user's clicks and keys reach it: WM_SETTEXT into txIP,
// BM_CLICK on the buttons, Enter through the dialog manager, WM_GETTEXT of
// txOut. Databases are written beside the test program, where the engine
// looks for them; the lookup site is a server thread on 127.0.0.1.
#include "control_text.h"
#include "fm_ip_win32.h"
#include "form_layout.h"
#include "local_http_server_win32.h"
#include "window_databases.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ostrel::fmIP;

namespace {

const std::vector<std::string> allDatabases{"QQWry.dat", "QQWry.db", "Sixlode.db", "MyIP.dbf"};

std::filesystem::path besideProgram(const std::string &name)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path() / name;
}

void writeFile(const std::string &name, const std::vector<uint8_t> &bytes)
{
    std::ofstream file(besideProgram(name), std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeDatabases(const std::vector<std::string> &names)
{
    for (const std::string &name : names)
        writeFile(name, fixtures::windowDatabaseImage(name));
}

std::u16string u16(const std::string &utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return std::u16string(wide.begin(), wide.end());
}

void setText(HWND window, const std::string &text)
{
    const std::u16string wide = u16(text);
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

// Runs `action` once, `delayMs` after the next wait starts pumping messages.
std::function<void()> pendingAction;

void CALLBACK runPendingAction(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    const std::function<void()> action = std::move(pendingAction);
    pendingAction = nullptr;
    if (action)
        action();
}

void afterDelay(int delayMs, std::function<void()> action)
{
    pendingAction = std::move(action);
    SetTimer(nullptr, 0, static_cast<UINT>(delayMs), runPendingAction);
}

const std::string publicAddressTop = "        本机当前IP\r\n---------------------------\r\n";

std::string publicAddressShown(const std::string &ip, const std::string &location)
{
    return publicAddressTop + " IP ： " + ip + "\r\n地址:  " + location;
}

class WindowWin32Test : public ::testing::Test {
protected:
    void SetUp() override { removeDatabases(); }

    void TearDown() override
    {
        window.reset();
        removeDatabases();
        // Each window that goes asks the program to end; the next test goes on.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    static void removeDatabases()
    {
        for (const std::string &name : allDatabases)
            std::filesystem::remove(besideProgram(name));
    }

    void open(const std::u16string &host, std::chrono::milliseconds limit = 30s)
    {
        window = std::make_unique<fmIP>(ostrel::SiteHost{host, {}}, limit);
    }

    HWND control(int id) const { return GetDlgItem(window->window(), id); }
    std::string txOut() const { return textOf(control(ostrel::ID_txOut)); }
    void click(int id) const { SendMessageW(control(id), BM_CLICK, 0, 0); }

    void pressEnterIn(int id) const
    {
        SetFocus(control(id));
        PostMessageW(control(id), WM_KEYDOWN, VK_RETURN, 0x001C0001);
        PostMessageW(control(id), WM_KEYUP, VK_RETURN, 0xC01C0001);
        fmIP::ProcessPendingMessages();
    }

    std::unique_ptr<fmIP> window;
};

// The controls at the places of the form's table, with their texts, font,
// states and tab order, as the dialog manager moves the focus.
TEST_F(WindowWin32Test, ControlsSitWhereTheFormPutsThem)
{
    open(u"lookup.example.org");
    const HWND form = window->window();
    EXPECT_EQ(textOf(form), "IP地址查询工具 (lookup.example.org)");
    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, 520);
    EXPECT_EQ(client.bottom, 392);
    const LONG style = GetWindowLongW(form, GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);

    for (std::size_t i = 0; i < ostrel::fmIpControls.size(); ++i) {
        const ostrel::ControlPlace &place = ostrel::fmIpControls[i];
        SCOPED_TRACE(place.name);
        const HWND child = control(ostrel::ID_txIP + static_cast<int>(i));
        ASSERT_NE(child, nullptr);
        RECT at;
        GetWindowRect(child, &at);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT *>(&at), 2);
        EXPECT_EQ(at.left, place.left / 15);
        EXPECT_EQ(at.top, place.top / 15);
        EXPECT_EQ(at.right - at.left, place.width / 15);
        EXPECT_EQ(at.bottom - at.top, place.height / 15);
        std::u16string text = place.text;
        if (std::string(place.name) == "lbCopyright")
            text += u" lookup.example.org";
        if (place.kind != ostrel::ControlKind::OutputBox) {
            EXPECT_EQ(textOf(child), utf8(text));
        }
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(utf8(std::wstring_view(font.lfFaceName)), "宋体");
        EXPECT_EQ(font.lfCharSet, 134);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_EQ(font.lfHeight, -14);
        // Only the link line is underlined, to look like the link it is.
        EXPECT_EQ(font.lfUnderline != 0, std::string(place.name) == "lbCopyright");
    }

    EXPECT_EQ(SendMessageW(control(ostrel::ID_Option1), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(control(ostrel::ID_cmExtract)));
    EXPECT_EQ(GetWindowLongW(control(ostrel::ID_cmSearch), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    const LONG outStyle = GetWindowLongW(control(ostrel::ID_txOut), GWL_STYLE);
    EXPECT_TRUE(outStyle & ES_READONLY);
    EXPECT_TRUE(outStyle & ES_MULTILINE);
    EXPECT_TRUE(outStyle & WS_VSCROLL);
    EXPECT_FALSE(outStyle & WS_HSCROLL);

    // Tab visits these in turn and comes back round; the disabled button and the labels are passed over.
    const std::vector<int> order{ostrel::ID_txIP,      ostrel::ID_cmSearch, ostrel::ID_txOut,   ostrel::ID_cmLocalIP,
                                 ostrel::ID_cmVersion, ostrel::ID_cmExit,   ostrel::ID_Option1, ostrel::ID_txIP};
    EXPECT_EQ(GetFocus(), control(order[0]));
    for (std::size_t i = 1; i < order.size(); ++i) {
        const HWND focused = GetFocus();
        PostMessageW(focused, WM_KEYDOWN, VK_TAB, 0x000F0001);
        PostMessageW(focused, WM_KEYUP, VK_TAB, 0xC00F0001);
        fmIP::ProcessPendingMessages();
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), order[i]) << "after Tab number " << i;
    }
}

TEST_F(WindowWin32Test, LinkLineHasTheHandPointer)
{
    open(u"lookup.example.org");
    const HWND link = control(ostrel::ID_lbCopyright);
    SendMessageW(window->window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    const HCURSOR hand = GetCursor();
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(hand, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 0u);
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 32);
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);

    // Only the link line has it.
    SendMessageW(window->window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(control(ostrel::ID_txOut)),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), hand);
}

struct ReportCase {
    const char *name;
    std::vector<std::string> files;
    std::string expected;
};

class ReportTest : public WindowWin32Test, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTest, ShowsTheLoadedDatabases)
{
    writeDatabases(GetParam().files);
    open(u"127.0.0.1");
    EXPECT_EQ(txOut(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Databases, ReportTest,
    ::testing::Values(ReportCase{"NoDatabase", {}, "打开IP数据库错误!\r\n请把本程序和IP数据库放置在同一个目录下。"},
                      ReportCase{"QQWryDatAlone",
                                 {"QQWry.dat"},
                                 "  纯真IPv4数据库记录数: 2\r\n        qqwry.dat 版本: QQWry dat edition\r\n"},
                      // With QQWry.db loaded it answers the version address of QQWry.dat too.
                      ReportCase{"AllFive", allDatabases,
                                 "  纯真IPv4数据库记录数: 2\r\n"
                                 "        qqwry.dat 版本: 纯真网络 db版\r\n"
                                 "  纯真IPv4数据库记录数: 2\r\n"
                                 "         qqwry.db 版本: 纯真网络 db版\r\n"
                                 "   Kv IPv6数据库记录数: 3\r\n"
                                 "       sixlode.db 版本: Kv v6版\r\n"
                                 "自定义IPv4数据库记录数: 1\r\n"
                                 "         myip.dbf 版本: MyIP v4\r\n"
                                 "自定义IPv6数据库记录数: 1\r\n"
                                 "         myip.dbf 版本: MyIP v6\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowWin32Test, ReportReloadsOnEveryPressAndNamesARefusedFile)
{
    writeDatabases({"QQWry.dat", "QQWry.db"});
    open(u"127.0.0.1");
    EXPECT_NE(txOut().find("qqwry.db 版本"), std::string::npos);

    // Cut within its index.
    std::vector<uint8_t> cut = fixtures::windowDatabaseImage("QQWry.db");
    cut.resize(cut.size() - 1);
    writeFile("QQWry.db", cut);
    click(ostrel::ID_cmVersion);
    EXPECT_EQ(txOut(),
              "  纯真IPv4数据库记录数: 2\r\n        qqwry.dat 版本: QQWry dat edition\r\n"
              "无法读取 QQWry.db: 索引超出文件 (文件不完整或已损坏)\r\n");

    std::filesystem::remove(besideProgram("QQWry.db"));
    click(ostrel::ID_cmVersion);
    EXPECT_EQ(txOut(), "  纯真IPv4数据库记录数: 2\r\n        qqwry.dat 版本: QQWry dat edition\r\n");
}

struct QueryCase {
    const char *name;
    std::vector<std::string> files;
    std::string input;
    bool byEnter;
    std::string expected;
};

class QueryTest : public WindowWin32Test, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTest, ShowsTheAnswer)
{
    const QueryCase &c = GetParam();
    writeDatabases(c.files);
    open(u"127.0.0.1");
    EXPECT_EQ(GetFocus(), control(ostrel::ID_txIP));
    setText(control(ostrel::ID_txIP), c.input);
    if (c.byEnter)
        pressEnterIn(ostrel::ID_txIP);
    else
        click(ostrel::ID_cmSearch);
    EXPECT_EQ(txOut(), c.expected);
    // The address stays selected with the focus, so the next one replaces it.
    EXPECT_EQ(GetFocus(), control(ostrel::ID_txIP));
    DWORD start = 0, end = 0;
    SendMessageW(control(ostrel::ID_txIP), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, u16(c.input).size());
}

const std::vector<std::string> someDatabases{"QQWry.dat", "QQWry.db", "Sixlode.db"};

INSTANTIATE_TEST_SUITE_P(
    Inputs, QueryTest,
    ::testing::Values(
        QueryCase{"IPv4Button", someDatabases, "1.2.3.4", false, " IP : 1.2.3.4\r\n地址: IANA 保留地址"},
        QueryCase{"IPv4Enter", someDatabases, "1.2.3.4", true, " IP : 1.2.3.4\r\n地址: IANA 保留地址"},
        QueryCase{"IPv6AsTyped", someDatabases, "2001:db8::1", false, " IP : 2001:db8::1\r\n地址: 文档 地址"},
        // A family without a database answers as the library and the console tool do.
        QueryCase{"NoDatabase", {}, "8.8.8.8", false, " IP : 8.8.8.8\r\n地址: 未知数据 "},
        QueryCase{"NoIpv6Database", {"QQWry.dat"}, "2001:db8::1", true, " IP : 2001:db8::1\r\n地址: 未知数据 "},
        // What the console tool calls no address is not looked up.
        QueryCase{"Letters", someDatabases, "abc", true, " IP : 非法IP地址"},
        QueryCase{"Chinese", someDatabases, "北京", false, " IP : 非法IP地址"},
        QueryCase{"Negative", someDatabases, "-1", true, " IP : 非法IP地址"},
        QueryCase{"Blank", someDatabases, " ", true, " IP : 非法IP地址"},
        QueryCase{"TwoDoubleColons", someDatabases, "1::2::3", true, " IP : 非法IP地址"},
        QueryCase{"BareNumber", someDatabases, "3232235777", true, " IP : 非法IP地址"},
        // Read as a person types it, shown as typed; nonsense refused.
        QueryCase{"FullWidth", someDatabases, "\u3000１．２．３．４ ", true,
                  " IP : \u3000１．２．３．４ \r\n地址: IANA 保留地址"},
        QueryCase{"Bracketed", someDatabases, "[2001:db8::1]", true, " IP : [2001:db8::1]\r\n地址: 文档 地址"},
        QueryCase{"NotAnIpv6Address", someDatabases, "::中国", true, " IP : 非法IP地址"},
        QueryCase{"TwoAddresses", someDatabases, "1.2.3.4 5.6.7.8", true, " IP : 非法IP地址"}),
    [](const auto &info) { return std::string(info.param.name); });

// The read-only box leaves Enter to the dialog manager, as the Qt window does.
TEST_F(WindowWin32Test, EnterInTheOutputBoxRunsTheQuery)
{
    writeDatabases(someDatabases);
    open(u"127.0.0.1");
    setText(control(ostrel::ID_txIP), "1.2.3.4");
    pressEnterIn(ostrel::ID_txOut);
    EXPECT_EQ(txOut(), " IP : 1.2.3.4\r\n地址: IANA 保留地址");
}

// Two pasted lines are two addresses, not the first alone.
TEST_F(WindowWin32Test, PastedLinesStayInTheBox)
{
    writeDatabases(someDatabases);
    open(u"127.0.0.1");
    const HWND box = control(ostrel::ID_txIP);
    const std::u16string pasted = u"8.8.8.8\r\n1.1.1.1";
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(char16_t));
    ASSERT_NE(block, nullptr);
    std::copy_n(pasted.c_str(), pasted.size() + 1, static_cast<char16_t *>(GlobalLock(block)));
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(box));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    CloseClipboard();

    setText(box, "");
    SendMessageW(box, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(box), "8.8.8.8 1.1.1.1");
    pressEnterIn(ostrel::ID_txIP);
    EXPECT_EQ(txOut(), " IP : 非法IP地址");
}

TEST_F(WindowWin32Test, EmptyInputAsksForAnAddress)
{
    writeDatabases({"QQWry.dat"});
    open(u"127.0.0.1");
    const std::string report = txOut();

    struct Seen {
        std::string text, caption;
        HICON icon = nullptr;
        std::vector<int> buttons;
    } seen;
    afterDelay(50, [&] {
        // The message box is the thread's other top-level dialog.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND box, LPARAM found) {
                wchar_t className[16] = {};
                GetClassNameW(box, className, 16);
                if (std::wstring(className) != L"#32770")
                    return TRUE;
                auto &seen = *reinterpret_cast<Seen *>(found);
                seen.text = textOf(GetDlgItem(box, 0xFFFF));
                seen.caption = textOf(box);
                for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                    wchar_t kind[16] = {};
                    GetClassNameW(child, kind, 16);
                    if (_wcsicmp(kind, L"Button") == 0 && IsWindowVisible(child))
                        seen.buttons.push_back(GetDlgCtrlID(child));
                    if (_wcsicmp(kind, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                        seen.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                }
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&seen));
    });
    click(ostrel::ID_cmSearch);

    EXPECT_EQ(seen.text, "请输入IP数据!");
    EXPECT_EQ(seen.caption, "Vellamo");
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_EXCLAMATION)));
    EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(txOut(), report);
    // Typing goes on where the message asked for the address.
    EXPECT_EQ(GetFocus(), control(ostrel::ID_txIP));
}

// As a dialog does: the control that had the focus has it again when the
// window comes back, not the window itself, where typed keys go nowhere.
TEST_F(WindowWin32Test, FocusComesBackAfterMinimizeAndRestore)
{
    open(u"127.0.0.1");
    const HWND form = window->window();
    for (const int id : {ostrel::ID_txIP, ostrel::ID_cmVersion}) {
        SetFocus(control(id));
        SendMessageW(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        fmIP::ProcessPendingMessages();
        EXPECT_TRUE(IsIconic(form));
        SendMessageW(form, WM_SYSCOMMAND, SC_RESTORE, 0);
        fmIP::ProcessPendingMessages();
        EXPECT_FALSE(IsIconic(form));
        EXPECT_EQ(GetFocus(), control(id)) << id;
    }
    // Given to the window itself, the focus goes on to its control.
    SetFocus(form);
    EXPECT_EQ(GetFocus(), control(ostrel::ID_cmVersion));
}

TEST_F(WindowWin32Test, RefusedSettingIsNamed)
{
    writeDatabases({"QQWry.dat"});
    window = std::make_unique<fmIP>(ostrel::SiteHostFromSetting(u"lookup.example.org:99999"));
    const std::string note =
        "Ostrel.ini 中 [Site] 的 Host 设置无效: lookup.example.org:99999, 已改用 ip.vellamo.example";
    const std::string report = "  纯真IPv4数据库记录数: 2\r\n        qqwry.dat 版本: QQWry dat edition\r\n";
    EXPECT_EQ(txOut(), report + note);
    EXPECT_EQ(textOf(window->window()), "IP地址查询工具 (ip.vellamo.example)");
    click(ostrel::ID_cmVersion);
    EXPECT_EQ(txOut(), report + note);
}

// A site named by its IPv6 address, brackets and port.
TEST_F(WindowWin32Test, PublicAddressFromAnIpv6Site)
{
    writeDatabases({"QQWry.db"});
    LocalHttpServer server({{{{0, LocalHttpServer::head() + "1.2.3.4"}}}}, true);
    ASSERT_EQ(server.hostAndPort().substr(0, 6), u"[::1]:");
    open(server.hostAndPort(), 5s);
    click(ostrel::ID_cmLocalIP);
    EXPECT_EQ(txOut(), publicAddressShown("1.2.3.4", "IANA 保留地址"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/getip");
}

TEST_F(WindowWin32Test, PublicAddressInOneChunkWithAMark)
{
    writeDatabases({"QQWry.db"});
    LocalHttpServer server({{{{0, LocalHttpServer::head() + "\xEF\xBB\xBF"
                                                            "1.2.3.4"}}}});
    open(server.hostAndPort(), 5s);
    click(ostrel::ID_cmLocalIP);

    EXPECT_EQ(txOut(), publicAddressShown("1.2.3.4", "IANA 保留地址"));
    const std::vector<ReceivedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/getip");
    // So that no site that keeps to the protocol answers in chunks.
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    // The program's own headers, in the order it set them.
    std::vector<std::string> own;
    for (const auto &[name, value] : requests[0].headers) {
        if (name == "User-Agent") {
            EXPECT_EQ(value, "ZE/1.11 (WinHttp 5.1; Windows; zh-CN) Vellamo/0");
            own.push_back(name);
        } else if (name == "Connection") {
            EXPECT_EQ(value, "Close");
            own.push_back(name);
        }
    }
    EXPECT_EQ(own, (std::vector<std::string>{"User-Agent", "Connection"}));
}

struct AnswerCase {
    const char *name;
    AnswerScript script;
    std::string shown;
};

class PublicAddressTest : public WindowWin32Test, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PublicAddressTest, ShowsTheAnswerOrWhatWentWrong)
{
    writeDatabases({"QQWry.db", "Sixlode.db"});
    LocalHttpServer server({GetParam().script});
    open(server.hostAndPort(), 500ms);
    click(ostrel::ID_cmLocalIP);
    EXPECT_EQ(txOut(), GetParam().shown);
}

const std::string head = LocalHttpServer::head();
const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Answers, PublicAddressTest,
    ::testing::Values(
        AnswerCase{"SeveralChunksInOrder",
                   {{{0, head + "1."}, {80, "2.3"}, {80, ".4"}}},
                   publicAddressShown("1.2.3.4", "IANA 保留地址")},
        // A site reached over IPv6 answers with the IPv6 address, located through Sixlode.db.
        AnswerCase{"Ipv6", {{{0, head + "2001:db8::1\r\n"}}}, publicAddressShown("2001:db8::1", "文档 地址")},
        AnswerCase{"MarkBeforeEveryChunk",
                   {{{0, head + "\xEF\xBB\xBF"
                                "1.2"},
                     {80,
                      "\xEF\xBB\xBF"
                      ".3.4\r\n"}}},
                   publicAddressShown("1.2.3.4", "IANA 保留地址")},
        // A character cut between chunks comes out whole, here in an answer that is no address.
        AnswerCase{"CharacterSplitBetweenChunks",
                   {{{0, head + "\xE4\xB8"}, {80, "\xAD\xE5\x9B"}, {80, "\xBD"}}},
                   publicAddressTop + "回答不是IP地址: 中国"},
        AnswerCase{"ErrorStatusWithABody",
                   {{{0, LocalHttpServer::head(404) + "1.2.3.4"}}},
                   publicAddressTop + "服务器回答了错误状态 404"},
        AnswerCase{"EmptyBody", {{{0, head}}}, publicAddressTop + "回答是空的"},
        // What the engine's loose reading would have taken for 4.0.0.0.
        AnswerCase{"NotFoundPage",
                   {{{0, head + "404 page not found."}}},
                   publicAddressTop + "回答不是IP地址: 404 page not found."},
        AnswerCase{"FewerBytesThanPromised",
                   {{{0, LocalHttpServer::head(200, 12) + "203.0.11"}, {100, ""}}},
                   publicAddressTop + "回答不完整"},
        AnswerCase{"ResetInTheMiddle",
                   {{{0, LocalHttpServer::head(200, 12) + "203.0.11"}, {100, ""}}, true, true},
                   publicAddressTop + "回答不完整"},
        AnswerCase{"ChunksWithoutTheirLastThenReset",
                   {{{0, chunkedHead + "8\r\n203.0.11\r\n"}, {100, ""}}, true, true},
                   publicAddressTop + "回答不完整"},
        // Chunks answer no HTTP/1.0 request, and WinHTTP hides whether the last came.
        AnswerCase{
            "ChunkCutShortThenClosed", {{{0, chunkedHead + "f\r\n114.114.114.11"}}}, publicAddressTop + "回答不完整"},
        AnswerCase{"WholeChunkWithoutTheLastThenClosed",
                   {{{0, chunkedHead + "e\r\n114.114.114.11\r\n"}, {300, ""}}},
                   publicAddressTop + "回答不完整"},
        AnswerCase{
            "ChunksToTheirLast", {{{0, chunkedHead + "7\r\n1.2.3.4\r\n0\r\n\r\n"}}}, publicAddressTop + "回答不完整"},
        AnswerCase{
            "HtmlPage", {{{0, head + "<html>busy</html>"}}}, publicAddressTop + "回答不是IP地址: <html>busy</html>"},
        AnswerCase{"Silence", {{}, false}, publicAddressTop + "没有回答, 已等待 500 毫秒"},
        // Each misbehaving server named for what it did.
        AnswerCase{"NoHttp", {{{0, "\x16\x03\x01 garbage, not HTTP\r\n\r\n"}}}, publicAddressTop + "回答不是HTTP"},
        AnswerCase{"RedirectLoop",
                   {{{0, "HTTP/1.1 302 Found\r\nLocation: /getip\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}}},
                   publicAddressTop + "重定向过多"},
        // Held open after 300 kB on one line: only the cap ends this before the limit.
        AnswerCase{"OneLongLine",
                   {{{0, head + std::string(300000, '1')}}, false},
                   publicAddressTop + "回答不是IP地址: " + std::string(64, '1') + "…"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowWin32Test, RefusedConnectionSaysSo)
{
    writeDatabases({"QQWry.db"});
    const std::u16string host = u"127.0.0.1:" + u16(std::to_string(LocalHttpServer::closedPort()));
    open(host, 5s);
    click(ostrel::ID_cmLocalIP);
    EXPECT_EQ(txOut(), publicAddressTop + "无法连接到 " + utf8(host));
}

TEST_F(WindowWin32Test, CtrlASelectsTheWholeBox)
{
    open(u"127.0.0.1");
    for (const int id : {ostrel::ID_txIP, ostrel::ID_txOut}) {
        const HWND box = control(id);
        SetWindowTextW(box, L"2001:db8::1");
        SendMessageW(box, EM_SETSEL, 3, 3);
        SetFocus(box);
        // Ctrl held, as the thread's keyboard state tells it, then A.
        BYTE keys[256];
        GetKeyboardState(keys);
        BYTE held[256];
        std::copy(std::begin(keys), std::end(keys), held);
        held[VK_CONTROL] = 0x80;
        SetKeyboardState(held);
        PostMessageW(box, WM_KEYDOWN, 'A', 0x001E0001);
        fmIP::ProcessPendingMessages();
        SetKeyboardState(keys);
        DWORD first = 0, last = 0;
        SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
        EXPECT_EQ(first, 0u) << id;
        EXPECT_EQ(last, static_cast<DWORD>(GetWindowTextLengthW(box))) << id;
    }
}

TEST_F(WindowWin32Test, UnsetSiteAsksForOne)
{
    writeDatabases({"QQWry.db"});
    window = std::make_unique<fmIP>(ostrel::SiteHostFromSetting(u""), 5s);
    click(ostrel::ID_cmLocalIP);
    EXPECT_EQ(txOut(), publicAddressTop + "未设置查询站点: 请在 Ostrel.ini 的 [Site] 中填写 Host");
}

TEST_F(WindowWin32Test, SecondQueryWhileWaitingTakesOver)
{
    writeDatabases({"QQWry.db"});
    LocalHttpServer server({{{}, false}, {{{0, LocalHttpServer::head() + "5.6.7.8"}}}});
    constexpr auto limit = 20s;
    open(server.hostAndPort(), limit);

    const HCURSOR busy = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
    const auto pointerOverLink = [&] {
        SendMessageW(window->window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(control(ostrel::ID_lbCopyright)),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    bool busyWhileWaiting = false;
    afterDelay(200, [&] {
        // The hourglass shows while a query waits, even over the link line.
        busyWhileWaiting = pointerOverLink() == busy;
        click(ostrel::ID_cmLocalIP);
    });
    const auto start = std::chrono::steady_clock::now();
    click(ostrel::ID_cmLocalIP);
    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_NE(pointerOverLink(), busy);

    EXPECT_LT(std::chrono::steady_clock::now() - start, limit);
    EXPECT_EQ(txOut(), publicAddressShown("5.6.7.8", "IANA 保留地址"));
    // Wine does not break off a pending receive when the request is closed, so
    // whether the first connection closes at once is not looked at here.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(WindowWin32Test, ClosingWhileWaitingEndsTheWait)
{
    writeDatabases({"QQWry.db"});
    LocalHttpServer server({{{}, false}});
    constexpr auto limit = 20s;
    open(server.hostAndPort(), limit);

    afterDelay(200, [&] { SendMessageW(window->window(), WM_CLOSE, 0, 0); });
    const auto start = std::chrono::steady_clock::now();
    click(ostrel::ID_cmLocalIP);

    EXPECT_LT(std::chrono::steady_clock::now() - start, limit);
    EXPECT_FALSE(IsWindow(window->window()));
    EXPECT_EQ(server.requests().size(), 1u);
    // The request object went once its wait returned; the quit message the
    // closing window posted is still there for the program's loop.
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(WindowWin32Test, ExitWhileWaitingEndsTheWaitAndTheProgram)
{
    LocalHttpServer server({{{}, false}});
    constexpr auto limit = 20s;
    open(server.hostAndPort(), limit);

    afterDelay(200, [&] { click(ostrel::ID_cmExit); });
    const auto start = std::chrono::steady_clock::now();
    click(ostrel::ID_cmLocalIP);

    EXPECT_LT(std::chrono::steady_clock::now() - start, limit);
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace

int main(int argc, char **argv)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
