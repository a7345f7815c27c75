#include "databases.h"

#include "address_reader.h"
#include "answering_database.h"
#include "embedded_ipv4.h"
#include "fields_cache.h"
#include "tarnwell.h"
#include "text_fields.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <memory>

namespace site {

namespace {

struct DatabaseFile {
    const char *name;
    std::uint32_t mask;
};

constexpr std::array<DatabaseFile, 4> kFiles = {{
    {"QQWry.dat", DB_QQWRY_DAT},
    {"QQWry.db", DB_QQWRY_DB},
    {"Sixlode.db", DB_SIXLODE},
    {"MyIP.dbf", DB_MYIP_V4 | DB_MYIP_V6},
}};

// The rows of the version report: what each slot is called and the address
// whose answer is its edition.
struct ReportRow {
    std::uint32_t bit;
    const char *file;
    const char *versionAddress;
};

constexpr std::array<ReportRow, 5> kReport = {{
    {DB_QQWRY_DAT, "qqwry.dat", "255.255.255.254"},
    {DB_QQWRY_DB, "qqwry.db", "255.255.255.254"},
    {DB_SIXLODE, "sixlode.db", "ffff:ffff:ffff:fffe::"},
    {DB_MYIP_V4, "myip.dbf (IPv4)", "255.255.255.255"},
    {DB_MYIP_V6, "myip.dbf (IPv6)", "ffff:ffff:ffff:ffff::"},
}};

constexpr std::string_view kUnknownData = "未知数据";

// The name as it lies in `folder`, matched without regard to case, or the
// name itself when nothing matches.
std::string FileIn(const std::string &folder, const char *name)
{
    std::unique_ptr<DIR, int (*)(DIR *)> directory(opendir(folder.c_str()), closedir);
    if (directory) {
        while (const dirent *entry = readdir(directory.get()))
            if (strcasecmp(entry->d_name, name) == 0)
                return folder + "/" + entry->d_name;
    }
    return folder + "/" + name;
}

}  // namespace

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == 0 ? "/" : program.substr(0, slash);
}

std::uint32_t LoadDatabases(const std::string &folder)
{
    std::uint32_t loaded = 0;
    for (const DatabaseFile &file : kFiles)
        loaded |= ReloadDatabaseWithPathA(file.mask, FileIn(folder, file.name).c_str());
    return loaded;
}

Answer Locate(const tarnwell::IpAddress &address, std::uint32_t loadedMask)
{
    // The wide forms fill the caller's buffers with no lock, so that requests
    // on every thread of the pool look up side by side. An IPDB database
    // leaves the buffers untouched for an address it has no record for, so
    // they start empty.
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t local[TARNWELL_TEXT_CAPACITY] = {};
    AddressRecordW record = {country, local};
    if (!address.ipv6())
        LookupAddressIntV4W(address.ipv4(), &record);
    else
        LookupAddressIntV6W(tarnwell::ToIpv6Address(address), &record);
    Answer answer{address, Utf8FromUtf16(country), Utf8FromUtf16(local)};
    answer.found = !answer.country.empty() && answer.country != kUnknownData;
    // The C interface does not say which slot answered: the family the
    // engine answered in (IPv6 addresses that carry an IPv4 one answer from
    // the IPv4 databases, as the engine's own test tells them) and the
    // engine's order over the loaded slots stand for it.
    std::uint32_t carried = 0;
    const bool ipv4Answer = !address.ipv6() || tarnwell::EmbeddedIpv4(tarnwell::ToIpv6Address(address), carried);
    answer.fields = FieldsOfAnswer(answer.country, answer.local, tarnwell::AnsweringDatabase(ipv4Answer, loadedMask));
    return answer;
}

std::vector<DatabaseRow> LoadedDatabases(std::uint32_t mask)
{
    std::vector<DatabaseRow> rows;
    for (const ReportRow &row : kReport) {
        if (!(mask & row.bit))
            continue;
        const Answer edition = Locate(*tarnwell::ReadAddress(row.versionAddress, tarnwell::kSiteForms), mask);
        rows.push_back(
            {row.file, GetRecordCount(static_cast<std::int32_t>(row.bit)), edition.country + " " + edition.local});
    }
    return rows;
}

}  // namespace site
