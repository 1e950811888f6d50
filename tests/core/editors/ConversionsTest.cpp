/*
 * Unit tests for the editors' text conversions: byte fields and bit strings, type templates and
 * type codes, info cells read and shown for each value class, memo checks, free bits and level
 * words. Each test feeds text or bytes through a parser or formatter and checks the result field
 * by field. Where a conversion can fail, the tests also check that the target is left unchanged.
 * Two tests run random inputs to check that showing and reading back agree. The last tests use a
 * TestContext to check that composing a frame and changing a type leave shared state as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "editors/ByteField.h"
#include "editors/FreeData.h"
#include "editors/InfoCell.h"
#include "editors/TypeCodes.h"
#include "support/TestContext.h"

namespace vadrix {
namespace {

// The bit characters and the field kinds as the language files define them.
constexpr std::string_view kBitChars = "0.o1Il|";
constexpr std::string_view kKinds = "$+-#.oIl|";
// The lookup only matches two-letter codes that start at even offsets of this text, so "FP", which
// straddles "PF" and "PO", is refused.
constexpr std::string_view kCodes = "PFPOSFSOPSPUSSSU";

// The cases fix how bit characters read: "0000.o01" giving 1 holds only if '.' and 'o' count as 0
// bits, and "l1" giving 3 needs 'l' as a 1 bit. Eight or fewer bit characters form a bit string,
// while ten digits are read as a number.
TEST(ByteField, NumbersHexAndBitStrings) {
    struct Case {
        std::string_view text;
        std::optional<std::uint8_t> value;
    };
    const Case cases[] = {
        {"255", 255},
        {"$FF", 255},
        {"11111111", 255},  // eight characters are always a bit string
        {"IIIIIIII", 255},
        {"  ", 0},
        {"256", std::nullopt},
        {"-1", std::nullopt},
        {"0000.o01", 1},
        {".1", 1},  // "." stands late in the kinds text: a bit string
        {"l1", 3},
        {"1x", std::nullopt},
        {"..........", 0},
        {"1111111111", std::nullopt},  // a number, and too big
        {"|||||||||", std::nullopt},   // nine bits do not fit a byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseByteField(c.text, kBitChars, kKinds), c.value) << c.text;
    // BitString writes the given number of bits, highest first, with bits[0] for 0 and bits[1] for
    // 1: 0x08 gives bit 3 set, "00001000".
    const char bits[2] = {'0', '1'};
    EXPECT_EQ(BitString(255, 8, bits), "11111111");
    EXPECT_EQ(BitString(0x08, 8, bits), "00001000");
}

TEST(TypeTemplate, ReadsFieldsAndFallsBackToDefaults) {
    // The text holds Da, Lg and TelNr, then a colon and hex pairs, one per byte; 18 hex digits
    // fill B[0] to B[8].
    const TypeTemplate t = ParseTypeTemplate("3 04 00040 : 0100000000000000FF");
    EXPECT_EQ(t.Da, 3);
    EXPECT_EQ(t.Lg, 4);
    EXPECT_EQ(t.TelNr, 40);
    EXPECT_EQ(t.B[0], 0x01);
    EXPECT_EQ(t.B[8], 0xFF);

    // Each unreadable or out-of-range field falls back to its own default (Da 2, Lg 4, TelNr 516)
    // without spoiling the others; "01" still gives B[0], and the unreadable pair "zz" leaves B[1]
    // at 0.
    const TypeTemplate bad = ParseTypeTemplate("x 9z 02000 : 01zz");
    EXPECT_EQ(bad.Da, 2);
    EXPECT_EQ(bad.Lg, 4);
    EXPECT_EQ(bad.TelNr, 516);
    EXPECT_EQ(bad.B[0], 0x01);
    EXPECT_EQ(bad.B[1], 0);  // an invalid pair

    TSendEntry e;
    e.Akt = 1;
    e.Sys = 5;
    // The template supplies TelNr and the type comes from the argument, while Akt and Sys set
    // beforehand stay.
    ApplyTypeTemplate(t, 12, e);
    EXPECT_EQ(e.Typ, 12);
    EXPECT_EQ(e.TelNr, 40);
    EXPECT_EQ(e.Akt, 1);
    EXPECT_EQ(e.Sys, 5);
}

TEST(TypeCode, LookupTable) {
    struct Case {
        std::string_view text;
        std::optional<int> type;
    };
    const Case cases[] = {
        {"PS6B", 6},
        {"ps6a", 5},
        {"PF6A", 5},
        {"PS6", std::nullopt},
        {"PS6C", std::nullopt},
        {"PS7", 7},
        {"PS2", 1},
        {"PF17", 17},
        {"PF18", std::nullopt},
        {"SO1", 45},
        {"SU32", 76},
        {"SU33", std::nullopt},
        {"PO1", 18},
        {"SF20", 44},
        {"PS0", std::nullopt},
        {"FP1", std::nullopt},  // only the code positions count
        {"XX1", std::nullopt},
        {"SO", std::nullopt},
        {"SOx", std::nullopt},
    };
    // Codes match without regard to case; a letter suffix such as "B" picks between neighbouring
    // types, and numbers past a code's range are refused.
    for (const Case& c : cases) EXPECT_EQ(LookupTypeCode(c.text, kCodes), c.type) << c.text;

    // A cell accepts a plain type number with blanks around it or a code; 77 and an empty cell
    // give no type.
    EXPECT_EQ(ParseTypeCell(" 76 ", kCodes), 76);
    EXPECT_EQ(ParseTypeCell("77", kCodes), std::nullopt);
    EXPECT_EQ(ParseTypeCell("so1", kCodes), 45);
    EXPECT_EQ(ParseTypeCell("", kCodes), std::nullopt);
}

// Builds a row with the given type and length and all info bytes 0, so tests can check exactly
// which bytes a read sets.
TSendEntry EntryOf(int type, int lg) {
    TSendEntry e;
    e.Typ = static_cast<std::int8_t>(type);
    e.Lg = static_cast<std::uint8_t>(lg);
    for (auto& b : e.B) b = 0;
    return e;
}

TEST(InfoCell, WordClassBothWays) {
    TSendEntry e = EntryOf(10, 4);
    // Word-class values are stored times 16 as little-endian 16-bit words in B[0..3]: 100 becomes
    // 1600 and -5 becomes -80. The hex value takes B[4].
    ASSERT_EQ(ReadInfoCell("100 -5 $12", kBitChars, e), std::nullopt);
    EXPECT_EQ(e.B[0] | (e.B[1] << 8), 100 * 16);
    EXPECT_EQ(static_cast<std::int16_t>(e.B[2] | (e.B[3] << 8)), -5 * 16);
    EXPECT_EQ(e.B[4], 0x12);
    EXPECT_EQ(FormatInfoCell(e), "100 -5 $12");
}

TEST(InfoCell, SignedClassBothWays) {
    TSendEntry e = EntryOf(8, 4);
    ASSERT_EQ(ReadInfoCell("5 -3 7 -1", kBitChars, e), std::nullopt);
    // Signed values keep their low byte in B[0..3] (-3 as 253) and their sign as one bit each in
    // B[4]: values 2 and 4 are negative, so bits 1 and 3 are set, giving 0b1010.
    const std::uint8_t expected[5] = {5, 253, 7, 255, 0b1010};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e.B[i], expected[i]) << i;
    EXPECT_EQ(FormatInfoCell(e), "5 -3 7 -1 ");
}

TEST(InfoCell, CounterAndPlainBothWays) {
    TSendEntry c = EntryOf(16, 4);
    ASSERT_EQ(ReadInfoCell("268435455 $30", kBitChars, c), std::nullopt);
    // The counter fills 28 bits (268435455 is 0x0FFFFFFF), so B[3] holds 0x0F below the flags $30,
    // giving 0x3F.
    EXPECT_EQ(c.B[3], 0x3F);
    EXPECT_EQ(FormatInfoCell(c), "268435455 $30");

    TSendEntry p = EntryOf(1, 0);
    // The plain class shows each byte as hex, so the bit string reads back as $FA.
    ASSERT_EQ(ReadInfoCell("$7D 11111010", kBitChars, p), std::nullopt);
    EXPECT_EQ(FormatInfoCell(p), "$7D $FA ");
}

// A value that does not fit the place it lands in is refused with that place's range, and
// the row keeps its bytes; nothing wraps into another value.
TEST(InfoCell, ValuesThatDoNotFitAreRefused) {
    using Kind = InfoCellFault::Kind;
    struct Case {
        int type, lg;
        std::string_view text;
        Kind kind;
        int value;
        std::int64_t lo, hi;
    };
    // Fields are type, lg, text, fault kind, the 1-based value that failed and the range reported.
    // For kTooMany, value is the count reached and hi the largest count allowed.
    const Case cases[] = {
        {1, 4, "300", Kind::kOutOfRange, 1, 0, 255},
        {1, 4, "1 9999", Kind::kOutOfRange, 2, 0, 255},
        {1, 4, "1 2 256", Kind::kOutOfRange, 3, 0, 255},
        {1, 4, "-1", Kind::kOutOfRange, 1, 0, 255},
        {1, 4, "IIIIIIIII", Kind::kOutOfRange, 1, 0, 255},  // a bit string of nine bits
        {1, 4, "1 zz", Kind::kUnreadable, 2, 0, 255},
        {1, 4, "1 2 3 4 5 6", Kind::kTooMany, 6, 0, 5},
        {1, 7, "1 2 3 4 5 6 7 8 9 10", Kind::kTooMany, 10, 0, 9},
        {8, 4, "-257", Kind::kOutOfRange, 1, -256, 255},
        {8, 4, "1 2 3 256", Kind::kOutOfRange, 4, -256, 255},
        {8, 4, "1 2 3 4 5", Kind::kTooMany, 5, 0, 4},  // the sign byte is no value
        {10, 4, "3000", Kind::kOutOfRange, 1, -2048, 2047},
        {10, 4, "1 -2049", Kind::kOutOfRange, 2, -2048, 2047},
        {10, 4, "1 2 $100", Kind::kOutOfRange, 3, 0, 255},
        {16, 4, "268435456", Kind::kOutOfRange, 1, 0, 0x0FFFFFFF},
        {16, 4, "-1", Kind::kOutOfRange, 1, 0, 0x0FFFFFFF},
        {16, 4, "5 $35", Kind::kFlags, 2, 0, 0xF0},
        {16, 4, "5 $100", Kind::kOutOfRange, 2, 0, 0xF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSendEntry e = EntryOf(c.type, c.lg);
        // A nonzero byte makes any partial write before the fault visible to the memcmp below.
        e.B[0] = 0x42;
        const TSendEntry before = e;
        const auto fault = ReadInfoCell(c.text, kBitChars, e);
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->kind, c.kind);
        EXPECT_EQ(fault->value, c.value);
        if (c.kind != Kind::kTooMany) {
            EXPECT_EQ(fault->lo, c.lo);
        }
        EXPECT_EQ(fault->hi, c.hi);
        EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
    }
    // The edges themselves fit.
    for (const auto& [type, text] :
         std::vector<std::pair<int, std::string_view>>{{1, "255 0 $FF 11111111 -0"},
                                                       {8, "-256 255 0 -1"},
                                                       {10, "-2048 2047 255"},
                                                       {16, "268435455 $F0"}}) {
        TSendEntry e = EntryOf(type, 4);
        EXPECT_EQ(ReadInfoCell(text, kBitChars, e), std::nullopt) << text;
    }
}

// Whatever bytes a row holds, its cell text reads back without a fault into bytes that show
// the same text again: editing a cell and leaving it unchanged changes nothing shown.
TEST(InfoCell, EveryCellTextReadsBackAsShown) {
    // A fixed seed keeps the 20000 random rows the same on every run.
    std::mt19937 rng(20261213);
    for (int i = 0; i < 20000; ++i) {
        TSendEntry e =
            EntryOf(static_cast<int>(rng() % (kLastListType + 1)), static_cast<int>(rng() % 8));
        for (auto& b : e.B) b = static_cast<std::uint8_t>(rng());
        const std::string shown = FormatInfoCell(e);
        TSendEntry back = e;
        ASSERT_EQ(ReadInfoCell(shown, kBitChars, back), std::nullopt)
            << "type " << int{e.Typ} << " lg " << int{e.Lg} << ": " << shown;
        EXPECT_EQ(FormatInfoCell(back), shown) << "type " << int{e.Typ} << " lg " << int{e.Lg};
    }
}

// What the memo cannot store as written is found before it is read: the reader would skip
// or limit it.
TEST(Memo, TokensThatCannotBeStoredAreFound) {
    using Kind = MemoFault::Kind;
    struct Case {
        bool levels;
        std::string_view text;
        std::optional<Kind> kind;
        int position;
    };
    // For level words the position counts tokens from 1; for free bits it counts characters from
    // 1, so the '2' in "0101 2" is at 6.
    const Case cases[] = {
        {true, "1 0 12,5 0.05 2000\r\n0", std::nullopt, 0},
        {true, "1 0 2500", Kind::kNoLevelOrDuration, 3},
        {true, "1 0.01", Kind::kNoLevelOrDuration, 2},
        {true, "x 1", Kind::kNoLevelOrDuration, 1},
        {true, "-1", Kind::kNoLevelOrDuration, 1},
        {false, "0101 1100\r\n  11", std::nullopt, 0},
        {false, "0101 2", Kind::kNoBit, 6},
    };
    for (const Case& c : cases) {
        const auto fault = c.levels ? CheckLevelWords(c.text) : CheckFreeBits(c.text);
        ASSERT_EQ(fault.has_value(), c.kind.has_value()) << c.text;
        if (!fault) continue;
        EXPECT_EQ(fault->kind, *c.kind) << c.text;
        EXPECT_EQ(fault->position, c.position) << c.text;
    }
    std::string words;
    // One word more than the limit must be reported as kTooMany.
    for (int i = 0; i < kMaxLevelWords + 1; ++i) words += "1 ";
    ASSERT_TRUE(CheckLevelWords(words).has_value());
    EXPECT_EQ(CheckLevelWords(words)->kind, Kind::kTooMany);
    // Exactly 8 * kFreeDataBytes bits pass, and one more is refused.
    EXPECT_FALSE(CheckFreeBits(std::string(8 * kFreeDataBytes, '1')).has_value());
    ASSERT_TRUE(CheckFreeBits(std::string(8 * kFreeDataBytes + 1, '1')).has_value());
}

TEST(FreeBits, ReadAndShow) {
    TSendTelegram t;
    // Bits fill bytes highest first in groups of eight; the trailing "101" is right-aligned into
    // 0x05, and showing it pads that line with six spaces.
    ReadFreeBits("1010 0011\r\n1111 0000\r\n101", t);
    EXPECT_EQ(t.DataCount, 19);
    EXPECT_EQ(t.Data[0], 0xA3);
    EXPECT_EQ(t.Data[1], 0xF0);
    EXPECT_EQ(t.Data[2], 0x05);
    EXPECT_EQ(FormatFreeBits(t), "1010 0011\r\n1111 0000\r\n      101");

    // Reading keeps only the first 264 bytes' worth of bits.
    std::string many(8 * 300, '1');  // more than 264 bytes of bits
    ReadFreeBits(many, t);
    EXPECT_EQ(t.DataCount, 8 * 264);
}

TEST(LevelWords, MemoTokens) {
    TSendTelegram t;
    // The first two values are the durations used for level 0 (500, from 5.0) and level 1 (1100,
    // from 11.0), as word(0) and word(2) show; the flag sets the alternation on the first level
    // word.
    const LevelTiming timing{5.0, 11.0, true};
    ReadLevelWords("1 12,5 0 2500 0.01 x", timing, t);
    ASSERT_EQ(t.DataCount, 5);
    auto word = [&](int i) {
        return static_cast<std::uint16_t>(t.Data[2 * i] | (t.Data[2 * i + 1] << 8));
    };
    using namespace levelword;
    // "2500" comes out with the same code as 2000, and "0.01" as 0.05; "x" is skipped, so five
    // words remain.
    EXPECT_EQ(word(0), (0x3000 + 1100) | kLevel1 | kAlternate);
    EXPECT_EQ(word(1), (0x3000 + 1250) | kUserNumber);
    EXPECT_EQ(word(2), (0x3000 + 500) | kAlternate);
    EXPECT_EQ(word(3), 200 | kUserNumber);
    EXPECT_EQ(word(4), (0x3000 + 5) | kUserNumber | kAlternate);

    // With the lock level not 0 the alternation starts clear.
    ReadLevelWords("0 0", LevelTiming{5.0, 11.0, false}, t);
    EXPECT_EQ(word(0) & kAlternate, 0);
    EXPECT_NE(word(1) & kAlternate, 0);
}

TEST(LevelWords, DurationCodesAndLimits) {
    // Durations below 20 are coded in hundredths under 0x3000, below 200 in tenths under 0x2000,
    // below 2000 in units under 0x1000, and above that in tens with no prefix, capped at 2041.
    EXPECT_EQ(CodeDuration(19.99), 0x3000 + 1999);
    EXPECT_EQ(CodeDuration(20), 0x2000 + 200);
    EXPECT_EQ(CodeDuration(199.9), 0x2000 + 1999);
    EXPECT_EQ(CodeDuration(200), 0x1000 + 200);
    EXPECT_EQ(CodeDuration(2000), 200);
    EXPECT_EQ(CodeDuration(30000), 2041);
    EXPECT_DOUBLE_EQ(WordDuration(0x3000 + 1250), 12.5);
    EXPECT_DOUBLE_EQ(WordDuration(200), 2000);

    TSendTelegram t;
    std::string text;
    for (int i = 0; i < 130; ++i) text += "1 ";
    ReadLevelWords(text, LevelTiming{}, t);
    EXPECT_EQ(t.DataCount, kMaxLevelWords);
}

TEST(LevelWords, FormatsWithValueTexts) {
    EXPECT_EQ(FormatNumber("%.1f", 12.5), "12.5");
    // The 2041 cap in tens is 20410, the value such a text shows.
    EXPECT_EQ(FormatNumber(">%.0f", 20410), ">20410");
    // Only the numeric conversions are filled.
    EXPECT_EQ(FormatNumber("%s%d%", 1), "%s%d%");  // foreign conversions are not filled
}

}  // namespace
}  // namespace vadrix

namespace vadrix {
namespace {

TEST(FreeBitsConversion, ComposedFrameBecomesFreeBitsWithoutSideEffects) {
    testing::TestContext tc;
    // Variant 2 with user data offset 4 and station 0's W1 of 5 gives a frame of 4 + 4 + 5 + 2
    // bytes, checked as a bit count.
    tc->general.ProtocolVariant = 2;
    tc->run.UserDataOffset = 4;
    tc->emse1.ChannelFunction = 2;
    tc->emse1.StationState[0].W1 = 5;
    TSendTelegram t;
    t.Head.Entry.Typ = 5;
    t.Head.Entry.Lg = 4;
    t.Head.Entry.Da = 0;
    t.Head.Shft = 1;
    const TSendEntry entry = t.Head.Entry;
    ConvertToFreeBits(*tc, t);
    EXPECT_EQ(t.DataCount, 8 * (4 + 4 + 5 + 2));
    EXPECT_EQ(t.Data[0], 0x68);
    EXPECT_EQ(t.Data[5], 6);  // the next sequence number
    EXPECT_EQ(std::memcmp(&t.Head.Entry, &entry, sizeof entry), 0);
    // Composing reads the station state but writes neither W2 nor the send buffer.
    EXPECT_EQ(tc->emse1.StationState[0].W2, 0u);
    EXPECT_EQ(tc->emse1.TxBuffer.FrameLen, 0);

    tc->general.ProtocolVariant = 1;
    tc->run.UserDataOffset = 8;
    ConvertToFreeBits(*tc, t);
    // Variant 1 packs its bits, so the count is no multiple of 8.
    EXPECT_EQ(t.DataCount, 69 + 2);  // the packed bits, check bits included
}

}  // namespace
}  // namespace vadrix

namespace vadrix {
namespace {

TEST(TypeChange, TemplateNameAndFieldGroups) {
    testing::TestContext tc;
    ASSERT_TRUE(tc->texts.LoadFile(std::string(VADRIX_SOURCE_DIR) + "/lang/Q5Text.usa").ok());
    TSendTelegram t;
    t.Head.Entry.Typ = 5;
    t.Head.Entry.TelNr = 77;
    t.Head.Entry.Lg = 7;
    t.Head.Entry.B[3] = 0xA5;
    t.Head.Bez.assign("mine");
    const TSendTelegram stored = t;
    // Starting at -1 makes the first call count as a change even for the same type.
    int previous = -1;
    // Filling the form keeps the stored name and entry.
    EXPECT_TRUE(ApplyTypeChange(*tc, t, previous, 5));
    EXPECT_EQ(std::memcmp(&t, &stored, sizeof t), 0);
    // The same type again is no change, so false.
    EXPECT_FALSE(ApplyTypeChange(*tc, t, previous, 5));
    EXPECT_TRUE(ApplyTypeChange(*tc, t, previous, 12));
    // A new type takes its name from text 50 + type, cut to 27 characters, and TelNr and Lg from
    // that type's template.
    EXPECT_EQ(t.Head.Bez.str(), std::string(tc->Txt(50 + 12)).substr(0, 27));
    const TypeTemplate tpl = TypeTemplateOf(*tc, 12);
    EXPECT_EQ(t.Head.Entry.TelNr, tpl.TelNr);
    EXPECT_EQ(t.Head.Entry.Lg, tpl.Lg);
    EXPECT_EQ(t.Head.Entry.Typ, 12);

    // The view flags and text numbers depend on both type and lg, as 3 with lg 2 and lg 5 shows.
    EXPECT_FALSE(TypeViewOf(44, 4).groupB);
    EXPECT_EQ(TypeViewOf(76, 4).stationLabel, 245);
    EXPECT_TRUE(TypeViewOf(3, 2).groupB);
    EXPECT_EQ(TypeViewOf(3, 2).infoFields, 2);
    EXPECT_EQ(TypeViewOf(3, 5).infoFields, 5);
    EXPECT_TRUE(TypeViewOf(78, 0).memo);
    EXPECT_EQ(TypeViewOf(77, 0).memoHint, 801);
}

}  // namespace
}  // namespace vadrix
