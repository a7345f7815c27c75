#include "command_line.h"

#include <string_view>

namespace tarnwell {

const char kUsageText[] =
    "Usage: dbconvert\n"
    "       dbconvert --country LIST [--local LIST] [--edition TEXT] [-o FILE]\n"
    "       dbconvert --myip RANGES.csv [-o FILE]\n"
    "\n"
    "Without arguments, converts qqwry.dat of the current directory into qqwry.db\n"
    "(by way of out-qqwry.txt; verqqwry.txt gives its edition).\n"
    "\n"
    "With --country, builds an IPDB database from CSV range lists whose lines read\n"
    "\"start,end,text...\": Sixlode.db from IPv6 lists, QQWry.db from IPv4 lists.\n"
    "  -c, --country LIST   the list that gives each range its country text; a\n"
    "                       two-letter code becomes the country's Chinese name\n"
    "  -l, --local LIST     a list that gives the local text, such as the network's\n"
    "                       name (\"start,end,2500,WIDE Project\" reads AS2500 WIDE Project)\n"
    "  -e, --edition TEXT   the edition the report shows (default: the lists' names)\n"
    "\n"
    "With --myip, writes MyIP.dbf, the table of your own ranges that answers before\n"
    "every other database, from a CSV of \"start,end,country,local\" lines. Addresses\n"
    "may take any usual form (8.8.8.0, 2001:db8::, 2001:db8::/48 with an empty end).\n"
    "\n"
    "  -o, --output FILE    the file to write (default as named above)\n"
    "  -h, --help           this text\n"
    "\n"
    "Every output is written to a temporary file and then renamed, so a failed run\n"
    "leaves the old file in place. Exit status: 0 done, 1 failed, 2 usage error.\n";

namespace {

struct Option {
    std::string_view shortName, longName;
    std::string ConverterCommand::*value;  // null for --help
};

bool takesValue(const Option &o)
{
    return o.value != nullptr;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string> &arguments, ConverterCommand &command, std::string &error)
{
    static const Option options[] = {
        {"-c", "--country", &ConverterCommand::countryList}, {"-l", "--local", &ConverterCommand::localList},
        {"-e", "--edition", &ConverterCommand::edition},     {"-o", "--output", &ConverterCommand::output},
        {"", "--myip", &ConverterCommand::myIpCsv},          {"-h", "--help", nullptr},
    };
    command = {};
    if (arguments.empty())
        return true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
        const std::string_view name = std::string_view(argument).substr(0, equals);
        const Option *option = nullptr;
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
            if (equals != std::string::npos) {
                error = std::string(name) + " takes no value";
                return false;
            }
            command.task = ConverterTask::Help;
            return true;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            error = std::string(name) + " needs a value";
            return false;
        }
        if (value.empty()) {
            error = std::string(name) + " needs a value";
            return false;
        }
        if (!(command.*option->value).empty()) {
            error = std::string(option->longName) + " given twice";
            return false;
        }
        command.*option->value = value;
    }
    if (!command.myIpCsv.empty()) {
        if (!command.countryList.empty() || !command.localList.empty() || !command.edition.empty()) {
            error = "--myip builds MyIP.dbf alone; --country, --local and --edition belong to another run";
            return false;
        }
        command.task = ConverterTask::MyIp;
        return true;
    }
    if (command.countryList.empty()) {
        error = "no --country list given";
        return false;
    }
    command.task = ConverterTask::Lists;
    return true;
}

}  // namespace tarnwell
