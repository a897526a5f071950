/*
 * Checks the little-endian byte helpers, the bounds-checked reader that walks a buffer field by
 * field, and the writer that appends fields in the layout the reader takes back. Each read moves
 * the reader's position forward. A read that does not fit returns false and changes neither its
 * output nor the position. Fits says ahead of time whether a count of fixed-size records lies
 * within what remains.
 */
#include "Core/Base/ByteReader.h"
#include "Core/Base/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ByteReader, LoadsAndStoresAreLittleEndianWithoutSignSpill)
{
    u8 bytes[4] = {};
    // Both values have the top bit of their high byte set, so reading them back would come out
    // wrong if a byte were widened with its sign.
    base::PutU32LE(bytes, 0xFF80017Fu);
    EXPECT_EQ(bytes[0], 0x7F);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(base::GetU32LE(bytes), 0xFF80017Fu);
    // Only the first two bytes are rewritten; the u16 round trip reads those two alone.
    base::PutU16LE(bytes, 0xFE01);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(base::GetU16LE(bytes), 0xFE01);
}

TEST(ByteReader, ReadsFieldsInOrderAndStopsAtTheEnd)
{
    // Layout: a u32, the raw bits of a float, then a string as a u32 length 3 followed by its
    // three bytes with no terminator.
    std::vector<u8> data(4 + 4 + 4 + 3);
    base::PutU32LE(data.data(), 0x12345678u);
    const float half = 0.5f;
    u32 bits = 0;
    std::memcpy(&bits, &half, 4);
    base::PutU32LE(data.data() + 4, bits);
    base::PutU32LE(data.data() + 8, 3);
    std::memcpy(data.data() + 12, "abc", 3);

    base::ByteReader in(data.data(), data.size());
    u32 value = 0;
    float number = 0.0f;
    std::string text;
    ASSERT_TRUE(in.ReadU32(&value));
    ASSERT_TRUE(in.ReadF32(&number));
    ASSERT_TRUE(in.ReadString(&text));
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(number, 0.5f);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(in.Remaining(), 0u);

    // The failed read at the end must leave the caller's value as it was, so 7 is stored first to
    // tell untouched from zeroed.
    value = 7;
    EXPECT_FALSE(in.ReadU32(&value));
    EXPECT_EQ(value, 7u);
}

// The writer lays fields out as the reader takes them back.
TEST(ByteWriter, WritesWhatTheReaderReads)
{
    std::vector<u8> data;
    base::ByteWriter out(data);
    out.U32s(0x12345678u, 0xFF000001u);
    out.F32s(0.5f, -2.25f);
    out.String("abc");
    out.Count(std::vector<int>(5));
    out.U8(0xEE);
    out.Bytes("xy", 2);
    // Two u32 and two f32 take 4 bytes each, the string a 4-byte length plus 3 bytes, Count a
    // 4-byte element count, U8 one byte, and Bytes 2 raw bytes with no length.
    ASSERT_EQ(data.size(), 4u * 2 + 4 * 2 + 4 + 3 + 4 + 1 + 2);
    EXPECT_EQ(data[0], 0x78); // little-endian
    EXPECT_EQ(data[7], 0xFF);

    base::ByteReader in(data.data(), data.size());
    u32 a = 0, b = 0, count = 0;
    float half = 0, negative = 0;
    std::string text;
    ASSERT_TRUE(in.ReadU32(&a) && in.ReadU32(&b) && in.ReadF32(&half) && in.ReadF32(&negative) &&
                in.ReadString(&text) && in.ReadU32(&count));
    EXPECT_EQ(a, 0x12345678u);
    EXPECT_EQ(b, 0xFF000001u);
    EXPECT_EQ(half, 0.5f);
    EXPECT_EQ(negative, -2.25f);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(count, 5u);
    // The three bytes left are the U8 and the two raw bytes, which this reader does not take.
    EXPECT_EQ(in.Remaining(), 3u);
    EXPECT_EQ(data[data.size() - 3], 0xEE);
    EXPECT_EQ(std::string(data.end() - 2, data.end()), "xy");
}

// A short read leaves both the output and the position as they were, so a reader can
// stop at the first one and keep what it has.
TEST(ByteReader, ShortReadsConsumeNothing)
{
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    // The last case claims 0xFFFFFFFF bytes with one present; adding that length to the position
    // must not wrap round and pass the bounds check.
    const Case cases[] = {
        {"empty", {}},
        {"three bytes of a u32", {1, 2, 3}},
        {"length beyond the data", {5, 0, 0, 0, 'a', 'b'}},
        {"length near 2^32", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
    };
    for (const Case& c : cases) {
        base::ByteReader in(c.bytes.data(), c.bytes.size());
        std::string text = "kept";
        EXPECT_FALSE(in.ReadString(&text)) << c.what;
        EXPECT_EQ(text, "kept") << c.what;
        EXPECT_EQ(in.Position(), 0u) << c.what;
        EXPECT_EQ(in.Remaining(), c.bytes.size()) << c.what;
    }

    // No data at all reads as an empty block whatever size is claimed.
    base::ByteReader none(nullptr, 100);
    u32 value = 9;
    EXPECT_EQ(none.Remaining(), 0u);
    EXPECT_FALSE(none.ReadU32(&value));
    EXPECT_EQ(value, 9u);
}

// The reader holds 40 bytes, so 10 records of 4 fit exactly (40) and 11 need 44.
TEST(ByteReader, FitsGuardsCountsWithoutOverflow)
{
    const std::vector<u8> data(40);
    base::ByteReader in(data.data(), data.size());
    EXPECT_TRUE(in.Fits(10, 4));
    EXPECT_FALSE(in.Fits(11, 4));
    EXPECT_TRUE(in.Fits(0xFFFFFFFFu, 0)); // records of no size always fit
    // count * size would wrap around 2^64 and look small.
    EXPECT_FALSE(in.Fits(0x4000000000000001ull, 4));
    // After 4 bytes are read, 36 remain: 9 records of 4 fit, 10 do not.
    u32 skip = 0;
    ASSERT_TRUE(in.ReadU32(&skip));
    EXPECT_TRUE(in.Fits(9, 4));
    EXPECT_FALSE(in.Fits(10, 4));
}

} // namespace
