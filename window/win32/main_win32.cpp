// Ostrel for Windows: the lookup window and its message loop.
#include "fm_ip_win32.h"

#include <commctrl.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    ostrel::fmIP window(ostrel::ReadSiteHost());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (ostrel::fmIP::HandleShortcut(message) || IsDialogMessageW(window.window(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
