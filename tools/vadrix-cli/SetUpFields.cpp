/*
 * Maps a raw set-up image onto a flat table of named fields and converts each field between its
 * bytes and a line of text. A FieldBuilder walks the nested records under a key prefix and a byte
 * base, adding one Field per member with its offset, type, element count and accepted values. The
 * table's order is the order in which the constructor calls the Add functions, and Listing writes
 * the fields in that order. Assign parses and range-checks a value before it writes any byte.
 * CheckTogether and DeriveFields cover the rules and values that span several fields.
 */
#include "SetUpFields.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "app/Context.h"
#include "common/TextIds.h"
#include "common/TextTable.h"
#include "editors/NumberText.h"
#include "editors/SendListRows.h"
#include "filters/Filter.h"

namespace vadrix::cli {
namespace {

// Upper bound for counters and focus indexes that take any non-negative 32-bit value.
constexpr std::int64_t kAnyInt = INT32_MAX;
// Characters of a name text; its stored form takes one more byte, which makes 28 bytes.
constexpr std::size_t kNameChars = 27;
// Lines of each channel block, listed as line1 to line3.
constexpr int kLines = 3;
constexpr int kFilterRows = 4;
// The largest value each filter row accepts: record number, frame length, station, object.
constexpr std::int64_t kFilterRowMax[kFilterRows] = {INT32_MAX, 261, 127, 1023};
// Telegrams may also hold the free bit string (77) and the level sequence (78); list rows
// only the protocol's types.
constexpr std::int64_t kLastTelegramType = 78;
// Upper bound of the Typ field in send-list rows; header entries of telegrams use
// kLastTelegramType.
constexpr std::int64_t kLastListType = 76;
// Upper bound of DataCount, 8 * 264 = 2112.
constexpr std::int64_t kMaxFreeBits = 8 * 264;
constexpr std::int64_t kMaxStationNumber = 127;

// Maps a member's C++ type to its FieldType; any type not listed falls through to kText.
template <typename T>
constexpr FieldType TypeOf() {
    if constexpr (std::is_same_v<T, std::uint8_t>) return FieldType::kU8;
    if constexpr (std::is_same_v<T, std::int8_t>) return FieldType::kI8;
    if constexpr (std::is_same_v<T, std::uint16_t>) return FieldType::kU16;
    if constexpr (std::is_same_v<T, std::int32_t>) return FieldType::kI32;
    if constexpr (std::is_same_v<T, std::uint32_t>) return FieldType::kU32;
    if constexpr (std::is_same_v<T, double>) return FieldType::kReal;
    return FieldType::kText;
}

// Bytes one element occupies in the image, used to step through arrays: element i of a kU16 array
// lies at offset + 2 * i.
std::size_t Width(FieldType t) {
    switch (t) {
        case FieldType::kU8:
        case FieldType::kI8:
            return 1;
        case FieldType::kU16:
            return 2;
        case FieldType::kI32:
        case FieldType::kU32:
            return 4;
        case FieldType::kReal:
            return 8;
        case FieldType::kText:
            return 1 + kNameChars;
    }
    return 0;
}

// Byte offset of a member inside R, measured on a static default-constructed probe, so R must be
// default-constructible.
template <typename R, typename M>
std::size_t OffsetOf(M R::*member) {
    static const R probe{};
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                    reinterpret_cast<const char*>(&probe));
}

// The size of a choice list, read as a decimal number from the text after the list's label. If
// that text does not begin with a number, n stays 0, and a range built as count - 1 then ends at
// -1.
std::int64_t ListCount(const Context& ctx, int listLabel) {
    int n = 0;
    const std::string_view text = ctx.Txt(listLabel + 1);
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

// Address of a byte offset inside the image; offsets come from Field::offset.
std::byte* At(SetUpImage& image, std::size_t offset) {
    return reinterpret_cast<std::byte*>(&image) + offset;
}
const std::byte* At(const SetUpImage& image, std::size_t offset) {
    return reinterpret_cast<const std::byte*>(&image) + offset;
}

// memcpy copies the bytes, so the image's packed offsets need no alignment.
template <typename T>
T Load(const std::byte* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Narrows to T without a range check; Assign runs Accepts first, so values reach here within the
// field's range.
template <typename T>
void Store(std::byte* p, std::int64_t v) {
    const auto t = static_cast<T>(v);
    std::memcpy(p, &t, sizeof t);
}

// Reads element i as a signed 64-bit value. Text and real fields give 0 here, because Value and
// Assign handle them before any call.
std::int64_t NumberAt(const SetUpImage& image, const Field& f, int i) {
    const std::byte* p = At(image, f.offset + static_cast<std::size_t>(i) * Width(f.type));
    switch (f.type) {
        case FieldType::kU8:
            return Load<std::uint8_t>(p);
        case FieldType::kI8:
            return Load<std::int8_t>(p);
        case FieldType::kU16:
            return Load<std::uint16_t>(p);
        case FieldType::kI32:
            return Load<std::int32_t>(p);
        case FieldType::kU32:
            return Load<std::uint32_t>(p);
        default:
            return 0;
    }
}

// Writes element i at offset + i * Width; text and real fields are left untouched.
void PutNumber(SetUpImage& image, const Field& f, int i, std::int64_t v) {
    std::byte* p = At(image, f.offset + static_cast<std::size_t>(i) * Width(f.type));
    switch (f.type) {
        case FieldType::kU8:
            return Store<std::uint8_t>(p, v);
        case FieldType::kI8:
            return Store<std::int8_t>(p, v);
        case FieldType::kU16:
            return Store<std::uint16_t>(p, v);
        case FieldType::kI32:
            return Store<std::int32_t>(p, v);
        case FieldType::kU32:
            return Store<std::uint32_t>(p, v);
        default:
            return;
    }
}

// When an allowed list is given it alone decides, and lo and hi are ignored. OneOf sets both to 0.
bool Accepts(const Field& f, std::int64_t v) {
    if (!f.allowed.empty())
        return std::find(f.allowed.begin(), f.allowed.end(), v) != f.allowed.end();
    return v >= f.lo && v <= f.hi;
}

// --- Texts: CP1252 in the file, UTF-8 in double quotes in the listing --------------------

bool NeedsEscape(unsigned char c) {
    // Control bytes, DEL, the double quote and the backslash cannot stand bare inside a quoted
    // text.
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return true;
    // The five bytes CP1252 leaves undefined have no character to show.
    return Cp1252ToUtf8(std::string(1, static_cast<char>(c))) == "\xEF\xBF\xBD";
}

// Writes a CP1252 text as a quoted UTF-8 string. Quote and backslash get a backslash in front, and
// every other byte that NeedsEscape rejects becomes \xHH in upper-case hex: a line feed, 0x0A,
// becomes \x0A.
std::string Quoted(std::string_view cp1252) {
    std::string out = "\"";
    for (const char ch : cp1252) {
        const auto c = static_cast<unsigned char>(ch);
        // Checked before NeedsEscape, so these two bytes keep their short escape and never take
        // the \x form.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (NeedsEscape(c)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            // Each byte is converted on its own; CP1252 is a single-byte set, so a byte never
            // needs its neighbour.
            out += Cp1252ToUtf8(std::string_view(&ch, 1));
        }
    }
    return out + "\"";
}

// Value of one hex digit in either case, or -1 when c is no hex digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A run of UTF-8 characters in CP1252; false when one has no place there.
bool AppendCp1252(std::string& out, std::string_view utf8) {
    const std::string converted = Utf8ToCp1252(utf8);
    // The round trip detects characters the conversion replaced or dropped: if converting back
    // does not give the input again, a character was lost.
    if (Cp1252ToUtf8(converted) != utf8) return false;
    out += converted;
    return true;
}

// A quoted text with its escapes (\" \\ \xHH), or a bare text taken as it stands.
bool Unquoted(std::string_view text, std::string& out, std::string& reason) {
    out.clear();
    // A lone double quote has size 1 and fails here, since its opening quote cannot also be its
    // closing one.
    if (!text.empty() && text.front() == '"' && (text.size() < 2 || text.back() != '"')) {
        reason = "a text that begins with a double quote ends with one";
        return false;
    }
    // Bare text is taken as is, with no escapes, so a backslash in it stays a backslash.
    if (text.empty() || text.front() != '"') {
        if (AppendCp1252(out, text)) return true;
        reason = "a character has no place in the program's character set (CP1252)";
        return false;
    }
    // Drops the surrounding quotes. Plain characters collect in run and are converted together at
    // each escape and at the end.
    text = text.substr(1, text.size() - 2);
    std::string run;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            run += text[i];
            continue;
        }
        // Flushes the characters before this escape, so out keeps the text's order.
        if (!AppendCp1252(out, run)) {
            reason = "a character has no place in the program's character set (CP1252)";
            return false;
        }
        run.clear();
        // A backslash at the very end has no following character and falls into the error branch.
        const char e = i + 1 < text.size() ? text[i + 1] : '\0';
        if (e == '"' || e == '\\') {
            out += e;
            ++i;
        } else if (e == 'x' && i + 3 < text.size() && HexValue(text[i + 2]) >= 0 &&
                   HexValue(text[i + 3]) >= 0) {
            // \xHH adds its byte directly, without conversion, so any byte 00 to FF can be
            // written: "A\x80" gives 'A' followed by 0x80.
            out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
        } else {
            reason = "a backslash starts \\\", \\\\ or \\xHH only";
            return false;
        }
    }
    // Converts the characters after the last escape, or the whole text when there was none.
    if (AppendCp1252(out, run)) return true;
    reason = "a character has no place in the program's character set (CP1252)";
    return false;
}

