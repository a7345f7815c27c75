/*
 * Turns dbconvert's arguments into a ConverterCommand and holds its help text. The loop matches
 * each argument against a table that points at the command's members and stores the value there. A
 * chain of checks then picks the task from the members that are filled and refuses options that do
 * not go with it. The order of that chain decides which message a mixed command line gets. A
 * refusal returns false with `error` set and may leave the command partly filled.
 */
#include "command_line.h"

#include <string_view>

namespace tarnwell {

// The options appear again in the table of ParseCommandLine and the rules in its checks, so a
// change to one needs the other.
const char kUsageText[] =
    "Usage: dbconvert\n"
    "       dbconvert --country LIST [--local LIST] [--fill LIST]\n"
    "                 [--operators LIST --qqwry QQWRY.DAT] [--family ipv4|ipv6]\n"
    "                 [--edition TEXT] [-o FILE]\n"
    "       dbconvert --myip RANGES.csv [-o FILE]\n"
    "       dbconvert --refresh LIST [--operators LIST] [--edition TEXT] [-o FILE]\n"
    "       dbconvert --ranges LIST [--family ipv4|ipv6] -o FILE\n"
    "       dbconvert --mmdb [-o FILE]\n"
    "\n"
    "Without arguments, converts qqwry.dat of the current directory into qqwry.db\n"
    "(by way of out-qqwry.txt; verqqwry.txt gives its edition).\n"
    "\n"
    "With --refresh, does the same, then brings the ranges abroad up to date from a\n"
    "newer IPv4 country list (\"start,end,CC\"): a range whose country the list\n"
    "contradicts over nearly all its addresses takes the list's country, and the\n"
    "name of the AS announcing it (--operators: \"start,end,AS,name\") as its local\n"
    "text, a Chinese operator's name for a network in China. Places in China stay\n"
    "unless the list says the range has left China. The edition address shows\n"
    "both editions (--edition: the newer one; default: the list's name).\n"
    "\n"
    "With --country, builds an IPDB database from CSV range lists whose lines read\n"
    "\"start,end,text...\": Sixlode.db from IPv6 lists, QQWry.db from IPv4 lists.\n"
    "  -c, --country LIST   the list that gives each range its country text; a\n"
    "                       two-letter code becomes the country's Chinese name. A\n"
    "                       regional registry's delegated-extended statistics file\n"
    "                       (\"registry|cc|type|start|value|...\") is read as such\n"
    "  -l, --local LIST     a list that gives the local text, such as the network's\n"
    "                       name (\"start,end,2500,WIDE Project\" reads AS2500 WIDE Project)\n"
    "  -f, --fill LIST      a second country list, for the addresses the first leaves out\n"
    "  --operators LIST     the IPv4 ranges each AS announces (\"start,end,AS,name\");\n"
    "                       with --qqwry, a Chinese network's local text names its\n"
    "                       operator as QQWry.dat does (\"电信 AS4134\")\n"
    "  --qqwry QQWRY.DAT    the IPv4 data that names the operators\n"
    "  --family ipv4|ipv6   the family to build; a registry file holds both and\n"
    "                       gives IPv6 unless told\n"
    "  -e, --edition TEXT   the edition the report shows (default: the lists' names)\n"
    "\n"
    "Special-purpose blocks (loopback, private, link-local, documentation, multicast,\n"
    "...) answer as QQWry.dat words them (本机地址, 局域网, IANA保留地址), whatever the\n"
    "lists say about them.\n"
    "\n"
    "With --ranges, writes the ranges a country list gives as dbconvert reads it,\n"
    "one \"start,end,code\" line each in the list's order, the lines it cannot read\n"
    "left out: a registry's statistics file becomes the country list of the family\n"
    "asked for (IPv6 unless told).\n"
    "\n"
    "With --myip, writes MyIP.dbf, the table of your own ranges that answers before\n"
    "every other database, from a CSV of \"start,end,country,local\" lines. Addresses\n"
    "may take any usual form (8.8.8.0, 2001:db8::, 2001:db8::/48 with an empty end).\n"
    "\n"
    "With --mmdb, writes Tarnwell.mmdb, a MaxMind DB file (format 2.0) that answers\n"
    "every address as Tarnwell does with the databases of this directory (MyIP.dbf,\n"
    "then QQWry.db or else QQWry.dat, and Sixlode.db), for the programs that read\n"
    "that format. IPv4 lives at ::/96 there, as those programs expect; an address\n"
    "Tarnwell finds nothing for, or answers 未知数据, has no record (docs/mmdb.md).\n"
    "\n"
    "  -o, --output FILE    the file to write (default as named above)\n"
    "  -h, --help           this text\n"
    "\n"
    "Every output is written to a temporary file and then renamed, so a failed run\n"
    "leaves the old file in place. Exit status: 0 done, 1 failed, 2 usage error.\n";

namespace {

// Pointers to members let one loop store every option. A new option with a value needs a row in
// the table, a member in ConverterCommand and a place in the sums below of the tasks that refuse
// it.
struct Option {
    std::string_view shortName, longName;
    std::string ConverterCommand::*value;    // null for the options without a value
    bool ConverterCommand::*flag = nullptr;  // the option without a value that it sets; null for --help
};

bool takesValue(const Option &o)
{
    return o.value != nullptr;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string> &arguments, ConverterCommand &command, std::string &error)
{
    static const Option options[] = {
        {"-c", "--country", &ConverterCommand::countryList},
        {"-l", "--local", &ConverterCommand::localList},
        {"-e", "--edition", &ConverterCommand::edition},
        {"-o", "--output", &ConverterCommand::output},
        {"", "--myip", &ConverterCommand::myIpCsv},
        {"-f", "--fill", &ConverterCommand::fillList},
        {"", "--operators", &ConverterCommand::operatorsList},
        {"", "--qqwry", &ConverterCommand::qqwry},
        {"", "--family", &ConverterCommand::family},
        {"", "--refresh", &ConverterCommand::refreshList},
        {"", "--ranges", &ConverterCommand::rangesList},
        {"", "--mmdb", nullptr, &ConverterCommand::mmdb},
        {"-h", "--help", nullptr},
    };
    // Back to the defaults, so that nothing left from an earlier parse counts as an option given
    // twice.
    command = {};
    // No arguments keep the default task, QQWryDat. With arguments that task is out of reach: a
    // lone -o ends at the missing --country list.
    if (arguments.empty())
        return true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Only long options are split, and at the first '=': "--edition=a=b" gives the name
        // "--edition" and the value "a=b". "-o=x" stays whole and matches no row.
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
        const std::string_view name = std::string_view(argument).substr(0, equals);
        const Option *option = nullptr;
        // Several rows have an empty short name. Without the test for it, an empty argument would
        // match them instead of being reported.
        for (const Option &o : options)
            if (name == o.longName || (!o.shortName.empty() && name == o.shortName))
                option = &o;
        if (!option) {
            error = argument.starts_with("-")
                        ? "unknown option " + argument
                        : "unexpected argument " + argument + "; name the lists with --country and --local";
            return false;
        }
        if (!takesValue(*option)) {
            // The '=' itself is refused, so "--mmdb=" fails as "--mmdb=x" does.
            if (equals != std::string::npos) {
                error = std::string(name) + " takes no value";
                return false;
            }
            // Help ends the parse at once and skips the checks below: "--help --bogus" succeeds,
            // while "--bogus --help" has already failed on its first argument.
            if (!option->flag) {
                command.task = ConverterTask::Help;
                return true;
            }
            command.*option->flag = true;
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is the value even when it begins with '-'. The increment keeps the
            // loop from reading it again as an option.
            value = arguments[++i];
        } else {
            error = std::string(name) + " needs a value";
            return false;
        }
        // An empty member means "not given" to the test for repeats and to the checks after the
        // loop, so an empty value such as "--family=" must not get through.
        if (value.empty()) {
            error = std::string(name) + " needs a value";
            return false;
        }
        // "-c a --country b" is a repeat too, since both spellings fill the same member. The
        // message uses the long name whichever was typed.
        if (!(command.*option->value).empty()) {
            error = std::string(option->longName) + " given twice";
            return false;
        }
        command.*option->value = value;
    }
    if (command.mmdb) {
        // The joined text is empty only when each part is. The output is left out of the sum
        // because -o is allowed here; an option missing from such a sum would be accepted and
        // silently ignored.
        const std::string otherOptions = command.countryList + command.localList + command.edition + command.fillList +
                                         command.operatorsList + command.qqwry + command.family + command.myIpCsv +
                                         command.refreshList + command.rangesList;
        if (!otherOptions.empty()) {
            error = "--mmdb exports the databases of this directory; it takes only -o";
            return false;
        }
        command.task = ConverterTask::Mmdb;
        return true;
    }
    if (!command.refreshList.empty()) {
        // The operators list and the edition are absent from this sum because --refresh accepts
        // both. --mmdb needs no test, as that case has returned above.
        const std::string listOptions = command.countryList + command.localList + command.fillList + command.qqwry +
                                        command.family + command.myIpCsv + command.rangesList;
        if (!listOptions.empty()) {
            error = "--refresh converts qqwry.dat of this directory; it takes only --operators, --edition and -o";
            return false;
        }
        command.task = ConverterTask::Refresh;
        return true;
    }
    if (!command.myIpCsv.empty()) {
        // Unlike --refresh, this task refuses --edition and --operators as well, which leaves -o
        // as its only companion.
        const std::string listOptions = command.countryList + command.localList + command.edition + command.fillList +
                                        command.operatorsList + command.qqwry + command.family + command.rangesList;
        if (!listOptions.empty()) {
            error = "--myip builds MyIP.dbf alone; the options of range lists belong to another run";
            return false;
        }
        command.task = ConverterTask::MyIp;
        return true;
    }
    // Reached only after the tasks that refuse --family altogether, so they report the option
    // itself rather than its value. The spelling must match exactly: "IPv4" is refused.
    if (!command.family.empty() && command.family != "ipv4" && command.family != "ipv6") {
        error = "--family takes ipv4 or ipv6, not " + command.family;
        return false;
    }
    if (!command.rangesList.empty()) {
        // The family is left out of the sum, as it chooses which ranges are written; its value has
        // been checked just above.
        const std::string listOptions = command.countryList + command.localList + command.edition + command.fillList +
                                        command.operatorsList + command.qqwry;
        if (!listOptions.empty()) {
            error = "--ranges writes one list back alone; it takes only --family and -o";
            return false;
        }
        // This is the one task that the parser refuses without -o.
        if (command.output.empty()) {
            error = "--ranges needs -o FILE, the list to write";
            return false;
        }
        command.task = ConverterTask::Ranges;
        return true;
    }
    // What remains is a build from range lists, which cannot start without the country list.
    // Command lines with just --local or --family end here too.
    if (command.countryList.empty()) {
        error = "no --country list given";
        return false;
    }
    // The two tests differ exactly when one option is given without the other; both or neither
    // pass.
    if (command.operatorsList.empty() != command.qqwry.empty()) {
        error = "--operators and --qqwry go together: the AS ranges and the data that names them";
        return false;
    }
    // Here --operators implies --qqwry, so testing one of them covers the pair.
    if (!command.operatorsList.empty() && command.localList.empty()) {
        error = "--operators names the networks of a --local list; none given";
        return false;
    }
    command.task = ConverterTask::Lists;
    return true;
}

}  // namespace tarnwell
