// The converter's work on range lists, run from the command line: an IPDB
// file from published lists, and MyIP.dbf from the user's own ranges.
#pragma once

#include "console.h"
#include "file_system.h"
#include "myip_table.h"

#include <optional>
#include <string>

namespace tarnwell {

struct ListConversion {
    std::string countryList = {};
    std::string localList = {};  // empty when there is none
    std::string output = {};     // empty: Sixlode.db or QQWry.db, by the lists' family
    std::string edition = {};    // empty: the names of the lists
    std::string fillList = {};   // a second country list for the addresses the first leaves out; empty when none
    std::string operatorsList = {}, qqwry = {};  // each AS's IPv4 ranges and the QQWry.dat naming them
    std::optional<bool> ipv6 = {};               // the family asked for; none: the lists'
    // The program lays the special-purpose blocks over the lists; the tests of
    // the lists' own rules leave them out.
    bool specialBlocks = false;
};

struct MyIpConversion {
    std::string csv;
    std::string output;  // empty: MyIP.dbf
    DbfDate date;
};

// QQWry.dat of the current directory converted as without arguments, its
// ranges then refreshed from a newer IPv4 country list (RefreshQQWryList).
struct RefreshConversion {
    std::string countryList;    // the newer IPv4 country list
    std::string operatorsList;  // the IPv4 ranges each AS announces; empty when none
    std::string output;         // empty: qqwry.db
    std::string edition;        // empty: the country list's name
};

// A country list written back as the ranges dbconvert reads from it, one
// "start,end,code" line each in the list's order: a registry's statistics
// file as the country list it stands for.
struct RangesConversion {
    std::string list;
    std::string output;
    std::optional<bool> ipv6 = {};  // the family asked for; none: the list's
};

// Each returns false, after saying why on `err`, when it could not do its
// work; the output then keeps its earlier content.
bool convertListsToDb(FileSystem &fs, Console &console, const ListConversion &job);
bool convertRefreshedQQWry(FileSystem &fs, Console &console, const RefreshConversion &job);
bool convertListToRanges(FileSystem &fs, Console &console, const RangesConversion &job);
bool convertCsvToMyIp(FileSystem &fs, Console &console, const MyIpConversion &job);

}  // namespace tarnwell