// --- Reals: the shortest text that reads back to the same bits -------------------------

std::string RealText(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // On a conversion error the value is written as "0".
    return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

// Splits at every comma and trims each part. Blank text gives no parts. "1,,2" gives "1", "" and
// "2", and a trailing comma adds an empty last part.
std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    if (TrimBlanks(text).empty()) return parts;
    std::size_t start = 0;
    // Going up to i == size treats the end of the text as a final comma, so the last part is
    // pushed too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',') continue;
        parts.push_back(TrimBlanks(text.substr(start, i - start)));
        start = i + 1;
    }
    return parts;
}

// Describes the accepted numbers: an allowed list {0, 32, 64} reads "0, 32 or 64", and a range
// reads "lo to hi".
std::string RangeText(const Field& f) {
    if (!f.allowed.empty()) {
        std::string s;
        for (std::size_t i = 0; i < f.allowed.size(); ++i)
            s += (i == 0                      ? ""
                  : i + 1 == f.allowed.size() ? " or "
                                              : ", ") +
                 std::to_string(f.allowed[i]);
        return s;
    }
    return std::to_string(f.lo) + " to " + std::to_string(f.hi);
}

}  // namespace

// Adds the fields of one record at a place in the image, named with a prefix.
class FieldBuilder {
  public:
    // base is the byte offset of the record inside SetUpImage; prefix ends with a dot unless it is
    // empty.
    FieldBuilder(SetUpFields& table, std::string prefix, std::size_t base)
        : table_(table), prefix_(std::move(prefix)), base_(base) {}

