// The MaxMind DB data section against bytes worked by hand from the format's
// published description: each type's control byte and payload, the size
// forms, the pointer sizes, and values written once.
#include "mmdb_data.h"

#include "../fixtures/hex_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tarnwell::MmdbValue;

using fixtures::HexBytes;

std::string encoded(const MmdbValue &value)
{
    std::string out;
    tarnwell::EncodeMmdbValue(value, out);
    return HexBytes(out);
}

TEST(MmdbEncoding, ValuesAsTheFormatWritesThem)
{
    struct Case {
        MmdbValue value;
        std::string bytes;
    };
    const Case cases[] = {
        {{std::string()}, "40"},
        {{std::string("es")}, "42 65 73"},
        {{std::string("中")}, "43 e4 b8 ad"},
        {{uint16_t{0}}, "a0"},
        {{uint16_t{500}}, "a2 01 f4"},
        {{uint32_t{0xFFFFFFFF}}, "c4 ff ff ff ff"},
        // Types above 7: type 0 in the control byte, the type less 7 after it.
        {{uint64_t{1}}, "01 02 01"},
        {{uint64_t{0x0100000000}}, "05 02 01 00 00 00 00"},
        {{true}, "01 07"},
        {{false}, "00 07"},
        {{1.0}, "68 3f f0 00 00 00 00 00 00"},
        {{MmdbValue::Array{{std::string("a")}}}, "01 04 41 61"},
        {{MmdbValue::Map{{"en", {std::string("Germany")}}}}, "e1 42 65 6e 47 47 65 72 6d 61 6e 79"},
        {{MmdbValue::Map{}}, "e0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(encoded(c.value), c.bytes);
}

TEST(MmdbEncoding, LongSizesSpillIntoFollowingBytes)
{
    struct Case {
        std::size_t length;
        std::string head;  // the control bytes, before the text
    };
    const Case cases[] = {
        {28, "5c"},          {29, "5d 00"},          {284, "5d ff"},         {285, "5e 00 00"},
        {65820, "5e ff ff"}, {65821, "5f 00 00 00"}, {70000, "5f 00 10 53"},
    };
    for (const Case &c : cases) {
        std::string out;
        tarnwell::EncodeMmdbValue({std::string(c.length, 'x')}, out);
        const std::size_t headSize = (c.head.size() + 1) / 3;
        EXPECT_EQ(out.size(), headSize + c.length) << c.length;
        EXPECT_EQ(HexBytes(out.substr(0, headSize)), c.head) << c.length;
    }
}

TEST(MmdbEncoding, PointersTakeTheShortestSize)
{
    struct Case {
        uint32_t offset;
        std::string bytes;
    };
    const Case cases[] = {
        {0, "20 00"},
        {2047, "27 ff"},
        {2048, "28 00 00"},
        {526335, "2f ff ff"},
        {526336, "30 00 00 00"},
        {134744063, "37 ff ff ff"},
        // The largest size holds the offset itself, with nothing taken off.
        {134744064, "38 08 08 08 00"},
    };
    for (const Case &c : cases) {
        std::string out;
        tarnwell::EncodeMmdbPointer(c.offset, out);
        EXPECT_EQ(HexBytes(out), c.bytes) << c.offset;
    }
}

TEST(MmdbEncoding, IdenticalValuesAreWrittenOnce)
{
    tarnwell::MmdbDataSection data;
    const MmdbValue first{MmdbValue::Map{{"a", {std::string("xyz")}}}};
    const MmdbValue second{MmdbValue::Map{{"b", {std::string("xyz")}}}};
    EXPECT_EQ(data.add(first), 0u);
    EXPECT_EQ(data.add(second), 7u);
    EXPECT_EQ(data.add(first), 0u);
    EXPECT_EQ(data.add(second), 7u);
    // "xyz" (four bytes) becomes a pointer to offset 3 in the second map; the
    // key "b", as short as a pointer, stays itself.
    EXPECT_EQ(HexBytes(data.bytes()), "e1 41 61 43 78 79 7a e1 41 62 20 03");
}

TEST(MmdbEncoding, RepeatedInnerMapsBecomePointers)
{
    tarnwell::MmdbDataSection data;
    const MmdbValue names{MmdbValue::Map{{"en", {std::string("China")}}}};
    data.add({MmdbValue::Map{{"x", names}}});
    const std::size_t before = data.bytes().size();
    EXPECT_EQ(HexBytes(data.bytes()), "e1 41 78 e1 42 65 6e 45 43 68 69 6e 61");
    data.add({MmdbValue::Map{{"y", names}}});
    EXPECT_EQ(HexBytes(data.bytes().substr(before)), "e1 41 79 20 03");
}

}  // namespace
