#include "network_reading.h"

#include "text_words.h"

#include <charconv>

namespace tarnwell {
namespace {

// The operators as the IPv4 data writes them at the start of a local text,
// behind which it may name a service or a room (电信ADSL, 联通骨干网,
// 鹏博士长城宽带): the mainland's, then Taiwan's, Hong Kong's and Macau's.
// The placeholder CZ88.NET and the special blocks' words (局域网,
// 对方和您在同一内部网) begin with none of them.
constexpr std::string_view kOperators[] = {
    "电信",     "联通",       "移动",     "教育网",     "科技网",   "广电网",   "铁通",     "中移铁通",
    "中国电信", "中国联通",   "中国移动", "长城宽带",   "鹏博士",   "方正宽带", "华数",     "歌华",
    "天威有线", "珠江宽频",   "阿里云",   "腾讯云",     "华为云",   "世纪互联", "中华电信", "远传电信",
    "台湾固网", "新世纪资通", "亚太电信", "台湾大宽频", "电讯盈科", "澳门电讯",
};

// "AS" and the number, which fits 32 bits.
bool readAsNumber(std::string_view word, uint32_t &number)
{
    if (!word.starts_with("AS") || word.size() == 2)
        return false;
    const char *end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data() + 2, end, number);
    return error == std::errc() && stop == end && number != 0;
}

}  // namespace

void ReadNetwork(std::string_view localText, bool listText, AnswerFields &fields)
{
    std::string_view network = TrimBlanks(localText);
    if (listText) {
        // "AS4134 Chinanet", or "电信 AS4134" where the lists' network is
        // named by the operator the IPv4 data gives it.
        uint32_t number = 0;
        const std::size_t first = network.find(' '), last = network.rfind(' ');
        if (readAsNumber(network.substr(0, first), number))
            network = first == std::string_view::npos ? std::string_view() : TrimBlanks(network.substr(first));
        else if (last != std::string_view::npos && readAsNumber(network.substr(last + 1), number))
            network = TrimBlanks(network.substr(0, last));
        if (number != 0) {
            fields.asNumber = number;
            fields.asName = network;
        }
    }
    // The operator's word ends where a '/' or a bracket adds detail
    // (移动/数据上网公共出口, 移动(全省通用)).
    const std::string_view word = network.substr(0, std::min(network.find_first_of("/("), network.find("（")));
    if (const std::string_view *name = LongestPrefix(std::span<const std::string_view>(kOperators), TrimBlanks(word),
                                                     [](std::string_view row) { return row; }))
        fields.operatorName = *name;
}

}  // namespace tarnwell