    // A record inside this one; an empty name adds its fields under this prefix.
    FieldBuilder Sub(const std::string& name, std::size_t offset) const {
        // An empty name keeps the prefix, so a record's members appear as if they belonged to the
        // enclosing one. Telegram headers use this to give keys such as "telegram3.Anst".
        return FieldBuilder(table_, name.empty() ? prefix_ : prefix_ + name + ".", base_ + offset);
    }

    // For an array member the element type sets the FieldType and the extent sets count, so an
    // array B[9] becomes one field with nine numbers.
    template <typename R, typename M>
    Field& Number(const char* name, const char* meaning, M R::*member, std::int64_t lo,
                  std::int64_t hi) {
        Field f;
        f.key = prefix_ + name;
        f.meaning = meaning;
        f.offset = base_ + OffsetOf(member);
        if constexpr (std::is_array_v<M>) {
            f.type = TypeOf<std::remove_extent_t<M>>();
            f.count = static_cast<int>(std::extent_v<M>);
        } else {
            f.type = TypeOf<M>();
        }
        f.lo = lo;
        f.hi = hi;
        return Add(std::move(f));
    }
    template <typename R, typename M>
    Field& OneOf(const char* name, const char* meaning, M R::*member,
                 std::vector<std::int64_t> allowed) {
        // Adds the field with the range 0 to 0 and then sets the allowed list, which overrides
        // that range in Accepts.
        Field& f = Number(name, meaning, member, 0, 0);
        f.allowed = std::move(allowed);
        return f;
    }
    // Real fields carry no range; Assign only requires a finite number.
    template <typename R>
    Field& Real(const char* name, const char* meaning, double R::*member) {
        Field f;
        f.key = prefix_ + name;
        f.meaning = meaning;
        f.offset = base_ + OffsetOf(member);
        f.type = FieldType::kReal;
        return Add(std::move(f));
    }
    template <typename R, std::size_t N>
    Field& Text(const char* name, const char* meaning, PString<N> R::*member) {
        Field f;
        f.key = prefix_ + name;
        f.meaning = meaning;
        f.offset = base_ + OffsetOf(member);
        f.type = FieldType::kText;
        // The PString capacity N includes one more byte than the characters it holds, so a
        // PString<28> takes at most 27 characters.
        f.maxChars = N - 1;
        return Add(std::move(f));
    }

  private:
    // Returns a reference into fields_, which stays valid only until the next Add grows the
    // vector, so callers use it at once.
    Field& Add(Field f) {
        // Records the field's future position before pushing it. emplace keeps the first entry for
        // a key, so a repeated key would keep finding the earlier field.
        table_.index_.emplace(f.key, table_.fields_.size());
        table_.fields_.push_back(std::move(f));
        return table_.fields_.back();
    }

    SetUpFields& table_;
    std::string prefix_;
    std::size_t base_;
};

