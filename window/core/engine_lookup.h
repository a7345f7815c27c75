// The window's calls into the engine built into the program.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// The two location texts of `text` as LookupAddressW reads it, joined by one
// blank. For a family with no database loaded the first text is "未知数据", as
// the library and the console tool answer; for an address the family's
// database has no range for, both texts are empty.
std::u16string GetIP(const std::u16string &text);

// txOut after a query of the box's text `input`, shown exactly as typed. The
// text is read as a person types it (FoldTypedAddress: blanks around it,
// full-width characters, brackets); then IPv6 text must be an IPv6 address
// as inet_pton reads it, while IPv4 text keeps the engine's reading with its
// short forms. Anything else is 非法IP地址: nonsense is never located.
std::u16string BoxQueryText(const std::u16string &input);

// Reloads every database from the executable's directory and returns the
// text of the version report of the engine's catalogue.
std::u16string ReloadAndReport();

}  // namespace ostrel
