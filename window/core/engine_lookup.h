// The window's calls into the engine built into the program.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// The two location texts of `text`, joined by one blank. The engine answers in
// a shared static record, so the texts are copied out before anything else
// can look an address up. For a family with no database loaded the first text
// is "未知数据", as the library and the console tool answer.
std::u16string GetIP(const std::u16string &text);

// The test the console tool applies to its arguments: IPv6 or IPv4 text.
bool IsAddressText(const std::u16string &text);

// Reloads every database from the executable's directory and returns the
// text of the version report.
std::u16string ReloadAndReport();

}  // namespace ostrel