namespace {

// Adds the fields of one filter record. The same layout serves both the display filter and the log
// filter.
void AddFilter(FieldBuilder b) {
    using F = TFilterRecord;
    b.Number("FocusIndex", "control focused when the filter dialog closed", &F::FocusIndex, 0,
             kAnyInt);
    b.OneOf("SizeMarker", "212 in filter files, else 0", &F::SizeMarker, {0, F::kSizeMarker});
    b.Number("SourceMask", "sources that pass, bit i for source i+1 (0: all)", &F::SourceMask, 0,
             15);
    b.Number("DataKindMask", "kinds of transmission that pass, bit k for kind k (0: all)",
             &F::DataKindMask, 0, 15);
    b.Real("FromTime", "start of the time window", &F::FromTime);
    b.Real("ToTime", "end of the time window", &F::ToTime);
    b.Number("FromEnabled", "the start of the time window applies", &F::FromEnabled, 0, 1);
    b.Number("ToEnabled", "the end of the time window applies", &F::ToEnabled, 0, 1);
    b.Number("ShowGood", "good telegrams pass", &F::ShowGood, 0, 1);
    b.Number("ShowFaulty", "faulty telegrams pass", &F::ShowFaulty, 0, 1);
    b.OneOf("RowCount", "rows of conditions in use (0 or 4)", &F::RowCount, {0, kFilterRows});
    // Rows lie back to back from Rows, so row r starts r * sizeof(TFilterRow) bytes in.
    for (int r = 0; r < kFilterRows; ++r) {
        FieldBuilder row =
            b.Sub("row" + std::to_string(r + 1),
                  offsetof(F, Rows) + static_cast<std::size_t>(r) * sizeof(TFilterRow));
        // Each row may name only its own field: row1 accepts 0 or 6, and row4 accepts 0 or 9.
        row.OneOf("RowField", "field the row tests (0: none, else the row's own)",
                  &TFilterRow::RowField, {0, 6 + r});
        row.Number("RowMode", "0 off, 1 is, 2 is not", &TFilterRow::RowMode, 0, 2);
        row.Number("RowValue1", "first value of the condition", &TFilterRow::RowValue1, 0,
                   kFilterRowMax[r]);
        row.Number("RowCompare", "0 equal, 1 either value, 2 within the range",
                   &TFilterRow::RowCompare, 0, 2);
        row.Number("RowValue2", "second value of the condition", &TFilterRow::RowValue2, 0,
                   kFilterRowMax[r]);
    }
}

// Takes its choice ranges from the list sizes in ctx, so the accepted values follow the texts
// loaded into the context.
void AddGeneral(FieldBuilder b, const Context& ctx) {
    using G = TGeneralParams;
    b.Number("FocusIndex", "control focused when the dialog closed", &G::FocusIndex, 0, kAnyInt);
    b.Number("ProtocolVariant", "protocol variant of the lines", &G::ProtocolVariant, 0,
             2);  // 3 and 4 are never stored
    b.Number("TrafficKind", "kind of traffic (choice list)", &G::TrafficKind, 0,
             ListCount(ctx, txt::kTrafficKindList) - 1);
    b.Number("DataSync", "1: type 3 telegrams take part in sequence numbering", &G::DataSync, 0,
             ListCount(ctx, txt::kDataSyncList) - 1);
    b.Number("Type17Option", "treatment of type 17 (choice list)", &G::Type17Option, 0,
             ListCount(ctx, txt::kType17List) - 1);
    b.Number("Scale8", "full scale of 8-bit values", &G::Scale8, 1, 255);
    b.Number("Scale11", "full scale of 11-bit values", &G::Scale11, 1, 2047);
    // The file length in use is a 32-bit word: 4000 units of 1,024,000 bytes still fit.
    b.Number("LogSize", "size of the log file in units of 1,024,000 bytes", &G::LogSize, 1, 4000);
    // Both filters share AddFilter and differ only in prefix and offset, which gives keys such as
    // "general.DisplayFilter.row2.RowMode".
    AddFilter(b.Sub("DisplayFilter", offsetof(G, DisplayFilter)));
    AddFilter(b.Sub("LogFilter", offsetof(G, LogFilter)));
}

// Adds the settings of one line of a channel; AddChannel calls it once for each of the kLines
// lines.
void AddLine(FieldBuilder b, const Context& ctx) {
    using L = TLineParams;
    b.Number("BitRate", "bit rate of the line (bit/s)", &L::BitRate, 25, 2400);
    b.Number("Mv", "modulation (choice list)", &L::Mv, 0, ListCount(ctx, txt::kModulationList) - 1);
    b.Number("CheckCode", "check bits: 0 two parity bits, 1 ten, 2 sixteen", &L::CheckCode, 0,
             ListCount(ctx, txt::kCheckCodeList) - 1);
    b.Number("SpZt", "sender lock time of the line", &L::SpZt, 1, 100000);
    b.Number("SpPl", "sender lock level (choice list)", &L::SpPl, 0,
             ListCount(ctx, txt::kLockLevelList) - 1);
    b.Number("Tol", "receiver tolerance", &L::Tol, 0, 50);
    b.Number("Df", "receiver Df setting", &L::Df, 0, 50);
}

// rates comes from the constructor's baud list. Baud accepts only its entries or 0, and BaudIndex
// accepts positions in it.
void AddChannel(FieldBuilder b, const Context& ctx, const std::vector<std::int64_t>& rates) {
    using C = TChannelBlock;
    b.Number("ComFocusIndex", "control focused when the port dialog closed", &C::ComFocusIndex, 0,
             kAnyInt);
    b.Number("ComPage", "page of the port dialog shown last", &C::ComPage, 0, 1);
    b.Number("ComNumber", "port of the channel (0: channel not in use)", &C::ComNumber, 0, 64);
    // A Baud of 0 means the rate comes from BaudIndex; CheckTogether tests any other value against
    // that index.
    std::vector<std::int64_t> bauds{0};  // 0: not set, as the monitor dialog leaves it
    bauds.insert(bauds.end(), rates.begin(), rates.end());
    b.OneOf("Baud", "baud rate (0: taken from BaudIndex)", &C::Baud, bauds);
    b.Number("BaudIndex", "baud rate as its place in the baud list", &C::BaudIndex, 0,
             static_cast<std::int64_t>(rates.size()) - 1);
    b.Number("StationAddr", "station numbers of the channel", &C::StationAddr, 0,
             kMaxStationNumber);
    b.Number("StationCount", "stations in use", &C::StationCount, 0, 15);
    b.Number("PdmFocusIndex", "control focused when the device dialog closed", &C::PdmFocusIndex, 0,
             kAnyInt);
    b.Number("PdmPage", "page of the device dialog shown last", &C::PdmPage, 0, 3);
    b.Number("Function", "channel function (choice list, 0 none)", &C::Function, 0,
             ListCount(ctx, txt::kFunctionList) - 1);
    b.Number("CycleSeconds", "interval of the cyclic request (s, 0: none)", &C::CycleSeconds, 0,
             1000000);
    b.Number("InterrogationPeriodMs", "interrogation period (ms)", &C::InterrogationPeriodMs, 0,
             1000000);
    b.Number("ClassPollCount", "class polls per cycle", &C::ClassPollCount, 0, 14);
    b.Number("Parity", "parity: 0 none, 1 odd, 2 even, 3 mark, 4 space", &C::Parity, 0,
             ListCount(ctx, txt::kParityList) - 1);
    // With a data-bits list of four items the range is 5 to 8, so item k stands for 5 + k bits.
    b.Number("DataBits", "data bits per character", &C::DataBits, 5,
             4 + ListCount(ctx, txt::kDataBitsList));
    // Stop bits start at 1, so the range ends at the list's size, not at size - 1.
    b.Number("StopBits", "stop bits per character", &C::StopBits, 1,
             ListCount(ctx, txt::kStopBitsList));
    b.Number("SpikeFilter", "spike filter (choice list)", &C::SpikeFilter, 0,
             ListCount(ctx, txt::kSpikeList) - 1);
    // Each line block starts sizeof(TLineParams) after the previous one, under the keys line1 to
    // line3.
    for (int i = 0; i < kLines; ++i)
        AddLine(b.Sub("line" + std::to_string(i + 1),
                      offsetof(C, Line) + static_cast<std::size_t>(i) * sizeof(TLineParams)),
                ctx);
    b.Number("AddrBytes", "address bytes of sources 1 to 4 (0: none)", &C::AddrBytes, 0,
             ListCount(ctx, txt::kAddrBytesList) - 1);
    b.Number("LockTimeMs", "lock time after sending (ms)", &C::LockTimeMs, 0, 10000);
    b.Number("RtsLeadMs", "RTS raised this long before sending (ms)", &C::RtsLeadMs, 0, 65535);
    b.Number("RtsLagMs", "RTS held this long after sending (ms)", &C::RtsLagMs, 0, 65535);
    b.Number("PreSendDelayMs", "wait before sending (ms)", &C::PreSendDelayMs, 0, 65535);
    b.Number("RtsFunction", "use of the RTS line (choice list)", &C::RtsFunction, 0,
             ListCount(ctx, txt::kRtsFunctionList) - 1);
    // Any of the three modem lines DCD (0x80), DSR (0x40) and CTS (0x20).
    b.OneOf("ModemWatch", "modem lines watched: 128 DCD, 64 DSR, 32 CTS, summed", &C::ModemWatch,
            {0, 32, 64, 96, 128, 160, 192, 224});
}

// lastType differs by owner: telegram headers accept up to 78, and list rows up to 76.
void AddEntry(FieldBuilder b, std::int64_t lastType) {
    using E = TSendEntry;
    b.Number("TelNr", "telegram number", &E::TelNr, 0, 1023);
    b.Number("Akt", "the row takes part (1) or is skipped (0)", &E::Akt, 0, 1);
    b.Number("Lg", "length code", &E::Lg, 0, 7);
    b.Number("B", "information bytes B1 to B9", &E::B, 0, 255);
    b.Number("Da", "kind of transmission", &E::Da, 0, 3);
    b.Number("Typ", "telegram type", &E::Typ, 0, lastType);
    b.Number("Sys", "system number", &E::Sys, 0, 7);
}

// list selects the entry's type range and whether NotifyWindow exists, so only list keys carry
// NotifyWindow.
void AddHeader(FieldBuilder b, bool list) {
    using H = TSendHeader;
    b.Text("Bez", "name of the item", &H::Bez);
    b.Number("FocusIndex", "control focused when the editor closed", &H::FocusIndex, 0, kAnyInt);
    b.Number("Anst", "start: 0 by hand, 1 telegram, 2 request, 3 at minute, 4 every Min minutes",
             &H::Anst, 0, 4);
    b.Number("Min", "minute (start 3) or interval in minutes (start 4)", &H::Min, 0, 59);
    b.Number("AnstTNr", "telegram number that starts it (start 1)", &H::AnstTNr, 0, 1023);
    b.Number("AnstDa", "kind of transmission that starts it (start 1)", &H::AnstDa, 0, 3);
    b.Number("AnstByte", "first information byte that starts it (255: any)", &H::AnstByte, 0, 255);
    b.Number("AnzT", "transmissions, in lists rounds (0: no limit)", &H::AnzT, 0, 100000);
    b.Number("Send", "sending channel: 2 emse1, 4 emse2", &H::Send, 1, 4);
    b.Number("AnzO", "rows of one round (lists)", &H::AnzO, 0, 100000);
    b.Number("WZt", "pause after each transmission (ms, 0: none)", &H::WZt, 0, 1000000);
    // With 15 stations the station list has 16 items, the last one "no station".
    b.Number("StNr", "station as its place in the channel's station list", &H::StNr, 0, 15);
    b.Number("Tge", "sets the top bit of the station byte", &H::Tge, 0, 1);
    b.Number("Ueb", "request marker: bit 5 of the function code", &H::Ueb, 0, 1);
    b.Number("Tfk", "function code", &H::Tfk, 0, 31);
    b.Number("Shft", "shift of the information bytes after sending: 0 off, 1 left, 2 right",
             &H::Shft, 0, 2);
    AddEntry(b.Sub("Entry", offsetof(H, Entry)), list ? kLastListType : kLastTelegramType);
    // The scheduler's state, kept in the file as the program saved it.
    b.Number("SentCount", "transmissions made so far", &H::SentCount, 0, kAnyInt);
    b.Number("WaitStart", "tick at which the pause began", &H::WaitStart, INT32_MIN, kAnyInt);
    b.Number("SendState", "0 idle, 1 ready, 2 just sent, 3 pausing", &H::SendState, 0, 3);
    if (list)
        b.Number("NotifyWindow", "editor told at the end of a round", &H::NotifyWindow, INT32_MIN,
                 kAnyInt);
}

// Adds one send telegram: its header fields without a sub-prefix, then the free data.
void AddTelegram(FieldBuilder b) {
    using T = TSendTelegram;
    AddHeader(b.Sub("", offsetof(T, Head)), false);
    b.Number("DataCount", "free data: bits (type 77) or words (type 78)", &T::DataCount, 0,
             kMaxFreeBits);
    b.Number("Data", "free data bytes (types 77 and 78)", &T::Data, 0, 255);
}

// Adds one send list: its header, the cursor fields, then kSendListRows rows under the keys row1
// and up.
void AddList(FieldBuilder b) {
    using L = TSendList;
    AddHeader(b.Sub("", offsetof(L, Head)), true);
    b.Number("CurRow", "row the editor starts sending from", &L::CurRow, 0, kSendListRows);
    b.Number("CurCol", "column the editor showed last", &L::CurCol, 0, 6);
    b.Number("NextRow", "row sent next", &L::NextRow, 0, kSendListRows);
    b.Number("RoundCount", "rounds sent so far", &L::RoundCount, 0, 100000);
    // Row keys count from 1, while the offset counts from 0, so row1 lies at Rows itself.
    for (int r = 1; r <= kSendListRows; ++r)
        AddEntry(b.Sub("row" + std::to_string(r),
                       offsetof(L, Rows) + static_cast<std::size_t>(r - 1) * sizeof(TSendEntry)),
                 kLastListType);
}

}  // namespace

