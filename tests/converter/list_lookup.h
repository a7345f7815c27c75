// Answers from a database the converter wrote, through the engine's own
// searches, as "country|local" in UTF-8.
#pragma once

#include "codepage.h"
#include "ipdb.h"
#include "list_address.h"
#include "user_ranges.h"

#include <algorithm>
#include <string>
#include <vector>

namespace converter_test {

inline std::string utf8(const tw_wchar_t *text)
{
    char narrow[4 * TARNWELL_TEXT_CAPACITY];
    tarnwell::wideToMultiByte(tarnwell::CP_UTF8, text, -1, narrow, sizeof narrow);
    return narrow;
}

inline std::vector<uint8_t> paddedImage(const std::string &file, std::size_t padding)
{
    // Sized once and filled: growing the copy afterwards draws a false
    // -Wstringop-overflow from GCC 12 where this is inlined.
    std::vector<uint8_t> image(file.size() + padding);
    std::copy(file.begin(), file.end(), image.begin());
    return image;
}

// "(none)" when the search finds nothing; "(bad address)" for a text that
// does not read as an address.
template <class Search>
std::string answerOf(const std::string &addressText, Search search)
{
    tarnwell::IpAddress address;
    if (!tarnwell::ReadListAddress(addressText, false, address))
        return "(bad address)";
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY] = {}, local[TARNWELL_TEXT_CAPACITY] = {};
    AddressRecordW record{country, local};
    bool found;
    if (address.ipv6())
        found = search(tarnwell::ToIpv6Address(address), &record);
    else
        found = search(static_cast<uint32_t>(address.low), &record);
    return found ? utf8(country) + "|" + utf8(local) : "(none)";
}

struct IpdbAnswers {
    std::vector<uint8_t> image;
    explicit IpdbAnswers(const std::string &file) : image(paddedImage(file, tarnwell::kIpdbPadding)) {}
    bool valid() const { return tarnwell::CheckIpdbImage(image) == tarnwell::LoadCheck::kPassed; }
    std::string operator()(const std::string &address) const
    {
        return answerOf(address, [this](auto a, AddressRecordW *r) {
            if constexpr (std::is_same_v<decltype(a), uint32_t>)
                return tarnwell::LookupLodeV4(a, r, image);
            else
                return tarnwell::LookupLodeV6(a, r, image);
        });
    }
};

struct MyIpAnswers {
    tarnwell::UserRangeTable table;
    bool loaded;
    explicit MyIpAnswers(const std::string &file)
    {
        const std::vector<uint8_t> image(file.begin(), file.end());
        loaded = tarnwell::LoadUserRanges(image, table) == tarnwell::LoadCheck::kPassed;
    }
    std::string operator()(const std::string &address) const
    {
        return answerOf(address, [this](auto a, AddressRecordW *r) { return tarnwell::GetAddress(table, a, r); });
    }
};

}  // namespace converter_test
