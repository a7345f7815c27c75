// Small readers of an answer's words, shared by the place and the network.
#pragma once

#include <span>
#include <string_view>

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

// The row whose name (`nameOf(row)`, a string_view or a C string, never
// empty) is the longest one that begins `text`, or null: "台湾省台北市" is
// 台湾省's, not 台湾's.
template <class Row, class NameOf>
const Row *LongestPrefix(std::span<const Row> rows, std::string_view text, NameOf nameOf)
{
    const Row *found = nullptr;
    std::size_t longest = 0;
    if (text.empty())
        return nullptr;
    for (const Row &row : rows) {
        const auto start = nameOf(row);
        // Most rows differ from the text at their first byte: settled before
        // a C string is measured, which cost more than the whole comparison.
        if (start[0] != text[0])
            continue;
        const std::string_view name(start);
        if (name.size() > longest && text.starts_with(name)) {
            found = &row;
            longest = name.size();
        }
    }
    return found;
}

}  // namespace tarnwell
