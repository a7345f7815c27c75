#include "folder_answers.h"

#include "codepage.h"
#include "converter_files.h"
#include "image_reader.h"
#include "ipdb.h"
#include "ipv4_in_ipv6.h"
#include "list_database.h"
#include "mmdb_record.h"
#include "qqwry.h"
#include "tarnwell.h"
#include "tarnwell_embedded.h"
#include "tarnwell_engine.h"
#include "text_conversion.h"
#include "user_ranges.h"

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnwell {
namespace {

// The export reads the databases as the engine asks them: in each family the
// user's ranges, then IPv4's QQWry.db or else QQWry.dat, and IPv6's
// Sixlode.db. Their files and bits are the engine's slot table's.
constexpr uint32_t kReadOrder[] = {DB_MYIP_V4, DB_QQWRY_DB, DB_QQWRY_DAT, DB_SIXLODE};

const SlotTableEntry &slotOf(uint32_t bit)
{
    // Every DB_* bit has its row.
    const std::span<const SlotTableEntry> table = SlotTable();
    return *std::find_if(table.begin(), table.end(), [bit](const SlotTableEntry &row) { return row.slotMask == bit; });
}

struct Database {
    std::string name;  // its file, as the engine looks for it
    uint32_t mask;     // the bits of every slot the file fills
};

Database databaseOf(uint32_t bit)
{
    Database database{WideToNarrow(CP_UTF8, slotOf(bit).fileName), 0};
    for (const SlotTableEntry &row : SlotTable())
        if (WideToNarrow(CP_UTF8, row.fileName) == database.name)
            database.mask |= row.slotMask;
    return database;
}

// Each database's edition is the answer of the slot's edition address, as
// the programs' version reports read it.
uint32_t ipv4EditionAddress(uint32_t bit)
{
    return slotOf(bit).editionAddress.ipv4();
}

Ipv6Address ipv6EditionAddress(uint32_t bit)
{
    return ToIpv6Address(slotOf(bit).editionAddress);
}

// A lookup's two texts. A lookup that finds nothing leaves the caller's texts
// as they were, so they start as a text no database holds (a noncharacter).
class Answer {
public:
    Answer() { country_[0] = 0xFFFF, country_[1] = 0, local_[0] = 0; }
    AddressRecordW *record() { return &record_; }
    bool found() const { return !(country_[0] == 0xFFFF && country_[1] == 0); }
    std::string country() const { return utf8(country_); }
    std::string local() const { return utf8(local_); }
    // The two texts as a version report shows them, without a blank at the
    // end when the local text is empty.
    std::string edition() const
    {
        if (!found())
            return {};
        const std::string second = local();
        return second.empty() ? country() : country() + " " + second;
    }

private:
    static std::string utf8(const tw_wchar_t *text)
    {
        // A unit becomes at most three bytes, a pair of them four.
        char bytes[3 * TARNWELL_TEXT_CAPACITY + 1];
        const int written = wideToMultiByte(CP_UTF8, text, -1, bytes, sizeof bytes);
        return written > 0 ? std::string(bytes) : std::string();
    }
    tw_wchar_t country_[TARNWELL_TEXT_CAPACITY];
    tw_wchar_t local_[TARNWELL_TEXT_CAPACITY];
    AddressRecordW record_{country_, local_};
};

// One database file of the folder, as this run and the engine read it.
struct FolderFile {
    std::string path;
    std::string bytes;  // IPDB images carry the padding their lookups read into
    bool loaded = false;
    Image image() const { return {reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()}; }
};

// Reads the file and has the engine load it into its slots; a file that is
// absent empties them.
bool readDatabase(FileSystem &fs, const Database &database, FolderFile &file, FolderAnswers &answers,
                  std::string &error)
{
    file.path = FindFileName(fs, database.name);
    FileError fileError;
    const bool present = ReadWholeFile(fs, file.path, file.bytes, fileError);
    if (!present && !fileError.missing) {
        error = fileError.reason;
        return false;
    }
    file.loaded = ReloadDatabaseWithPathW(database.mask, NarrowToWide(CP_UTF8, file.path).c_str()) != 0;
    if (present && !file.loaded) {
        // The engine answers without it, and so does the export.
        const LoadCheck check = DatabaseLoadCheck(1u << std::countr_zero(database.mask));
        answers.refused.push_back(file.path + (check != LoadCheck::kPassed
                                                   ? std::string(": ") + LoadCheckText(check)
                                                   : std::string(": the engine could not load it")));
    }
    if (file.loaded) {
        answers.files.push_back(file.path);
        if (database.mask & (DB_QQWRY_DB | DB_SIXLODE))
            file.bytes.append(kIpdbPadding, '\0');
    }
    return true;
}

template <class Key>
void addIpdbKeys(Image image, std::vector<uint64_t> &keys)
{
    IpdbLayout layout;
    if (ReadIpdbLayout(image, layout) != LoadCheck::kPassed)
        return;
    for (uint64_t k = 0; k < layout.recordCount; ++k)
        if (Key key; readLe(image, IpdbEntryAt(layout, k), key))
            keys.push_back(key);
}

void addQQWryKeys(Image image, std::vector<uint64_t> &keys)
{
    QQWryIndex index;
    if (ReadQQWryIndex(image, index) != LoadCheck::kPassed)
        return;
    for (uint32_t i = 0; i < index.count; ++i)
        keys.push_back(QQWryEntryAt(image, index, i).start);
}

template <class Key>
void addUserKeys(const UserRangeIndex<Key> &index, std::vector<uint64_t> &keys)
{
    for (uint64_t k = 0; k < index.keys.size(); ++k)
        keys.push_back(index.keys.key(k));
}

// A family's databases as the engine asks them: the user's ranges first,
// then the family's own file.
struct FamilySources {
    const Database *user = nullptr;      // MyIP.dbf
    bool userRanges = false;             // MyIP.dbf holds ranges of the family
    const Database *database = nullptr;  // the family's file, when one loaded
    std::string userEdition, databaseEdition;
};

// The records of the family's pieces, one from each of `keys`:
// `inUserRanges(first)` tells whether MyIP.dbf holds the piece,
// `lookUp(first, answer)` asks the engine, false for a piece that another
// subtree will answer.
template <class InUserRanges, class LookUp>
std::vector<TreePiece> answerFamily(const FamilySources &sources, std::vector<uint64_t> keys, MmdbDataSection &data,
                                    FolderAnswers &answers, InUserRanges inUserRanges, LookUp lookUp)
{
    if (!sources.userRanges && !sources.database)
        return {{0, {}}};
    for (const Database *database : {sources.userRanges ? sources.user : nullptr, sources.database})
        if (database &&
            std::find(answers.databases.begin(), answers.databases.end(), database->name) == answers.databases.end())
            answers.databases.push_back(database->name);
    keys.push_back(0);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    std::vector<TreePiece> pieces;
    pieces.reserve(keys.size());
    std::unordered_map<std::string, uint32_t> recorded;
    for (const uint64_t first : keys) {
        const bool mine = sources.userRanges && inUserRanges(first);
        Answer answer;
        // Without the family's database the engine answers what the user's
        // ranges leave "未知数据", which the file leaves out.
        if ((!mine && !sources.database) || !lookUp(first, answer)) {
            pieces.push_back({first, {}});
            continue;
        }
        if (!answer.found()) {
            ++answers.unanswered;
            pieces.push_back({first, {}});
            continue;
        }
        const Database &answering = mine ? *sources.user : *sources.database;
        ExportAnswer exported{answer.country(), answer.local(), answering.name, answering.mask,
                              mine ? sources.userEdition : sources.databaseEdition};
        // A database built from range lists answers its gaps as the engine
        // answers an address no database knows; to a reader of the format
        // that is an address without a record.
        if (exported.country == kUnknownText && exported.local.empty()) {
            ++answers.unknown;
            pieces.push_back({first, {}});
            continue;
        }
        ++answers.answered;
        // Most answers recur across many pieces: each is read into its
        // record once. Within a family the database names its edition too.
        std::string key = exported.country;
        key.append(1, '\0').append(exported.local).append(1, '\0').append(exported.database);
        auto [known, added] = recorded.try_emplace(std::move(key), 0);
        if (added)
            known->second = data.add(RecordOfAnswer(exported));
        pieces.push_back({first, {TreeRecord::kData, known->second}});
    }
    return pieces;
}

// The edition of a file from the answer at its version address.
template <class LookUpOwn>
std::string editionOf(LookUpOwn lookUpOwn)
{
    Answer answer;
    lookUpOwn(answer.record());
    return answer.edition();
}

}  // namespace

std::vector<std::string> ExportedDatabases()
{
    std::vector<std::string> names;
    for (const uint32_t bit : kReadOrder)
        names.push_back(databaseOf(bit).name);
    return names;
}

bool AnswerFolder(FileSystem &fs, MmdbDataSection &data, FolderAnswers &answers, std::string &error)
{
    const Database dbMyIp = databaseOf(DB_MYIP_V4), dbQQWryDb = databaseOf(DB_QQWRY_DB),
                   dbQQWryDat = databaseOf(DB_QQWRY_DAT), dbSixlode = databaseOf(DB_SIXLODE);
    FolderFile myIp, qqwryDb, qqwryDat, sixlode;
    if (!readDatabase(fs, dbMyIp, myIp, answers, error) || !readDatabase(fs, dbQQWryDb, qqwryDb, answers, error) ||
        !readDatabase(fs, dbQQWryDat, qqwryDat, answers, error) ||
        !readDatabase(fs, dbSixlode, sixlode, answers, error))
        return false;
    UserRangeTable userRanges;
    if (myIp.loaded && LoadUserRanges(myIp.image(), userRanges) != LoadCheck::kPassed) {
        error = myIp.path + " changed while it was read";
        return false;
    }

    // IPv4: the user's ranges, then QQWry.db or else QQWry.dat.
    FamilySources ipv4;
    ipv4.user = &dbMyIp;
    std::vector<uint64_t> keys;
    ipv4.userRanges = myIp.loaded && userRanges.v4.keys.size() > 0;
    addUserKeys(userRanges.v4, keys);
    ipv4.userEdition = editionOf([&](AddressRecordW *r) { GetAddress(userRanges, ipv4EditionAddress(DB_MYIP_V4), r); });
    if (qqwryDb.loaded) {
        ipv4.database = &dbQQWryDb;
        addIpdbKeys<uint32_t>(qqwryDb.image(), keys);
        ipv4.databaseEdition =
            editionOf([&](AddressRecordW *r) { LookupLodeV4(ipv4EditionAddress(DB_QQWRY_DB), r, qqwryDb.image()); });
    } else if (qqwryDat.loaded) {
        ipv4.database = &dbQQWryDat;
        addQQWryKeys(qqwryDat.image(), keys);
        ipv4.databaseEdition =
            editionOf([&](AddressRecordW *r) { LookupQQWry(qqwryDat.image(), ipv4EditionAddress(DB_QQWRY_DAT), r); });
    }
    answers.ipv4 = answerFamily(
        ipv4, std::move(keys), data, answers,
        [&](uint64_t first) {
            Answer scratch;
            return GetAddress(userRanges, static_cast<uint32_t>(first), scratch.record());
        },
        [](uint64_t first, Answer &answer) {
            LookupAddressIntV4W(static_cast<uint32_t>(first), answer.record());
            return true;
        });

    // IPv6 by /64: the user's ranges, then Sixlode.db. The lower half asked
    // is all ones, which makes no address of a block that carries IPv4 (a
    // Teredo client 0.0.0.0 locates no one), so the /64's own answer comes
    // back; 6to4 answers as IPv4 whatever its lower half, and is laid over
    // with the IPv4 subtree.
    FamilySources ipv6;
    ipv6.user = &dbMyIp;
    keys = {Ipv4CarryingBlocks::kSixToFourFirst, Ipv4CarryingBlocks::kSixToFourLast + 1};
    ipv6.userRanges = myIp.loaded && userRanges.v6.keys.size() > 0;
    addUserKeys(userRanges.v6, keys);
    ipv6.userEdition = editionOf([&](AddressRecordW *r) { GetAddress(userRanges, ipv6EditionAddress(DB_MYIP_V6), r); });
    if (sixlode.loaded) {
        ipv6.database = &dbSixlode;
        addIpdbKeys<uint64_t>(sixlode.image(), keys);
        ipv6.databaseEdition =
            editionOf([&](AddressRecordW *r) { LookupLodeV6(ipv6EditionAddress(DB_SIXLODE), r, sixlode.image()); });
    }
    const auto askedAddress = [](uint64_t first) { return Ipv6Address{~uint64_t{0}, first}; };
    answers.ipv6 = answerFamily(
        ipv6, std::move(keys), data, answers,
        [&](uint64_t first) {
            Answer scratch;
            return GetAddress(userRanges, askedAddress(first), scratch.record());
        },
        [&](uint64_t first, Answer &answer) {
            if (first >= Ipv4CarryingBlocks::kSixToFourFirst && first <= Ipv4CarryingBlocks::kSixToFourLast)
                return false;
            LookupAddressIntV6W(askedAddress(first), answer.record());
            return true;
        });
    return true;
}

}  // namespace tarnwell
