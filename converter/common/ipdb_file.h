// An IPDB file assembled in memory: the header, the version text, one record
// per distinct pair of texts (a repeated text shared through a redirect to
// where it was first written), and the index, in address order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwell {

class IpdbFile {
public:
    // `ipSize` 4 for IPv4 keys, 8 for IPv6 /64 prefixes; `offsetSize` 3 or 4.
    // The version text ends at its first zero byte, as a C string in the file.
    IpdbFile(unsigned ipSize, unsigned offsetSize, std::string_view versionText);

    // The offset of the record for these two texts, written now unless an
    // earlier one holds the same pair. False, with nothing written, when the
    // record would lie beyond what the file's offsets can reach.
    bool record(std::string_view country, std::string_view local, uint64_t &offset);

    // Entries must come in ascending key order. One that names the record of
    // the entry before it adds nothing, since the file stores no end
    // addresses, and is left out.
    void addEntry(uint64_t key, uint64_t record);

    // Appends the index, fills in the two header fields that depend on it,
    // and hands over the file's bytes.
    std::vector<uint8_t> finish();

    uint64_t size() const { return file_.size(); }
    uint64_t offsetLimit() const { return offsetLimit_; }
    uint64_t entryCount() const { return entries_; }

private:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using TextOffsets = std::unordered_map<std::string, uint32_t, StringHash, std::equal_to<>>;

    void appendPart(std::string_view text);

    unsigned ipSize_;
    unsigned offsetSize_;
    uint64_t offsetLimit_;
    std::vector<uint8_t> file_;
    std::vector<uint8_t> index_;
    uint64_t entries_ = 0;
    uint64_t previousRecord_ = 0;
    // Pair texts (COUNTRY, TAB, LOCAL) to the offset of their record, and
    // single texts to where they were written inline. Two maps, because a
    // record's offset is not the offset of a text equal to its pair text.
    TextOffsets records_;
    TextOffsets texts_;
    std::string pair_;
};

}  // namespace tarnwell
