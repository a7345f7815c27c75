// Takes a picture of the Win32 window's client area, as the Qt picture
// shows it, after a lookup of its
// first argument, with the databases beside this program, into the BMP file
// of its second argument. Run under Wine by scripts/screenshots.sh.
#include "fm_ip_win32.h"
#include "site_settings.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool saveBitmap(HWND window, const char *path)
{
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int width = client.right;
    const int height = client.bottom;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    SelectObject(memory, old);

    const DWORD imageSize = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + imageSize;
    FILE *out = std::fopen(path, "wb");
    bool ok = out != nullptr;
    if (out) {
        ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
             std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
             std::fwrite(bits, imageSize, 1, out) == 1;
        ok = std::fclose(out) == 0 && ok;
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    ostrel::fmIP window(ostrel::SiteHost{ostrel::DefaultSiteHost, {}});
    const std::string address = argv[1];
    const std::wstring wide(address.begin(), address.end());
    SendMessageW(GetDlgItem(window.window(), ostrel::ID_txIP), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    SendMessageW(GetDlgItem(window.window(), ostrel::ID_cmSearch), BM_CLICK, 0, 0);
    // Let the window paint itself on the display before it is copied.
    for (int i = 0; i < 50; ++i) {
        ostrel::fmIP::ProcessPendingMessages();
        Sleep(20);
    }
    return saveBitmap(window.window(), argv[2]) ? 0 : 1;
}