// Builds the whole field table once. Its order (general, emse1, emse2, then the telegrams and the
// lists, each numbered 1 to kSendSlots) is the order of the listing.
SetUpFields::SetUpFields(const Context& ctx) {
    const std::int64_t bauds = ListCount(ctx, txt::kBaudList);
    // Rate i is read from the text at kBaudListBase + i; a text that is not a number gives a rate
    // of 0.
    for (std::int64_t i = 0; i < bauds; ++i) {
        std::int64_t rate = 0;
        const std::string_view t = ctx.Txt(txt::kBaudListBase + static_cast<int>(i));
        std::from_chars(t.data(), t.data() + t.size(), rate);
        baudRates_.push_back(rate);
    }
    // baudRates_ must be filled before the channels are added, because AddChannel builds the Baud
    // and BaudIndex ranges from it.
    AddGeneral(FieldBuilder(*this, "general.", offsetof(SetUpImage, general)), ctx);
    AddChannel(FieldBuilder(*this, "emse1.", offsetof(SetUpImage, emse1)), ctx, baudRates_);
    AddChannel(FieldBuilder(*this, "emse2.", offsetof(SetUpImage, emse2)), ctx, baudRates_);
    // The offset of a telegram adds the table's place in the image, Items' place in the table and
    // (n - 1) whole telegrams.
    for (int n = 1; n <= kSendSlots; ++n)
        AddTelegram(FieldBuilder(*this, "telegram" + std::to_string(n) + ".",
                                 offsetof(SetUpImage, telegrams) +
                                     offsetof(TSendTelegramTable, Items) +
                                     static_cast<std::size_t>(n - 1) * sizeof(TSendTelegram)));
    for (int n = 1; n <= kSendSlots; ++n)
        AddList(FieldBuilder(*this, "list" + std::to_string(n) + ".",
                             offsetof(SetUpImage, lists) + offsetof(TSendListTable, Items) +
                                 static_cast<std::size_t>(n - 1) * sizeof(TSendList)));
}

