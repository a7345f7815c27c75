// dbconvert: without arguments, turns the QQWry.dat of the current directory
// into qqwry.db by way of the range list out-qqwry.txt; with them, builds a
// database from published range lists, MyIP.dbf from the user's ranges, or
// a MaxMind DB file from the databases of the current directory.
#include "command_line.h"
#include "list_stages.h"
#include "mmdb_stage.h"
#include "program_arguments.h"
#include "stages.h"

#include <ctime>
#include <iostream>
#include <new>

namespace {

tarnwell::DbfDate today()
{
    const std::time_t now = std::time(nullptr);
    const std::tm *local = std::localtime(&now);
    if (!local)
        return {1970, 1, 1};
    return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
}

int run(tarnwell::FileSystem &fs, tarnwell::Console &console, const tarnwell::ConverterCommand &command)
{
    using tarnwell::ConverterTask;
    bool done = false;
    switch (command.task) {
    case ConverterTask::QQWryDat:
        done = tarnwell::convertDatToDb(fs, console);
        break;
    case ConverterTask::Help:
        console.out << tarnwell::kUsageText;
        return tarnwell::kExitDone;
    case ConverterTask::Lists: {
        // No family named: the lists' own.
        const std::optional<bool> ipv6 =
            command.family.empty() ? std::nullopt : std::optional<bool>(command.family == "ipv6");
        done = tarnwell::convertListsToDb(fs, console,
                                          {.countryList = command.countryList,
                                           .localList = command.localList,
                                           .output = command.output,
                                           .edition = command.edition,
                                           .fillList = command.fillList,
                                           .operatorsList = command.operatorsList,
                                           .qqwry = command.qqwry,
                                           .ipv6 = ipv6,
                                           .specialBlocks = true});
        break;
    }
    case ConverterTask::Ranges: {
        const std::optional<bool> ipv6 =
            command.family.empty() ? std::nullopt : std::optional<bool>(command.family == "ipv6");
        done = tarnwell::convertListToRanges(fs, console, {command.rangesList, command.output, ipv6});
        break;
    }
    case ConverterTask::Refresh:
        done = tarnwell::convertRefreshedQQWry(
            fs, console, {command.refreshList, command.operatorsList, command.output, command.edition});
        break;
    case ConverterTask::MyIp:
        done = tarnwell::convertCsvToMyIp(fs, console, {command.myIpCsv, command.output, today()});
        break;
    case ConverterTask::Mmdb:
        done = tarnwell::convertFolderToMmdb(fs, console, {command.output, static_cast<uint64_t>(std::time(nullptr))});
        break;
    }
    console.out.flush();
    return done ? tarnwell::kExitDone : tarnwell::kExitFailed;
}

// Output that did not reach standard output is a failed run, whatever the
// files say: the user was not told what happened.
int finished(int status)
{
    if (std::cout.flush())
        return status;
    std::cerr << "dbconvert: cannot write to standard output\n";
    return status == tarnwell::kExitDone ? tarnwell::kExitFailed : status;
}

}  // namespace

int main(int argc, char **argv)
{
    tarnwell::HoldStandardStreams();
    tarnwell::ConverterCommand command;
    std::string error;
    if (!tarnwell::ParseCommandLine(tarnwell::ProgramArguments(argc, argv), command, error)) {
        std::cerr << "dbconvert: " << error << "\nTry 'dbconvert --help' for more information.\n";
        return tarnwell::kExitUsage;
    }
    std::string edition;
    if (!tarnwell::TextArgumentToUtf8(command.edition, edition)) {
        std::cerr << "dbconvert: --edition is not valid text in the encoding of the locale\n"
                     "Try 'dbconvert --help' for more information.\n";
        return tarnwell::kExitUsage;
    }
    command.edition = edition;
#ifdef _WIN32
    const auto fs = tarnwell::MakeWindowsFileSystem();
#else
    const auto fs = tarnwell::MakePosixFileSystem();
#endif
    tarnwell::Console console{std::cout, std::cerr};
    try {
        return finished(run(*fs, console, command));
    } catch (const std::bad_alloc &) {
        // Every output goes to a temporary file first, so nothing half-written
        // has taken the place of a good file.
        std::cout.flush();
        std::cerr << "dbconvert: out of memory; no output file was replaced\n";
        return tarnwell::kExitFailed;
    }
}
