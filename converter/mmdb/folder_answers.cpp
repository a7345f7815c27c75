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
#include "user_ranges.h"

#include <algorithm>
#include <bit>
#include <string_view>

namespace tarnwell {
namespace {

struct Database {
    const char *name;
    uint32_t mask;
};
constexpr Database kMyIp{"MyIP.dbf", DB_MYIP_V4 | DB_MYIP_V6};
constexpr Database kQQWryDb{"QQWry.db", DB_QQWRY_DB};
constexpr Database kQQWryDat{"QQWry.dat", DB_QQWRY_DAT};
constexpr Database kSixlode{"Sixlode.db", DB_SIXLODE};

// Each database's edition is the answer of an address no real range uses, at
// the top of its family's space, as the programs' version reports read it.
constexpr uint32_t kIpv4EditionAddress = 0xFFFFFFFE;
constexpr uint32_t kMyIpV4EditionAddress = 0xFFFFFFFF;
constexpr Ipv6Address kSixlodeEditionAddress = {0, 0xFFFFFFFFFFFFFFFE};
constexpr Ipv6Address kMyIpV6EditionAddress = {0, 0xFFFFFFFFFFFFFFFF};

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

std::basic_string<tw_wchar_t> widePath(const std::string &path)
{
    const int units = multiByteToWide(CP_UTF8, path.c_str(), -1, nullptr, 0);
    std::basic_string<tw_wchar_t> wide(static_cast<std::size_t>(std::max(units, 1)), 0);
    multiByteToWide(CP_UTF8, path.c_str(), -1, wide.data(), units);
    return wide;
}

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
    file.loaded = ReloadDatabaseWithPathW(database.mask, widePath(file.path).c_str()) != 0;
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

// The first addresses of the pieces: 0 and every key, once each, in order.
std::vector<uint64_t> pieceStarts(std::vector<uint64_t> keys)
{
    keys.push_back(0);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The records of the pieces from `starts`: `ask(first, answer)` looks the
// piece's first address up and names the database that answered.
template <class Ask>
std::vector<TreePiece> answerPieces(const std::vector<uint64_t> &starts, MmdbDataSection &data, FolderAnswers &answers,
                                    Ask ask)
{
    std::vector<TreePiece> pieces;
    pieces.reserve(starts.size());
    for (const uint64_t first : starts) {
        Answer answer;
        ExportAnswer exported;
        if (!ask(first, answer, exported)) {
            pieces.push_back({first, {}});
            continue;
        }
        if (!answer.found()) {
            ++answers.unanswered;
            pieces.push_back({first, {}});
            continue;
        }
        exported.country = answer.country();
        exported.local = answer.local();
        // A database built from range lists answers its gaps as the engine
        // answers an address no database knows; to a reader of the format
        // that is an address without a record.
        if (exported.country == kUnknownText && exported.local.empty()) {
            ++answers.unknown;
            pieces.push_back({first, {}});
            continue;
        }
        ++answers.answered;
        pieces.push_back({first, {TreeRecord::kData, data.add(RecordOfAnswer(exported))}});
    }
    return pieces;
}

}  // namespace

bool AnswerFolder(FileSystem &fs, MmdbDataSection &data, FolderAnswers &answers, std::string &error)
{
    FolderFile myIp, qqwryDb, qqwryDat, sixlode;
    if (!readDatabase(fs, kMyIp, myIp, answers, error) || !readDatabase(fs, kQQWryDb, qqwryDb, answers, error) ||
        !readDatabase(fs, kQQWryDat, qqwryDat, answers, error) || !readDatabase(fs, kSixlode, sixlode, answers, error))
        return false;

    UserRangeTable userRanges;
    if (myIp.loaded && LoadUserRanges(myIp.image(), userRanges) != LoadCheck::kPassed) {
        error = myIp.path + " changed while it was read";
        return false;
    }
    Answer myIpV4Edition, myIpV6Edition, ipv4Edition, sixlodeEdition;
    GetAddress(userRanges, kMyIpV4EditionAddress, myIpV4Edition.record());
    GetAddress(userRanges, kMyIpV6EditionAddress, myIpV6Edition.record());
    const std::string myIpV4EditionText = myIpV4Edition.edition(), myIpV6EditionText = myIpV6Edition.edition();
    const bool hasMyIpV4 = myIp.loaded && userRanges.v4.keys.size() > 0;
    const bool hasMyIpV6 = myIp.loaded && userRanges.v6.keys.size() > 0;

    // IPv4: the user's ranges, then QQWry.db or else QQWry.dat, as the engine asks them.
    const FolderFile *ipv4File = qqwryDb.loaded ? &qqwryDb : qqwryDat.loaded ? &qqwryDat : nullptr;
    const char *ipv4Name = qqwryDb.loaded ? kQQWryDb.name : kQQWryDat.name;
    std::vector<uint64_t> keys;
    if (ipv4File == &qqwryDb) {
        addIpdbKeys<uint32_t>(qqwryDb.image(), keys);
        LookupLodeV4(kIpv4EditionAddress, ipv4Edition.record(), qqwryDb.image());
    } else if (ipv4File) {
        addQQWryKeys(qqwryDat.image(), keys);
        LookupQQWry(qqwryDat.image(), kIpv4EditionAddress, ipv4Edition.record());
    }
    const std::string ipv4EditionText = ipv4Edition.edition();
    if (hasMyIpV4)
        addUserKeys(userRanges.v4, keys);
    if (hasMyIpV4 || ipv4File) {
        if (hasMyIpV4)
            answers.databases.push_back(kMyIp.name);
        if (ipv4File)
            answers.databases.push_back(ipv4Name);
        answers.ipv4 = answerPieces(pieceStarts(std::move(keys)), data, answers,
                                    [&](uint64_t first, Answer &answer, ExportAnswer &exported) {
                                        const auto ip = static_cast<uint32_t>(first);
                                        Answer mine;
                                        const bool fromMyIp = hasMyIpV4 && GetAddress(userRanges, ip, mine.record());
                                        // Without the family's database the engine answers the
                                        // rest "未知数据", which the file leaves out.
                                        if (!fromMyIp && !ipv4File)
                                            return false;
                                        exported.database = fromMyIp ? kMyIp.name : ipv4Name;
                                        exported.edition = fromMyIp ? myIpV4EditionText : ipv4EditionText;
                                        LookupAddressIntV4W(ip, answer.record());
                                        return true;
                                    });
    } else {
        answers.ipv4 = {{0, {}}};
    }

    // IPv6 by /64: the user's ranges, then Sixlode.db. The lower half asked
    // is all ones, which makes no address of a block that carries IPv4 (a
    // Teredo client 0.0.0.0 locates no one), so the /64's own answer comes
    // back; 6to4 answers as IPv4 whatever its lower half, and is laid over
    // with the IPv4 subtree.
    keys.clear();
    if (sixlode.loaded) {
        addIpdbKeys<uint64_t>(sixlode.image(), keys);
        LookupLodeV6(kSixlodeEditionAddress, sixlodeEdition.record(), sixlode.image());
    }
    const std::string sixlodeEditionText = sixlodeEdition.edition();
    if (hasMyIpV6)
        addUserKeys(userRanges.v6, keys);
    if (hasMyIpV6 || sixlode.loaded) {
        keys.push_back(Ipv4CarryingBlocks::kSixToFourFirst);
        keys.push_back(Ipv4CarryingBlocks::kSixToFourLast + 1);
        if (hasMyIpV6 &&
            std::find(answers.databases.begin(), answers.databases.end(), kMyIp.name) == answers.databases.end())
            answers.databases.push_back(kMyIp.name);
        if (sixlode.loaded)
            answers.databases.push_back(kSixlode.name);
        answers.ipv6 = answerPieces(
            pieceStarts(std::move(keys)), data, answers, [&](uint64_t first, Answer &answer, ExportAnswer &exported) {
                if (first >= Ipv4CarryingBlocks::kSixToFourFirst && first <= Ipv4CarryingBlocks::kSixToFourLast)
                    return false;
                const Ipv6Address address = {~uint64_t{0}, first};
                Answer mine;
                const bool fromMyIp = hasMyIpV6 && GetAddress(userRanges, address, mine.record());
                if (!fromMyIp && !sixlode.loaded)
                    return false;
                exported.database = fromMyIp ? kMyIp.name : kSixlode.name;
                exported.edition = fromMyIp ? myIpV6EditionText : sixlodeEditionText;
                LookupAddressIntV6W(address, answer.record());
                return true;
            });
    } else {
        answers.ipv6 = {{0, {}}};
    }
    return true;
}

}  // namespace tarnwell
