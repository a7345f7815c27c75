// The IPv4 data brought up to date: QQWry.dat's range list with the ranges
// whose country a newer country list contradicts answering that country.
// QQWry.dat is strong in China and ages abroad, where networks change hands
// and move; its places in China stay as they are.
#pragma once

#include "operator_names.h"
#include "range_list.h"

#include <cstdint>
#include <string>

namespace tarnwell {

struct RefreshSources {
    RangeList countries;      // the newer IPv4 country list
    RangeList ases;           // the IPv4 ranges each AS announces; empty when not given
    OperatorNames operators;  // the Chinese operators' names of those ASes
    std::string edition;      // the newer list's edition, added to QQWry.dat's own
};

struct RefreshSummary {
    uint64_t ranges = 0;     // data lines of the list
    uint64_t refreshed = 0;  // lines that took the newer list's country
    uint64_t leftChina = 0;  // of those, lines QQWry.dat placed in China
};

// The share of a range's addresses the newer list must give one other
// country for the range to take it.
constexpr double kContradicted = 0.95;

// Rewrites `list`, the first stage's range list in UTF-8 ("start\tend\t
// country\tlocal" lines ending in CR LF, behind a column header). A line
// whose country (CountryCodeOfPlace) differs from the one the newer list
// gives at least kContradicted of its addresses takes that country's Chinese
// name, and as its local text the AS announcing most of it: for a network in
// China its operator's name as the IPv4 data writes it ("电信 AS4134"), else
// the AS as the list writes it ("AS15169 Google LLC"), or nothing without an
// AS. A line in China changes only for a country outside it. The edition
// line (纯真网络) gains " + " and the newer edition in its local text.
RefreshSummary RefreshQQWryList(std::string &list, const RefreshSources &sources);

}  // namespace tarnwell
