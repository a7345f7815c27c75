// The Chinese name of each network's operator as the IPv4 data writes it
// (电信, 联通, 移动, 教育网, 科技网, 广电网, ...): from the IPv4 ranges each AS
// announces and the local texts QQWry.dat gives those ranges.
#pragma once

#include "image_reader.h"
#include "list_database.h"
#include "load_check.h"
#include "range_list.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnwell {

// AS number (its digits) to the operator's name, UTF-8.
using OperatorNames = std::unordered_map<std::string, std::string>;

// The operator word of one QQWry.dat local text (GB18030): the part before a
// '/' or '(' ("移动/数据上网公共出口" and "移动(全省通用)" give 移动), without
// blanks around it; empty unless it holds a Chinese character, so that the
// data's placeholder "CZ88.NET" names no one.
std::string_view OperatorWord(std::string_view localText);

// For every AS of `asRanges` (a local list of IPv4 ranges, whose texts begin
// with the AS number), the word that clearly dominates the local texts of its
// addresses: the word of at least 40% of the addresses the AS announces, and
// of at least one and a half times as many as any other word. ASes without
// such a word are left out. Refused when the image's header cannot be read.
LoadCheck FindOperatorNames(const RangeList &asRanges, Image qqwry, OperatorNames &names);

// The AS number a local text begins with ("AS4134 Chinanet" gives "4134"), or
// an empty view.
std::string_view LeadingAsNumber(std::string_view localText);

// Where the country list says China, the local text of a network whose AS
// has an operator's name reads that name and the AS number ("电信 AS4134");
// other networks keep the list's text.
CountryLocalTexts ChineseOperatorTexts(const RangeList &country, const RangeList &local, const OperatorNames &names);

}  // namespace tarnwell
