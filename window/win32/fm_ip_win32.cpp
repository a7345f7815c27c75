#include "fm_ip_win32.h"

#include "app_identity.h"
#include "fixed_texts.h"
#include "form_layout.h"
#include "hand_cursor_win32.h"
#include "site_settings.h"
#include "text_util.h"
#include "winhttp_request.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string_view>
#include <vector>

namespace ostrel {
namespace {

constexpr wchar_t formClass[] = L"fmIP";
// The icon of the program's resources.
constexpr int iconResource = 1;

// The one form of the process, whose messages go through the dialog manager.
HWND dialogForm = nullptr;

const wchar_t *wide(const std::u16string &text)
{
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

std::u16string windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    const int copied = GetWindowTextW(window, buffer.data(), length + 1);
    return std::u16string(reinterpret_cast<const char16_t *>(buffer.data()), static_cast<std::size_t>(copied));
}

struct ControlClass {
    const wchar_t *className;
    DWORD style;
    DWORD exStyle;
};

ControlClass controlClass(const ControlPlace &place)
{
    switch (place.kind) {
    case ControlKind::OptionButton:
        return {L"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0};
    case ControlKind::Label:
        return {L"STATIC", SS_LEFT, 0};
    case ControlKind::LinkLabel:
        // One line: a long host is shortened in its middle rather than
        // wrapped out of sight; the tooltip has the whole address.
        return {L"STATIC", SS_LEFT | SS_NOTIFY | SS_PATHELLIPSIS | SS_NOPREFIX, 0};
    case ControlKind::TextBox:
        return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Button:
        return {L"BUTTON",
                static_cast<DWORD>(std::string_view(place.name) == "cmSearch" ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                    WS_TABSTOP,
                0};
    case ControlKind::OutputBox:
        return {L"EDIT", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    }
    return {L"STATIC", 0, 0};
}

// A multi-line edit box keeps Tab and Enter for itself; this one is read-only,
// so they go to the dialog manager: Tab moves on, Enter presses cmSearch, as
// in the Qt window.
LRESULT CALLBACK readOnlyBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_GETDLGCODE)
        return result & ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
    return result;
}

// A one-line edit box pastes the first line of the clipboard alone, so that
// "8.8.8.8" and a line break and "1.1.1.1" would be looked up as the first
// address; this one pastes every line, each break made a blank.
LRESULT CALLBACK addressBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message != WM_PASTE || (GetWindowLongW(window, GWL_STYLE) & ES_READONLY) ||
        !IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(window))
        return DefSubclassProc(window, message, wParam, lParam);
    std::u16string line;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *text = static_cast<const char16_t *>(GlobalLock(data))) {
            // Bounded by the block, should the text lack its terminating zero.
            std::u16string_view pasted(text, GlobalSize(data) / sizeof(char16_t));
            line = OnOneLine(pasted.substr(0, pasted.find(u'\0')));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide(line)));
    return 0;
}

int screenDpi()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int pixels(int twips, int dpi)
{
    return MulDiv(twips, dpi, 1440);
}

HFONT createFormFont(int dpi, bool underline)
{
    // Points to pixels at the screen's resolution; a negative height asks for
    // the size of the characters rather than of their cells.
    const int height = -static_cast<int>(formFontPoints * dpi / 72.0 + 0.5);
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE, formFontCharset, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       reinterpret_cast<const wchar_t *>(formFontName));
}

}  // namespace

fmIP::fmIP(const SiteHost &site, std::chrono::milliseconds waitLimit) : site(site), actions(*this, site)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    icon = LoadIconW(instance, MAKEINTRESOURCEW(iconResource));
    if (!icon)
        icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    static const bool registered = [&] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = icon;
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = formClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;

    const int dpi = screenDpi();
    font = createFormFont(dpi, false);
    linkFont = createFormFont(dpi, true);
    handCursor = CreateHandCursor(instance);

    // A fixed single border: minimize and close only. The client area has the
    // form's size; the window is placed in the middle of the work area.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, pixels(formWidth, dpi), pixels(formHeight, dpi)};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const std::u16string caption = std::u16string(text::Caption) + u" (" + site.host + u")";
    form = CreateWindowExW(
        WS_EX_CONTROLPARENT, formClass, wide(caption), style, work.left + (work.right - work.left - width) / 2,
        work.top + (work.bottom - work.top - height) / 2, width, height, nullptr, nullptr, instance, this);
    dialogForm = form;
    createControls();

    // Load step: the first report is the program's first load of the databases.
    actions.VersionReport();
    auto http = std::make_unique<WinHttpRequest>([] { ProcessPendingMessages(); });
    http->setWaitLimit(waitLimit);
    actions.Hold(std::move(http));

    ShowWindow(form, SW_SHOWNORMAL);
    UpdateWindow(form);
    SetFocus(control(ID_txIP));
}

fmIP::~fmIP()
{
    actions.Hold(nullptr);
    if (IsWindow(form))
        DestroyWindow(form);
    if (dialogForm == form)
        dialogForm = nullptr;
    DeleteObject(font);
    DeleteObject(linkFont);
    DestroyCursor(handCursor);
}

