// Any text through the address tests, readers and string functions, the loose
// ones and the strict one, in the narrow form and as UTF-16, through the text lookups with nothing loaded, and
// as a lookup's text through its conversion to UTF-8.
#include "address_reader.h"
#include "address_text.h"
#include "address_writer.h"
#include "codepage.h"
#include "fuzz_support.h"
#include "network.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

template <class Char, class IsIpv4, class IsIpv6, class StrToIpv4, class StrToIpv6, class Count, class Find>
void exercise(const std::basic_string<Char> &text, IsIpv4 isIpv4, IsIpv6 isIpv6, StrToIpv4 strToIpv4,
              StrToIpv6 strToIpv6, Count count, Find find)
{
    isIpv4(text.c_str());
    isIpv6(text.c_str());
    strToIpv4(text.c_str());
    Ipv6Address number{};
    strToIpv6(&number, text.c_str());
    // The set is the text's own tail, so sets of every length occur.
    count(text.c_str(), text.c_str() + text.size() / 2);
    const Char *begin = text.c_str();
    find(begin, text.empty() ? ':' : static_cast<int>(text[0]), begin + text.size());
}

bool sameNumber(const Ipv6Address &a, const Ipv6Address &b)
{
    return a.low == b.low && a.high == b.high;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string narrow(reinterpret_cast<const char *>(data), size);
    narrow = narrow.substr(0, narrow.find('\0'));
    std::basic_string<tw_wchar_t> wide;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const tw_wchar_t unit = static_cast<tw_wchar_t>(data[i] | data[i + 1] << 8);
        if (unit == 0)
            break;
        wide.push_back(unit);
    }
    namespace tw = tarnwell;
    // The one-pass reader of plain dotted texts must read what the general
    // readers read, on every text it takes.
    uint32_t quick;
    if (tw::ReadPlainDottedA(narrow.c_str(), quick) &&
        (quick != tw::StrToIpv4A(narrow.c_str()) || tw::IsIpv6A(narrow.c_str())))
        std::abort();
    if (tw::ReadPlainDottedW(wide.c_str(), quick) &&
        (quick != tw::StrToIpv4W(wide.c_str()) || tw::IsIpv6W(wide.c_str())))
        std::abort();
    // So must the one-pass reader of plain IPv6 texts. (The W test tries that
    // reader first; the A test judges a UTF-16 copy with the general one.)
    Ipv6Address plain, general;
    if (tw::ReadPlainIpv6A(narrow.c_str(), plain) &&
        (!tw::IsIpv6A(narrow.c_str()) || !sameNumber(plain, *tw::StrToIpv6A(&general, narrow.c_str()))))
        std::abort();
    if (tw::ReadPlainIpv6W(wide.c_str(), plain) && !sameNumber(plain, *tw::StrToIpv6W(&general, wide.c_str())))
        std::abort();
    // Every program's forms take what the strict reading takes, as the same
    // address but for the site's mapping; what it reads is written as a text
    // it reads back.
    if (const std::optional<tw::IpAddress> strict = tw::ReadAddress(narrow)) {
        if (tw::ReadAddress(narrow, tw::kListForms) != strict ||
            tw::ReadAddress(narrow, tw::kSiteForms) != tw::Unmapped(*strict) ||
            tw::ReadAddress(tw::AddressText(*strict)) != strict)
            std::abort();
    }
    tw::ReadAddress(std::u16string(wide.begin(), wide.end()));
    const std::optional<tw::Network> network = tw::ReadNetwork(narrow, tw::kListForms);
    if (network && !tw::Contains(*network, tw::LastAddress(*network)))
        std::abort();
    exercise(narrow, tw::IsIpv4A, tw::IsIpv6A, tw::StrToIpv4A, tw::StrToIpv6A, tw::lstrcntA, tw::lstrrchrposA);
    exercise(wide, tw::IsIpv4W, tw::IsIpv6W, tw::StrToIpv4W, tw::StrToIpv6W, tw::lstrcntW, tw::lstrrchrposW);

    // A lookup's texts are converted by reading whole blocks of their 256-unit
    // buffers, past the terminator: that must write what converting each text
    // alone writes.
    tw_wchar_t text[TARNWELL_TEXT_CAPACITY];
    std::fill(std::begin(text), std::end(text), static_cast<tw_wchar_t>(0xD800));
    const size_t units = std::min<size_t>(wide.size(), TARNWELL_TEXT_CAPACITY - 1);
    std::copy_n(wide.c_str(), units, text);
    text[units] = 0;
    char quickCountry[TARNWELL_TEXT_CAPACITY], quickLocal[TARNWELL_TEXT_CAPACITY], alone[TARNWELL_TEXT_CAPACITY];
    tw::WideRecordToMultiByte(tw::CP_UTF8, AddressRecordW{text, text}, AddressRecordA{quickCountry, quickLocal},
                              TARNWELL_TEXT_CAPACITY);
    tw::wideToMultiByte(tw::CP_UTF8, text, -1, alone, TARNWELL_TEXT_CAPACITY);
    if (std::strcmp(quickCountry, alone) != 0 || std::strcmp(quickLocal, alone) != 0)
        std::abort();

    fuzzing::Result wideResult;
    char country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordA narrowResult{country, local};
    LookupAddressA(narrow.c_str(), &narrowResult);
    LookupAddressW(wide.c_str(), &wideResult.record);
    return 0;
}
