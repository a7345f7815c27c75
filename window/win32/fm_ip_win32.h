// fmIP on Win32: the controls of the form's table as system controls, tab
// order and Enter through the dialog manager, and the wiring of each control
// to the window's actions (FormActions), which it gives the controls and the
// system's message boxes, wait pointer and browser.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "form_actions.h"
#include "site_settings.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>

namespace ostrel {

// Control identifiers: 100 plus the control's place in the form's table.
enum ControlId : int {
    ID_txIP = 100,
    ID_cmSearch,
    ID_txOut,
    ID_cmLocalIP,
    ID_cmVersion,
    ID_cmExtract,
    ID_cmExit,
    ID_Label1,
    ID_lbCopyright,
    ID_Option1,
};

class fmIP : private FormFace {
public:
    // `site` is the maker's lookup site; `waitLimit` the silence after which
    // the public-address query gives up. The window is created, loaded
    // (first report, request object) and shown.
    fmIP(const SiteHost &site, std::chrono::milliseconds waitLimit = std::chrono::seconds(30));
    ~fmIP();
    fmIP(const fmIP &) = delete;
    fmIP &operator=(const fmIP &) = delete;

    HWND window() const { return form; }

    // Handles every pending message of this thread, as the program's loop
    // does: through the dialog manager for the form, so that Tab and Enter
    // work. False once the program was asked to end (the quit message stays
    // queued for the loop that ends it).
    static bool ProcessPendingMessages();

    // A keyboard shortcut the controls lack: Ctrl+A selects the whole text of
    // an edit box, as it does in every other program. True when `message`
    // was one and is handled; every loop of the program asks first.
    static bool HandleShortcut(const MSG &message);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    std::u16string AddressText() const override;
    void ShowOutput(const std::u16string &text) override;
    void FocusAddress() override;
    void SelectAddress() override;
    void ShowMessage(const std::u16string &text, MessageKind kind) override;
    void SetWaiting(bool waiting) override;
    void OpenPage(const std::u16string &url) override;
    void Quit() override;
    void saveFocus();
    void restoreFocus();
    HWND control(int id) const { return GetDlgItem(form, id); }

    SiteHost site;
    HWND form = nullptr;
    HFONT font = nullptr;
    HFONT linkFont = nullptr;
    HCURSOR handCursor = nullptr;
    HICON icon = nullptr;
    // Queries waiting on the stack; the pointer is busy while any is.
    int busy = 0;
    // The control that had the focus when the window last lost it, as a
    // dialog keeps it: a window gets the focus back for itself, not for it.
    HWND savedFocus = nullptr;
    FormActions actions;
};

// The site host from Ostrel.ini beside the executable.
SiteHost ReadSiteHost();

}  // namespace ostrel
