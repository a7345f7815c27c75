#include "mmdb_data.h"

#include <bit>

namespace tarnwell {
namespace {

// The format's type numbers; those above 7 are written as 0 in the control
// byte and again, less 7, in the byte after it.
enum MmdbType : unsigned {
    kPointer = 1,
    kString = 2,
    kDouble = 3,
    kUint16 = 5,
    kUint32 = 6,
    kMap = 7,
    kUint64 = 9,
    kArray = 11,
    kBoolean = 14,
};

// The last big-endian `width` bytes of `value`.
void putBigEndian(uint64_t value, unsigned width, std::string &out)
{
    for (unsigned i = width; i-- > 0;)
        out += static_cast<char>(value >> (8 * i));
}

// A control byte: the type in the top three bits, the size in the low five,
// sizes from 29 on spilling into one to three bytes behind it (behind the
// extended type's byte, for the types above 7).
void putControl(MmdbType type, uint64_t size, std::string &out)
{
    const unsigned high = type <= 7 ? type << 5 : 0;
    unsigned width = 0;
    uint64_t rest = 0;
    unsigned low = static_cast<unsigned>(size);
    if (size >= 65821) {
        low = 31, width = 3, rest = size - 65821;
    } else if (size >= 285) {
        low = 30, width = 2, rest = size - 285;
    } else if (size >= 29) {
        low = 29, width = 1, rest = size - 29;
    }
    out += static_cast<char>(high | low);
    if (type > 7)
        out += static_cast<char>(type - 7);
    putBigEndian(rest, width, out);
}

// An unsigned number in as few bytes as hold it: zero has none.
void putUnsigned(MmdbType type, uint64_t value, std::string &out)
{
    const unsigned width = (std::bit_width(value) + 7) / 8;
    putControl(type, width, out);
    putBigEndian(value, width, out);
}

// The value's own control and payload; each member of a map or array by
// `member`, which decides between a pointer and the member written out.
template <class Member>
void encode(const MmdbValue &value, std::string &out, Member member)
{
    struct Visitor {
        std::string &out;
        Member &member;
        void operator()(const std::string &text)
        {
            putControl(kString, text.size(), out);
            out += text;
        }
        void operator()(uint16_t n) { putUnsigned(kUint16, n, out); }
        void operator()(uint32_t n) { putUnsigned(kUint32, n, out); }
        void operator()(uint64_t n) { putUnsigned(kUint64, n, out); }
        void operator()(bool b) { putControl(kBoolean, b ? 1 : 0, out); }
        void operator()(double d)
        {
            putControl(kDouble, 8, out);
            putBigEndian(std::bit_cast<uint64_t>(d), 8, out);
        }
        void operator()(const MmdbValue::Map &map)
        {
            putControl(kMap, map.size(), out);
            for (const auto &[key, item] : map) {
                member(MmdbValue{key});
                member(item);
            }
        }
        void operator()(const MmdbValue::Array &array)
        {
            putControl(kArray, array.size(), out);
            for (const MmdbValue &item : array)
                member(item);
        }
    };
    std::visit(Visitor{out, member}, value.value);
}

std::size_t pointerSize(uint32_t offset)
{
    if (offset < 2048)
        return 2;
    if (offset < 526336)
        return 3;
    if (offset < 134744064)
        return 4;
    return 5;
}

// Numbers and booleans are never shorter as pointers than as themselves.
bool sharable(const MmdbValue &value)
{
    return std::holds_alternative<std::string>(value.value) || std::holds_alternative<MmdbValue::Map>(value.value) ||
           std::holds_alternative<MmdbValue::Array>(value.value) || std::holds_alternative<double>(value.value);
}

}  // namespace

void EncodeMmdbValue(const MmdbValue &value, std::string &out)
{
    encode(value, out, [&out](const MmdbValue &member) { EncodeMmdbValue(member, out); });
}

void EncodeMmdbPointer(uint32_t offset, std::string &out)
{
    // Each larger size starts where the smaller ones end: its stored value is
    // the offset less what they cover.
    switch (pointerSize(offset)) {
    case 2:
        out += static_cast<char>(kPointer << 5 | offset >> 8);
        putBigEndian(offset, 1, out);
        break;
    case 3:
        offset -= 2048;
        out += static_cast<char>(kPointer << 5 | 1 << 3 | offset >> 16);
        putBigEndian(offset, 2, out);
        break;
    case 4:
        offset -= 526336;
        out += static_cast<char>(kPointer << 5 | 2 << 3 | offset >> 24);
        putBigEndian(offset, 3, out);
        break;
    default:
        out += static_cast<char>(kPointer << 5 | 3 << 3);
        putBigEndian(offset, 4, out);
        break;
    }
}

uint32_t MmdbDataSection::add(const MmdbValue &value)
{
    std::string plain;
    EncodeMmdbValue(value, plain);
    if (const auto found = offsets_.find(plain); found != offsets_.end())
        return found->second;
    const auto at = static_cast<uint32_t>(bytes_.size());
    offsets_.emplace(std::move(plain), at);
    write(value);
    return at;
}

bool MmdbDataSection::pointTo(const std::string &plain)
{
    const auto found = offsets_.find(plain);
    if (found == offsets_.end() || pointerSize(found->second) >= plain.size())
        return false;
    EncodeMmdbPointer(found->second, bytes_);
    return true;
}

void MmdbDataSection::write(const MmdbValue &value)
{
    encode(value, bytes_, [this](const MmdbValue &member) {
        if (!sharable(member)) {
            EncodeMmdbValue(member, bytes_);
            return;
        }
        std::string plain;
        EncodeMmdbValue(member, plain);
        if (pointTo(plain))
            return;
        // A value too short to point at is written where it stands, and is
        // not where later ones point either.
        if (!offsets_.contains(plain))
            offsets_.emplace(std::move(plain), static_cast<uint32_t>(bytes_.size()));
        write(member);
    });
}

}  // namespace tarnwell
