// Address texts: the coarse tests that pick a reader, the readers that turn
// any text into a number, and the fixed-width texts whose byte order is the
// numeric order.
#pragma once

#include "tarnwell.h"

#include <cstddef>
#include <cstdint>

namespace tarnwell {

bool IsIpv4A(const char *text);
bool IsIpv4W(const tw_wchar_t *text);
// Judges a UTF-16 copy of 100 units; a text that does not fit is not IPv6.
bool IsIpv6A(const char *text);
bool IsIpv6W(const tw_wchar_t *text);

// The readers accept any text and never fail. Numbers are read as strtoul does
// with a 32-bit unsigned long, whatever the host's long.
uint32_t StrToIpv4A(const char *text);
uint32_t StrToIpv4W(const tw_wchar_t *text);
Ipv6Address *StrToIpv6A(Ipv6Address *number, const char *text);
Ipv6Address *StrToIpv6W(Ipv6Address *number, const tw_wchar_t *text);

// The quick way for a text of digits and dots only: true, with the number
// StrToIpv4 would read, when the text is one (it is then not IPv6 either);
// false for any other text, which the general tests and readers take.
bool ReadPlainDottedA(const char *text, uint32_t &ip);
bool ReadPlainDottedW(const tw_wchar_t *text, uint32_t &ip);

// Likewise for a text of hex digits and colons only, in the usual forms:
// true, with the number StrToIpv6 would read, when the text is one (it is
// then IPv6); false for any other text.
bool ReadPlainIpv6A(const char *text, Ipv6Address &number);
bool ReadPlainIpv6W(const tw_wchar_t *text, Ipv6Address &number);

std::size_t lstrcntA(const char *text, const char *set);
std::size_t lstrcntW(const tw_wchar_t *text, const tw_wchar_t *set);
const char *lstrrchrposA(const char *start, int ch, const char *end);
const tw_wchar_t *lstrrchrposW(const tw_wchar_t *start, int ch, const tw_wchar_t *end);

// "%03d.%03d.%03d.%03d": always 15 characters and a terminator.
constexpr std::size_t kPaddedIpv4Size = 16;
void FormatPaddedIpv4(uint32_t ip, char (&out)[kPaddedIpv4Size]);

// "%04X%04X%04X%04X" of groups 7 to 4: always 16 characters and a terminator.
constexpr std::size_t kIpv6PrefixSize = 17;
void FormatIpv6Prefix(uint64_t upperHalf, char (&out)[kIpv6PrefixSize]);

}  // namespace tarnwell
