#include "ipdb_file.h"

#include "ipdb.h"

namespace tarnwell {
namespace {

constexpr uint64_t kVersionBlockOffset = 40;
// Texts this short cost no more inline than a redirect would, so they are
// neither shared nor offered for sharing.
constexpr std::size_t kLongestUnsharedText = 2;

void putLe(std::vector<uint8_t> &bytes, uint64_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void patchLe(std::vector<uint8_t> &bytes, std::size_t at, uint64_t value)
{
    for (unsigned i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

IpdbFile::IpdbFile(unsigned ipSize, unsigned offsetSize, std::string_view versionText)
    : ipSize_(ipSize), offsetSize_(offsetSize), offsetLimit_(uint64_t{1} << (8 * offsetSize))
{
    // The version text is a C string in the file: it ends at its first zero byte.
    versionText = versionText.substr(0, versionText.find('\0'));
    // The fields in their order, at kIpdbMagicAt to kIpdbReservedAt.
    putLe(file_, kIpdbMagic, 4);
    putLe(file_, 2, 2);  // version
    putLe(file_, offsetSize_, 1);
    putLe(file_, ipSize_, 1);
    putLe(file_, 0, 8);  // recordCount, filled in by finish()
    putLe(file_, 0, 8);  // indexOffset, likewise
    putLe(file_, 0, 8);  // reserved
    static_assert(kIpdbReservedAt + 8 == kIpdbHeaderSize);
    putLe(file_, kVersionBlockOffset, 8);
    file_.insert(file_.end(), versionText.begin(), versionText.end());
    file_.push_back(0);
}

void IpdbFile::appendPart(std::string_view text)
{
    if (text.size() > kLongestUnsharedText) {
        const auto found = texts_.find(text);
        if (found != texts_.end()) {
            // The target was written before the record that holds this
            // redirect, and that record starts within reach: so does the target.
            file_.push_back(kIpdbRedirect);
            putLe(file_, found->second, offsetSize_);
            return;
        }
        texts_.emplace(text, static_cast<uint32_t>(file_.size()));
    }
    file_.insert(file_.end(), text.begin(), text.end());
    file_.push_back(0);
}

bool IpdbFile::record(std::string_view country, std::string_view local, uint64_t &offset)
{
    pair_.assign(country).append(1, '\t').append(local);
    const auto known = records_.find(pair_);
    if (known != records_.end()) {
        offset = known->second;
        return true;
    }
    // Past the reach of the index's offsets a record could never be found;
    // stopping here also keeps every offset stored in the maps in 32 bits.
    if (file_.size() >= offsetLimit_)
        return false;
    offset = file_.size();
    records_.emplace(pair_, static_cast<uint32_t>(offset));
    appendPart(country);
    appendPart(local);
    return true;
}

void IpdbFile::addEntry(uint64_t key, uint64_t record)
{
    if (entries_ > 0 && record == previousRecord_)
        return;
    putLe(index_, key, ipSize_);
    putLe(index_, record, offsetSize_);
    previousRecord_ = record;
    ++entries_;
}

std::vector<uint8_t> IpdbFile::finish()
{
    const uint64_t indexOffset = file_.size();
    file_.insert(file_.end(), index_.begin(), index_.end());
    index_ = {};
    patchLe(file_, kIpdbRecordCountAt, entries_);
    patchLe(file_, kIpdbIndexOffsetAt, indexOffset);
    return std::move(file_);
}

}  // namespace tarnwell
