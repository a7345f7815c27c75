// dbconvert's command line. Without arguments it converts qqwry.dat as it
// always has; with them it builds a database from range lists, or MyIP.dbf
// from the user's ranges.
#pragma once

#include <string>
#include <vector>

namespace tarnwell {

enum class ConverterTask { QQWryDat, Refresh, Lists, Ranges, MyIp, Mmdb, Help };

struct ConverterCommand {
    ConverterTask task = ConverterTask::QQWryDat;
    std::string countryList, localList, myIpCsv, output, edition;
    std::string fillList;              // a second country list for the addresses the first leaves out
    std::string operatorsList, qqwry;  // each AS's IPv4 ranges, and the QQWry.dat that names their operators
    std::string family;                // "ipv4" or "ipv6"; empty: the lists' own
    std::string refreshList;           // a newer IPv4 country list for qqwry.dat's ranges
    std::string rangesList;            // a country list to write back as the ranges read from it
    bool mmdb = false;                 // the folder's databases as one MaxMind DB file
};

// Exit statuses: a usage error is told apart from a conversion that failed.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// `arguments` without the program's name. False, with `error` for the user,
// when the command line asks for nothing that can be done.
bool ParseCommandLine(const std::vector<std::string> &arguments, ConverterCommand &command, std::string &error);

extern const char kUsageText[];

}  // namespace tarnwell
