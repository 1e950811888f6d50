#include "editors/SendTextFile.h"
#include "interpret/Descriptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "support/TempDir.h"

namespace vadrix {
namespace {

constexpr char kSep = ';';

int Lines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

TSendTelegram SampleTelegram() {
    TSendTelegram t;
    t.Head.Bez.assign("Breaker 7");
    t.Head.Anst = 3;
    t.Head.Min = 15;
    t.Head.AnzT = 5;
    t.Head.Send = 4;
    t.Head.StNr = 2;
    t.Head.Entry.Typ = 12;
    t.Head.Entry.TelNr = 1023;
    t.Head.Entry.Lg = 6;
    t.Head.Entry.B[8] = 0xEE;
    t.DataCount = 3;
    t.Data[0] = 1;
    t.Data[1] = 2;
    t.Data[2] = 255;
    return t;
}

TEST(TelegramFile, RoundTripOfFourLines) {
    const TSendTelegram t = SampleTelegram();
    const std::string text = TelegramFileText(t, kSep);
    EXPECT_EQ(Lines(text), 4);

    TSendTelegram back;
    ASSERT_TRUE(ApplyTelegramFileText(text, kSep, back));
    EXPECT_EQ(back.Head.Bez.str(), "Breaker 7");
    EXPECT_EQ(back.Head.Anst, 3);
    EXPECT_EQ(back.Head.Min, 15);
    EXPECT_EQ(back.Head.Send, 4);
    EXPECT_EQ(back.Head.StNr, 2);
    EXPECT_EQ(std::memcmp(&back.Head.Entry, &t.Head.Entry, sizeof t.Head.Entry), 0);
    EXPECT_EQ(back.DataCount, 3);
    EXPECT_EQ(back.Data[2], 255);

    testing::TempDir dir;
    ASSERT_TRUE(WriteTextFile(dir.path() / "t.txt", text));
    std::string read;
    ASSERT_TRUE(ReadTextFile(dir.path() / "t.txt", read));
    EXPECT_EQ(read, text);
    EXPECT_FALSE(ReadTextFile(dir.path() / "missing.txt", read));
}

TEST(TelegramFile, BadLinesLeaveTheirPartAlone) {
    const TSendTelegram t = SampleTelegram();
    std::string header = HeaderLine(t.Head, kSep);
    const TSendTelegram fresh;

    // Fewer than three lines: nothing at all.
    TSendTelegram r;
    EXPECT_FALSE(ApplyTelegramFileText(header + "\r\n", kSep, r));

    // A header with 11 separators is ignored.
    std::string eleven = "a;1;2;3;4;5;6;7;8;9;10;11";
    TSendHeader h;
    EXPECT_FALSE(ReadHeaderLine(eleven, kSep, h));
    EXPECT_EQ(h.Bez.str(), "");

    // Typ 79 in the header: the whole header is ignored.
    TSendTelegram typ79 = t;
    typ79.Head.Entry.Typ = 79;
    EXPECT_FALSE(ReadHeaderLine(HeaderLine(typ79.Head, kSep), kSep, h));
    EXPECT_EQ(h.Anst, fresh.Head.Anst);

    // One field out of range spoils the header, while entry and data still load.
    std::string badHeader = header;
    badHeader.replace(badHeader.find(";3;"), 3, ";9;");  // Anst 9
    ASSERT_TRUE(ApplyTelegramFileText(
        badHeader + "\r\n" + EntryLine(t.Head.Entry, kSep) + "\r\n" + DataLine(t, kSep) + "\r\n",
        kSep, r));
    EXPECT_EQ(r.Head.Anst, fresh.Head.Anst);
    EXPECT_EQ(r.Head.Entry.TelNr, 1023);
    EXPECT_EQ(r.DataCount, 3);

    // A data line with a count beyond the bits of the data area, an unreadable byte or a
    // byte above 255 is not taken at all.
    TSendTelegram d;
    d.Data[5] = 99;
    for (const char* bad : {"2113;1;", "3;7;x;9;", "3;7;256;9;", "-1;"}) {
        EXPECT_FALSE(ReadDataLine(bad, kSep, d)) << bad;
        EXPECT_EQ(d.DataCount, 0) << bad;
        EXPECT_EQ(d.Data[0], 0) << bad;
    }
    EXPECT_TRUE(ReadDataLine("2112;7;8;9;", kSep, d));
    EXPECT_EQ(d.DataCount, 2112);
    EXPECT_EQ(d.Data[2], 9);
    EXPECT_EQ(d.Data[5], 0);  // the bytes behind the line's become 0

    // Without its shift line (a file of an older version) the shift stays.
    TSendTelegram shifted = t;
    shifted.Head.Shft = 2;
    const std::string three = HeaderLine(t.Head, kSep) + "\r\n" + EntryLine(t.Head.Entry, kSep) +
                              "\r\n" + DataLine(t, kSep) + "\r\n";
    ASSERT_TRUE(ApplyTelegramFileText(three, kSep, shifted));
    EXPECT_EQ(shifted.Head.Shft, 2);
}

TEST(EntryLine, PlainAndTabularForms) {
    TSendEntry e;
    e.Akt = 1;
    e.Typ = 5;
    e.B[0] = 200;
    std::string text = EntryLine(e, kSep) + "\r\nrest";
    TSendEntry r;
    std::string_view view = text;
    ASSERT_TRUE(ReadEntryLine(view, kSep, r));
    EXPECT_EQ(view, "rest");
    EXPECT_EQ(std::memcmp(&r, &e, sizeof e), 0);

    // An empty Sys or byte is 0; any value that does not fit its field spoils the line, as
    // a bad Typ does.
    std::string_view empty = "1;5;2;;100;4;;1;2;3;4;5;6;7;;";
    ASSERT_TRUE(ReadEntryLine(empty, kSep, r));
    EXPECT_EQ(r.Sys, 0);
    EXPECT_EQ(r.B[0], 0);
    EXPECT_EQ(r.B[1], 1);
    EXPECT_EQ(r.B[8], 0);
    const TSendEntry kept = r;
    for (std::string_view bad : {"1;5;2;9;100;4;0;1;2;3;4;5;6;7;8;",    // Sys 9
                                 "1;5;2;0;100;4;300;1;2;3;4;5;6;7;8;",  // B1 300
                                 "1;5;2;0;100;4;0;1;2;3;4;5;6;7;-1;",   // B9 -1
                                 "1;77;2;0;100;4;0;1;2;3;4;5;6;7;8;"}) {
        std::string_view line = bad;
        EXPECT_FALSE(ReadEntryLine(line, kSep, r)) << bad;
        EXPECT_EQ(std::memcmp(&r, &kept, sizeof r), 0) << bad;
    }
    // A telegram's entry may be of type 77 or 78, a list row's not.
    std::string_view typ78 = "0;78;2;0;100;4;0;1;2;3;4;5;6;7;8;";
    ASSERT_TRUE(ReadEntryLine(typ78, kSep, r, 0, kTypeLevelWords));
    EXPECT_EQ(r.Typ, 78);
    std::string_view shortLine = "1;5;2;0;100;4;";
    EXPECT_FALSE(ReadEntryLine(shortLine, kSep, r));

    // A telegram line of the log's export format becomes an active row; its fields count
    // from the record number at 0.
    std::string fields[25];
    for (int i = 0; i <= 24; ++i) fields[i] = "0";
    fields[9] = "99";    // station
    fields[10] = "3";    // data kind
    fields[12] = "4";    // sequence number
    fields[13] = "6";    // group
    fields[14] = "5";    // length code
    fields[15] = "777";  // telegram number
    fields[16] = "17";
    fields[24] = "";  // a byte the telegram does not have is 0
    std::string tab;
    for (int i = 0; i <= 24; ++i) tab += fields[i] + ";";
    TSendEntry t;
    t.B[8] = 99;
    std::string_view tv = tab;
    ASSERT_TRUE(ReadEntryLine(tv, kSep, t));
    EXPECT_EQ(t.Akt, 1);
    EXPECT_EQ(t.Typ, DeriveClass(777, 3, 5, true, 0));
    EXPECT_EQ(t.Da, 3);
    EXPECT_EQ(t.Sys, 6);
    EXPECT_EQ(t.Lg, 5);
    EXPECT_EQ(t.TelNr, 777);
    EXPECT_EQ(t.B[0], 17);
    EXPECT_EQ(t.B[8], 0);
    // A byte of 256 is not taken as 0: the line is refused.
    fields[24] = "256";
    tab.clear();
    for (int i = 0; i <= 24; ++i) tab += fields[i] + ";";
    const TSendEntry before = t;
    tv = tab;
    EXPECT_FALSE(ReadEntryLine(tv, kSep, t));
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
}

TEST(ListFile, FourHundredAndOneLinesAndABrokenFifthLine) {
    TSendList l;
    l.Head.Bez.assign("List");
    for (int r = 1; r <= kSendListRows; ++r) l.Row(r).TelNr = static_cast<std::uint16_t>(r);
    const std::string text = ListFileText(l, kSep);
    EXPECT_EQ(Lines(text), 401);

    // Line 5 holds row 4; breaking it lets rows 5..400 move up by one.
    std::string broken;
    std::string_view rest = text;
    for (int line = 1; !rest.empty(); ++line) {
        const std::size_t end = rest.find('\n');
        const std::string_view one = rest.substr(0, end + 1);
        broken += line == 5 ? std::string("broken\r\n") : std::string(one);
        rest.remove_prefix(end + 1);
    }
    TSendList target;
    for (int r = 1; r <= kSendListRows; ++r) target.Row(r).TelNr = 1000;
    ASSERT_TRUE(ApplyListFileText(broken, kSep, target));
    EXPECT_EQ(target.Head.Bez.str(), "List");
    EXPECT_EQ(target.Row(3).TelNr, 3);
    EXPECT_EQ(target.Row(4).TelNr, 5);
    EXPECT_EQ(target.Row(399).TelNr, 400);
    EXPECT_EQ(target.Row(400).TelNr, 1000);  // left as it was

    TSendList untouched;
    EXPECT_FALSE(ApplyListFileText("", kSep, untouched));
}

// Random telegrams and lists with every value the editors can give them, saved and loaded
// into other items: what the files carry comes back unchanged.
class FileRoundTrip : public ::testing::Test {
  protected:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // A name of up to 27 characters that may hold any of the separators.
    std::string RandomName() {
        static constexpr std::string_view kChars = "ab Z09;,\t.-_\xE4\xFC";
        std::string s;
        const int n = Pick(0, 27);
        for (int i = 0; i < n; ++i)
            s += kChars[static_cast<std::size_t>(Pick(0, static_cast<int>(kChars.size()) - 1))];
        return s;
    }
    TSendEntry RandomEntry(int lastType) {
        TSendEntry e;
        e.TelNr = static_cast<std::uint16_t>(Pick(0, 1023));
        e.Akt = static_cast<std::uint8_t>(Pick(0, 1));
        e.Lg = static_cast<std::uint8_t>(Pick(0, 7));
        for (auto& b : e.B) b = static_cast<std::uint8_t>(Pick(0, 255));
        e.Da = static_cast<std::uint8_t>(Pick(0, 3));
        e.Typ = static_cast<std::int8_t>(Pick(0, lastType));
        e.Sys = static_cast<std::uint8_t>(Pick(0, 7));
        return e;
    }
    TSendHeader RandomHeader(int lastType) {
        TSendHeader h;
        h.Bez.assign(RandomName());
        h.Anst = Pick(0, 4);
        h.Min = Pick(0, 59);
        h.AnstTNr = Pick(0, 1023);
        h.AnstDa = Pick(0, 3);
        h.AnstByte = Pick(0, 255);
        h.AnzT = Pick(0, 100000);
        h.Send = 2 * Pick(1, 2);
        h.AnzO = Pick(0, 99999);
        h.WZt = Pick(0, 1000000);
        h.StNr = Pick(0, 15);
        h.Tge = Pick(0, 1);
        h.Tfk = Pick(0, 31);
        h.Ueb = Pick(0, 1);
        h.Shft = Pick(0, 2);
        h.Entry = RandomEntry(lastType);
        return h;
    }
    // Free data as the memo leaves it for types 77 and 78, or kept from such a type.
    TSendTelegram RandomTelegram(int type) {
        TSendTelegram t;
        t.Head = RandomHeader(kLastListType);
        t.Head.Entry.Typ = static_cast<std::int8_t>(type);
        t.DataCount = Pick(0, kMaxDataLineCount);
        const int bytes = Pick(0, static_cast<int>(sizeof t.Data));
        for (int i = 0; i < bytes; ++i) t.Data[i] = static_cast<std::uint8_t>(Pick(0, 255));
        return t;
    }
    // What the file does not carry is taken from the item it was loaded into.
    static void KeepUncarried(TSendHeader& expected, const TSendHeader& into) {
        const TSendHeader carried = expected;
        expected = into;
        expected.Bez = carried.Bez;
        for (auto f : {&TSendHeader::Anst, &TSendHeader::Min, &TSendHeader::AnstTNr,
                       &TSendHeader::AnstDa, &TSendHeader::AnstByte, &TSendHeader::AnzT,
                       &TSendHeader::Send, &TSendHeader::AnzO, &TSendHeader::WZt,
                       &TSendHeader::StNr, &TSendHeader::Tge, &TSendHeader::Tfk, &TSendHeader::Ueb})
            expected.*f = carried.*f;
        expected.Entry.Typ = carried.Entry.Typ;
        expected.Entry.Da = carried.Entry.Da;
        expected.Entry.Sys = carried.Entry.Sys;
        expected.Entry.TelNr = carried.Entry.TelNr;
        expected.Entry.Lg = carried.Entry.Lg;
    }