void fmIP::createControls()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const int dpi = screenDpi();
    // Created in tab order: the dialog manager moves the focus in creation order.
    for (std::size_t i = 0; i < fmIpControls.size(); ++i) {
        const ControlPlace &place = fmIpControls[i];
        const ControlClass kind = controlClass(place);
        std::u16string text = place.text;
        if (place.kind == ControlKind::LinkLabel)
            text += u" " + site.host;
        const HWND child = CreateWindowExW(
            kind.exStyle, kind.className, wide(text), WS_CHILD | WS_VISIBLE | kind.style, pixels(place.left, dpi),
            pixels(place.top, dpi), pixels(place.width, dpi), pixels(place.height, dpi), form,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_txIP + i)), instance, nullptr);
        SendMessageW(child, WM_SETFONT,
                     reinterpret_cast<WPARAM>(place.kind == ControlKind::LinkLabel ? linkFont : font), FALSE);
    }
    SetWindowSubclass(control(ID_txOut), readOnlyBoxProc, 0, 0);
    SetWindowSubclass(control(ID_txIP), addressBoxProc, 0, 0);
    SendMessageW(control(ID_Option1), BM_SETCHECK, BST_CHECKED, 0);
    EnableWindow(control(ID_cmExtract), FALSE);

    // The link line says where it leads.
    const HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr, instance, nullptr);
    std::u16string url = SitePageUrl(site.host);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(control(ID_lbCopyright));
    tool.lpszText = const_cast<wchar_t *>(wide(url));
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool fmIP::ProcessPendingMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the loop that ends the program.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (HandleShortcut(message) || (dialogForm && IsDialogMessageW(dialogForm, &message)))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

bool fmIP::HandleShortcut(const MSG &message)
{
    if (message.message != WM_KEYDOWN || message.wParam != 'A' || GetKeyState(VK_CONTROL) >= 0 ||
        GetKeyState(VK_MENU) < 0)
        return false;
    wchar_t className[8];
    if (GetClassNameW(message.hwnd, className, 8) == 0 || lstrcmpiW(className, L"Edit") != 0)
        return false;
    SendMessageW(message.hwnd, EM_SETSEL, 0, -1);
    return true;
}

LRESULT CALLBACK fmIP::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *self = static_cast<fmIP *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->form = window;
    }
    auto *self = reinterpret_cast<fmIP *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT fmIP::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case ID_cmSearch:
            actions.Query();
            return 0;
        case ID_cmLocalIP:
            actions.LocalIpQuery();
            return 0;
        case ID_cmVersion:
            actions.VersionReport();
            return 0;
        case ID_cmExit:
            actions.Exit();
            return 0;
        case ID_lbCopyright:
            if (HIWORD(wParam) == STN_CLICKED)
                actions.OpenSitePage();
            return 0;
        default:
            break;
        }
        break;
    case DM_GETDEFID:
        // Enter in a control that is no button presses cmSearch.
        return MAKELRESULT(ID_cmSearch, DC_HASDEFID);
    case WM_SETCURSOR:
        if (busy > 0) {
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
            return TRUE;
        }
        if (reinterpret_cast<HWND>(wParam) == control(ID_lbCopyright)) {
            SetCursor(handCursor);
            return TRUE;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == control(ID_lbCopyright)) {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0x00, 0x00, 0xCC));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            saveFocus();
        else if (!HIWORD(wParam))
            restoreFocus();
        return 0;
    case WM_SETFOCUS:
        // Given to the window itself, as after a restore: on to its control.
        restoreFocus();
        return 0;
    case WM_SYSCOMMAND:
        // Minimizing takes the focus before the window is told it is inactive.
        if ((wParam & 0xFFF0) == SC_MINIMIZE)
            saveFocus();
        break;
    case WM_CLOSE:
        DestroyWindow(form);
        return 0;
    case WM_DESTROY:
        // Unload: with its only window gone the program ends.
        actions.Closing();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(form, message, wParam, lParam);
}

void fmIP::saveFocus()
{
    const HWND focused = GetFocus();
    if (focused && IsChild(form, focused))
        savedFocus = focused;
}

void fmIP::restoreFocus()
{
    SetFocus(savedFocus && IsWindow(savedFocus) ? savedFocus : control(ID_txIP));
}

std::u16string fmIP::AddressText() const
{
    return windowText(control(ID_txIP));
}

void fmIP::ShowOutput(const std::u16string &text)
{
    SetWindowTextW(control(ID_txOut), wide(text));
}

void fmIP::FocusAddress()
{
    SetFocus(control(ID_txIP));
}

void fmIP::SelectAddress()
{
    SendMessageW(control(ID_txIP), EM_SETSEL, 0, -1);
    SetFocus(control(ID_txIP));
}

void fmIP::ShowMessage(const std::u16string &text, MessageKind kind)
{
    MessageBoxW(form, wide(text), reinterpret_cast<const wchar_t *>(ApplicationTitle),
                MB_OK | (kind == MessageKind::Warning ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
}

void fmIP::SetWaiting(bool waiting)
{
    // WM_SETCURSOR keeps the wait pointer up while any query waits.
    if (waiting) {
        ++busy;
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
    } else if (--busy == 0) {
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    }
}

void fmIP::OpenPage(const std::u16string &url)
{
    // The shell's result: above 32 when a program took the address.
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, wide(url), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        actions.NoBrowser(url);
}

void fmIP::Quit()
{
    PostQuitMessage(0);
}

SiteHost ReadSiteHost()
{
    wchar_t path[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return SiteHostFromSetting(u"");
    std::wstring ini(path, length);
    ini.erase(ini.find_last_of(L"\\/") + 1);
    ini += reinterpret_cast<const wchar_t *>(SettingsFileName);
    const HANDLE file = CreateFileW(ini.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return SiteHostFromSetting(u"");
    // A settings file is a few lines; more than this is no settings file.
    std::string bytes(1 << 20, '\0');
    DWORD read = 0;
    const bool ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(ok ? read : 0);
    return SiteHostFromSetting(SiteSettingInFile(bytes));
}

}  // namespace ostrel