// Exact lookup of the full key, such as "emse1.line2.BitRate"; an unknown key gives nullptr.
const Field* SetUpFields::Find(std::string_view key) const {
    const auto it = index_.find(std::string(key));
    return it == index_.end() ? nullptr : &fields_[it->second];
}

// Texts come back quoted, and reals as the shortest text that reads back to the same bits. Numbers
// are written as a comma list.
std::string SetUpFields::Value(const SetUpImage& image, const Field& f) const {
    // Copies the stored text out of the image before quoting it.
    if (f.type == FieldType::kText) {
        PString<1 + kNameChars> s;
        std::memcpy(&s, At(image, f.offset), sizeof s);
        return Quoted(s.view());
    }
    if (f.type == FieldType::kReal) return RealText(Load<double>(At(image, f.offset)));
    // Arrays leave out their trailing zeros; an assignment fills them in again.
    int shown = f.count;
    while (f.count > 1 && shown > 0 && NumberAt(image, f, shown - 1) == 0) --shown;
    // A single number always shows, even 0, because the loop above runs only for arrays. An array
    // of zeros shows as an empty text, and B = {5, 0, 3, 0, 0, 0, 0, 0, 0} shows as "5, 0, 3".
    std::string s;
    for (int i = 0; i < shown; ++i) s += (i ? ", " : "") + std::to_string(NumberAt(image, f, i));
    return s;
}

