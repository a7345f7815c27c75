// Small readers of an answer's words, shared by the place and the network.
#pragma once

#include <span>
#include <string_view>
#include <type_traits>

namespace tarnwell {

// Without the blanks around it: QQWry.dat writes its placeholder " CZ88.NET"
// and some operators ("电信 ") with one.
inline std::string_view TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The row whose name (`nameOf(row)`, a C string or a string view) is the
// longest one that begins `text`, or null: "台湾省台北市" is 台湾省's, not
// 台湾's. Most names differ from the text in their first byte, so that is
// compared first, and a C string's length is counted only where it matches.
template <class Row, class NameOf>
const Row *LongestPrefix(std::span<const Row> rows, std::string_view text, NameOf nameOf)
{
    const Row *found = nullptr;
    std::size_t longest = 0;
    if (text.empty())
        return found;
    for (const Row &row : rows) {
        const auto given = nameOf(row);
        if constexpr (std::is_same_v<decltype(given), const char *const>) {
            if (given[0] != text[0])
                continue;
        }
        const std::string_view name(given);
        if (name.size() > longest && text.starts_with(name)) {
            found = &row;
            longest = name.size();
        }
    }
    return found;
}

}  // namespace tarnwell
