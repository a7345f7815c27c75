// The Win32 window's tests read its controls as another program does, and
// compare the texts as UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

inline std::string utf8(std::wstring_view text)
{
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// The window's fixed texts are UTF-16 of char16_t, which is wchar_t's width here.
inline std::string utf8(std::u16string_view text)
{
    return utf8(std::wstring_view(reinterpret_cast<const wchar_t *>(text.data()), text.size()));
}

// WM_GETTEXT, as another program reads a control.
inline std::string textOf(HWND window)
{
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return utf8(text);
}
