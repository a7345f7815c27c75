/*
 * Finds the Chinese operator's name for AS numbers by laying the AS ranges over the entries of a
 * QQWry.dat. FindOperatorNames adds up, for each AS, how many addresses every operator word covers
 * and keeps a word only when it clearly leads. ChineseOperatorTexts then ties the names to the
 * text numbers of a local list. While counting, words and AS numbers are views into the image and
 * the list, so both must stay in place until it ends.
 */
#include "operator_names.h"

#include "codepage.h"
#include "country_names.h"
#include "qqwry.h"

#include <algorithm>
#include <vector>

namespace tarnwell {
namespace {

// Both buffers are sized for the worst case: a byte gives at most one UTF-16 unit, and a unit at
// most three bytes of UTF-8. The extra element keeps them from being empty for an empty text.
std::string gb18030ToUtf8(std::string_view text)
{
    std::vector<tw_wchar_t> wide(text.size() + 1);
    const int units = multiByteToWide(CP_GB18030, text.data(), static_cast<int>(text.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    std::string utf8(4 * static_cast<std::size_t>(units) + 1, '\0');
    const int bytes = wideToMultiByte(CP_UTF8, wide.data(), units, utf8.data(), static_cast<int>(utf8.size()));
    utf8.resize(static_cast<std::size_t>(bytes));
    return utf8;
}

struct Tally {
    // Counts all addresses of the AS, also those without an operator word, so that a share is
    // measured against the whole.
    uint64_t addresses = 0;
    std::unordered_map<std::string_view, uint64_t> words;  // views into the image
};

// The entry whose range holds `address`: the last one starting at or below it
// (the first entry when none does, as the address then lies below the data).
uint32_t entryHolding(Image image, const QQWryIndex &index, uint32_t address)
{
    // Needs entries in ascending order. With starts 0, 10 and 20, address 15 narrows [0, 3) to [1,
    // 3) and then [1, 2), which is entry 1. An empty index gives 0, so the caller still has to
    // compare with the count.
    uint32_t low = 0, high = index.count;  // the answer lies in [low, high)
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        if (QQWryEntryAt(image, index, middle).start <= address)
            low = middle;
        else
            high = middle;
    }
    return low;
}

}  // namespace

// Takes the part before the first slash or bracket, without outer blanks. A word of ASCII alone
// gives an empty view, which FindOperatorNames does not count.
std::string_view OperatorWord(std::string_view localText)
{
    // Neither byte can be the second byte of a GB18030 character.
    std::string_view word = localText.substr(0, localText.find_first_of("/("));
    while (!word.empty() && word.front() == ' ')
        word.remove_prefix(1);
    while (!word.empty() && word.back() == ' ')
        word.remove_suffix(1);
    const bool chinese = std::ranges::any_of(word, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return chinese ? word : std::string_view();
}

// "AS64500 Example" gives "64500"; "AS64500x" and "ASIA" give nothing, as digits must follow at
// once and end at a blank or the end of the text.
std::string_view LeadingAsNumber(std::string_view localText)
{
    if (!localText.starts_with("AS"))
        return {};
    const std::string_view rest = localText.substr(2);
    const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    if (digits == 0 || (digits < rest.size() && rest[digits] != ' '))
        return {};
    return rest.substr(0, digits);
}

LoadCheck FindOperatorNames(const RangeList &asRanges, Image qqwry, OperatorNames &names)
{
    QQWryIndex index;
    const LoadCheck check = ReadQQWryIndex(qqwry, index);
    if (check != LoadCheck::kPassed)
        return check;
    std::unordered_map<std::string_view, Tally> tallies;  // by AS number
    for (const auto &[first, piece] : asRanges.ranges.pieces()) {
        const std::string_view as = LeadingAsNumber(asRanges.texts[piece.record]);
        if (as.empty())
            continue;
        const auto start = static_cast<uint32_t>(first.low), last = static_cast<uint32_t>(piece.last.low);
        Tally &tally = tallies[as];
        // Widened before the sum, as a range over the whole IPv4 space holds 2^32 addresses.
        tally.addresses += uint64_t{last} - start + 1;
        for (uint32_t i = entryHolding(qqwry, index, start); i < index.count; ++i) {
            const uint32_t entryStart = QQWryEntryAt(qqwry, index, i).start;
            if (entryStart > last)
                break;
            // An entry stores only its start, so it ends one below the next start, and the last
            // one at the top of the space.
            const uint32_t entryLast = i + 1 < index.count ? QQWryEntryAt(qqwry, index, i + 1).start - 1 : 0xFFFFFFFF;
            // Skips entries with no address in common with the range or with a next start that is
            // not higher; the overlap below would wrap for them.
            if (entryLast < start || entryLast < entryStart)
                continue;
            QQWryTexts texts;
            if (!ResolveQQWryRecord(qqwry, QQWryEntryAt(qqwry, index, i).recordOffset, texts))
                continue;
            const std::string_view word = OperatorWord(texts.local);
            // Adds the overlap: a range 10 to 19 and an entry 15 to 30 share 19 - 15 + 1 = 5
            // addresses.
            if (!word.empty())
                tally.words[word] += uint64_t{std::min(last, entryLast)} - std::max(start, entryStart) + 1;
        }
    }
    names.clear();
    for (const auto &[as, tally] : tallies) {
        std::string_view best;
        uint64_t most = 0, second = 0;
        for (const auto &[word, addresses] : tally.words) {
            if (addresses > most) {
                second = most;
                most = addresses;
                best = word;
            } else {
                second = std::max(second, addresses);
            }
        }
        // The word needs two fifths of the AS's addresses and one and a half times the runner-up.
        // Of 1000 addresses, 400 against 260 passes, 400 against 270 does not. A tie fails, so the
        // map's order cannot decide a name.
        if (most > 0 && 5 * most >= 2 * tally.addresses && 2 * most >= 3 * second)
            names.emplace(as, gb18030ToUtf8(best));
    }
    return LoadCheck::kPassed;
}

CountryLocalTexts ChineseOperatorTexts(const RangeList &country, const RangeList &local, const OperatorNames &names)
{
    CountryLocalTexts renamed;
    const auto china = std::ranges::find(country.texts, ChineseCountryName("CN"));
    // When the list has no such text, this is the number of texts, one past the last valid number,
    // and so matches no text.
    renamed.countryText = static_cast<uint32_t>(china - country.texts.begin());
    for (uint32_t i = 0; i < local.texts.size(); ++i) {
        const std::string_view as = LeadingAsNumber(local.texts[i]);
        const auto name = as.empty() ? names.end() : names.find(std::string(as));
        // The AS number stays behind the name, and texts without a known AS get no entry.
        if (name != names.end())
            renamed.local.emplace(i, name->second + " AS" + std::string(as));
    }
    return renamed;
}

}  // namespace tarnwell