    static constexpr char kSeparators[] = {';', '\t', ',', ' '};
    std::mt19937 rng{20261213};
};

TEST_F(FileRoundTrip, EveryTelegramOfEveryTypeComesBack) {
    for (int i = 0; i < 10 * (kTypeLevelWords + 1); ++i) {
        const int type = i % (kTypeLevelWords + 1);
        const char sep = kSeparators[i % 4];
        const TSendTelegram t = RandomTelegram(type);
        const std::string text = TelegramFileText(t, sep);
        SCOPED_TRACE(text);
        TSendTelegram into = RandomTelegram(Pick(0, kTypeLevelWords));
        TSendTelegram expected = t;
        KeepUncarried(expected.Head, into.Head);
        expected.Head.Entry = t.Head.Entry;
        expected.Head.Shft = t.Head.Shft;
        std::copy(std::begin(into.reserved144), std::end(into.reserved144), expected.reserved144);
        ASSERT_TRUE(ApplyTelegramFileText(text, sep, into));
        ASSERT_EQ(std::memcmp(&into, &expected, sizeof into), 0) << "type " << type;
    }
}

TEST_F(FileRoundTrip, EveryListComesBack) {
    for (int i = 0; i < 40; ++i) {
        const char sep = kSeparators[i % 4];
        TSendList l;
        l.Head = RandomHeader(kLastListType);
        for (TSendEntry& row : l.Rows) row = RandomEntry(kLastListType);
        const std::string text = ListFileText(l, sep);
        TSendList into;
        into.Head = RandomHeader(kLastListType);
        into.CurRow = 7;
        TSendList expected = l;
        KeepUncarried(expected.Head, into.Head);
        expected.CurRow = 7;
        ASSERT_TRUE(ApplyListFileText(text, sep, into));
        ASSERT_EQ(std::memcmp(&into, &expected, sizeof into), 0) << HeaderLine(l.Head, sep);
    }
}

}  // namespace
}  // namespace vadrix