// Every check runs before any byte is written, so a false result leaves the image as it was.
bool SetUpFields::Assign(SetUpImage& image, const Field& f, std::string_view text,
                         std::string& reason) const {
    text = TrimBlanks(text);
    if (f.type == FieldType::kText) {
        std::string chars;
        if (!Unquoted(text, chars, reason)) return false;
        // The limit counts CP1252 bytes after unescaping, so "\x41" counts as one character.
        if (chars.size() > f.maxChars) {
            reason = "a text of at most " + std::to_string(f.maxChars) + " characters";
            return false;
        }
        PString<1 + kNameChars> s;
        s.assign(chars);
        std::memcpy(At(image, f.offset), &s, sizeof s);
        return true;
    }
    if (f.type == FieldType::kReal) {
        double v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be consumed, and NaN or infinity is refused.
        if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) {
            reason = "'" + std::string(text) + "' is no number; accepted: " + Accepted(f);
            return false;
        }
        std::memcpy(At(image, f.offset), &v, sizeof v);
        return true;
    }
    const auto parts = SplitCommas(text);
    // A single number needs exactly one part, so blank text is refused here. For an array, blank
    // text gives no parts and sets every element to 0.
    if (f.count == 1 && parts.size() != 1) {
        reason = "'" + std::string(text) + "' is not one number; accepted: " + Accepted(f);
        return false;
    }
    if (parts.size() > static_cast<std::size_t>(f.count)) {
        reason = std::to_string(parts.size()) + " numbers are too many; accepted: " + Accepted(f);
        return false;
    }
    // Elements past the given parts stay 0: "7, 8" on a nine-element array stores 7, 8 and seven
    // zeros.
    std::vector<std::int64_t> values(static_cast<std::size_t>(f.count), 0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto v = ParseWholeInt(parts[i]);
        if (!v || !Accepts(f, *v)) {
            reason = "'" + std::string(parts[i]) + "' is not accepted; accepted: " + Accepted(f);
            return false;
        }
        values[i] = *v;
    }
    // Writes all count elements, including the zero-filled ones, which makes the trailing zeros
    // that Value leaves out explicit again.
    for (int i = 0; i < f.count; ++i) PutNumber(image, f, i, values[static_cast<std::size_t>(i)]);
    return true;
}

