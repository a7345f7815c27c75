#include "databases.h"

#include "address_reader.h"
#include "answering_database.h"
#include "embedded_ipv4.h"
#include "fields_cache.h"
#include "tarnwell.h"
#include "tarnwell_engine.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

namespace site {

namespace {

using Catalogue = std::vector<tarnwell::CatalogueEntry<std::string>>;

// The engine carried inside has no fixed texts (nothing runs its attach
// entry): a family without a database answers as the shared library would.
constexpr std::string_view kUnknownData = "未知数据";

// The name as it lies in `folder`, matched without regard to case, or the
// name itself when nothing matches.
std::string FileIn(const std::string &folder, const std::string &name)
{
    std::unique_ptr<DIR, int (*)(DIR *)> directory(opendir(folder.c_str()), closedir);
    if (directory) {
        while (const dirent *entry = readdir(directory.get()))
            if (strcasecmp(entry->d_name, name.c_str()) == 0)
                return folder + "/" + entry->d_name;
    }
    return folder + "/" + name;
}

// The slots that read `name`: MyIP.dbf fills one for each family.
std::uint32_t SlotsOfFile(const Catalogue &catalogue, const std::string &name)
{
    std::uint32_t mask = 0;
    for (const auto &entry : catalogue)
        if (entry.fileName == name)
            mask |= entry.database;
    return mask;
}

// The page's name for a slot: its file in lower case, as the window's
// report writes it, and the family where one file fills two slots.
std::string RowName(const Catalogue &catalogue, const tarnwell::CatalogueEntry<std::string> &entry)
{
    std::string name = entry.fileName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (SlotsOfFile(catalogue, entry.fileName) != entry.database)
        name += entry.family == tarnwell::Family::V4 ? " (IPv4)" : " (IPv6)";
    return name;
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
    const Catalogue catalogue = tarnwell::CatalogueUtf8();
    std::uint32_t loaded = 0;
    std::uint32_t read = 0;
    for (const auto &entry : catalogue) {
        if (read & entry.database)
            continue;
        // Each file once, for all its slots, so that they are published together.
        const std::uint32_t slots = SlotsOfFile(catalogue, entry.fileName);
        read |= slots;
        loaded |= ReloadDatabaseWithPathA(slots, FileIn(folder, entry.fileName).c_str());
    }
    return loaded;
}

Answer Locate(const tarnwell::IpAddress &address, std::uint32_t loadedMask)
{
    // The typed lookup takes no lock, so that requests on every thread of
    // the pool look up side by side.
    tarnwell::LookupResult<std::string> result = tarnwell::LookupUtf8(address);
    Answer answer{address, std::move(result.country), std::move(result.local), false, nullptr};
    answer.found = result.status == tarnwell::LookupStatus::kFound;
    if (result.status == tarnwell::LookupStatus::kNoDatabase)
        answer.country = kUnknownData;
    // The fields read the texts as the family's database writes them, as
    // Python's reading does, rather than as the slot that answered: a user's
    // range of MyIP.dbf reads as QQWry.db's or Sixlode.db's text where that is
    // loaded (IPv6 addresses that carry an IPv4 one answer from the IPv4
    // databases).
    std::uint32_t carried = 0;
    const bool ipv4Answer = !address.ipv6() || tarnwell::EmbeddedIpv4(tarnwell::ToIpv6Address(address), carried);
    answer.read = FieldsOfAnswer(answer.country, answer.local, tarnwell::AnsweringDatabase(ipv4Answer, loadedMask));
    return answer;
}

std::vector<DatabaseRow> LoadedDatabases(std::uint32_t mask)
{
    // In the order of the window's version report, which differs from the
    // slot order.
    constexpr std::uint32_t kReportOrder[] = {DB_QQWRY_DAT, DB_QQWRY_DB, DB_SIXLODE, DB_MYIP_V4, DB_MYIP_V6};
    const Catalogue catalogue = tarnwell::CatalogueUtf8();
    std::vector<DatabaseRow> rows;
    for (const std::uint32_t database : kReportOrder) {
        const auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                                        [database](const auto &slot) { return slot.database == database; });
        if (!(mask & database) || entry == catalogue.end() || !entry->loaded)
            continue;
        // The file's own edition record; none when it has no range there, or
        // one that names nothing.
        const auto &edition = entry->edition;
        rows.push_back(
            {RowName(catalogue, *entry), entry->recordCount,
             edition.status == tarnwell::LookupStatus::kFound ? edition.country + " " + edition.local : std::string()});
    }
    return rows;
}

}  // namespace site