// Static, since the text depends on the field alone; Assign appends it to each reason.
std::string SetUpFields::Accepted(const Field& f) {
    switch (f.type) {
        case FieldType::kText:
            return "a text of at most " + std::to_string(f.maxChars) +
                   " characters, in double quotes";
        case FieldType::kReal:
            return "a number (a time is days since 30.12.1899 with the time of day as fraction)";
        default:
            break;
    }
    // An array's text gives its length and the per-element range, as in "up to 9 numbers separated
    // by commas, each 0 to 255".
    if (f.count > 1)
        return "up to " + std::to_string(f.count) + " numbers separated by commas, each " +
               RangeText(f);
    return RangeText(f);
}

// Applies the cross-field rules to both channels and returns one message per broken rule; an empty
// result means all of them hold.
std::vector<std::string> SetUpFields::CheckTogether(const SetUpImage& image) const {
    std::vector<std::string> errors;
    for (const char* name : {"emse1", "emse2"}) {
        const TChannelBlock& c = std::string(name) == "emse1" ? image.emse1 : image.emse2;
        // A BaudIndex beyond the list gives a rate of 0, so any nonzero Baud then fails the test
        // below.
        const std::int64_t rate = c.BaudIndex < baudRates_.size() ? baudRates_[c.BaudIndex] : 0;
        if (c.Baud != 0 && c.Baud != rate)
            errors.push_back(std::string(name) + ".Baud: " + std::to_string(c.Baud) +
                             " is not the rate of " + name + ".BaudIndex " +
                             std::to_string(c.BaudIndex) + "; accepted: 0 or " +
                             std::to_string(rate));
        // StationCount is clamped to 0..15 for the loop. With StationCount 3 and addresses {5, 0,
        // 7}, the message names station 2 of 3.
        for (int i = 0; i < std::clamp(c.StationCount, 0, 15); ++i)
            if (c.StationAddr[i] == 0)
                errors.push_back(std::string(name) + ".StationAddr: station " +
                                 std::to_string(i + 1) + " of " + std::to_string(c.StationCount) +
                                 " is 0; accepted: the first StationCount numbers 1 to 127");
    }
    return errors;
}

// Recomputes values the listing does not carry; it runs on the image as a whole.
void DeriveFields(SetUpImage& image) {
    for (TSendList& l : image.lists.Items) CountActiveRows(l);
    // PrepareFilter works on a copy, and only FilterActive is copied back, so the other fields of
    // the filter keep their stored bytes.
    for (TFilterRecord* f : {&image.general.DisplayFilter, &image.general.LogFilter}) {
        TFilterRecord prepared = *f;
        PrepareFilter(prepared);
        f->FilterActive = prepared.FilterActive;
    }
}

namespace {

// f must be a row's TelNr field. Subtracting TelNr's offset gives the start of the entry, which is
// compared byte for byte with a default-constructed entry.
bool DefaultRow(const SetUpImage& image, const Field& f) {
    static const TSendEntry kDefault{};
    return std::memcmp(At(image, f.offset - offsetof(TSendEntry, TelNr)), &kDefault,
                       sizeof kDefault) == 0;
}

// Only send-list rows count; the Entry of a telegram header has no ".row" in its key.
bool IsRowField(const Field& f) {
    return f.key.find(".row") != std::string::npos && f.key.rfind("list", 0) == 0;
}

}  // namespace

// Writes a comment header, then one "key = value" line per field in table order, with a comment
// before each list section.
std::string Listing(const SetUpImage& image, const SetUpFields& fields, bool allRows) {
    std::string out =
        "# Simulation set-up: general parameters, channels emse1 and emse2, send telegrams\n"
        "# telegram1..12 and send lists list1..12. Numbers of an array are a comma list whose\n"
        "# zeros at the end are left out; texts stand in double quotes.\n";
    std::string section;
    bool skipRow = false;
    for (const Field& f : fields.All()) {
        // The section is the key up to its first dot, for example "list12" or "emse1".
        const std::string head = f.key.substr(0, f.key.find('.'));
        if (head != section) {
            section = head;
            if (head.rfind("list", 0) == 0) {
                // The number after "list" selects the list: "list12" is Items[11].
                const TSendList& l = image.lists.Items[std::stoi(head.substr(4)) - 1];
                out += "# " + head + ": ActiveCount " + std::to_string(l.ActiveCount) +
                       " and LastActive " + std::to_string(l.LastActive) + " follow from the rows" +
                       (allRows ? "" : "; rows not listed hold the default entry") + "\n";
            }
        }
        // TelNr is the first field AddEntry adds, so each row's decision is made here before its
        // other fields are reached.
        if (IsRowField(f) && f.key.ends_with(".TelNr")) skipRow = !allRows && DefaultRow(image, f);
        if (IsRowField(f) && skipRow) continue;
        const std::string value = fields.Value(image, f);
        // An empty value, which an all-zero array gives, is written as "key =" with nothing after
        // the sign.
        out += f.key + (value.empty() ? " =\n" : " = " + value + "\n");
    }
    return out;
}

}  // namespace vadrix::cli
