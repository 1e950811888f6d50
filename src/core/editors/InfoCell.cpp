/*
 * Shows and reads the information bytes B of a send entry, by the class of its type and the byte
 * count of its length code. InfoLayout gives the values in cell order, with their places and
 * ranges. FormatInfoCell writes them in that same order. ReadInfoCell checks every token against
 * the layout before it writes any byte, then stores the values through PutValue. In the signed
 * class it then rebuilds the sign byte.
 */
#include "editors/InfoCell.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/Bytes.h"
#include "editors/ByteField.h"
#include "editors/NumberText.h"

namespace vadrix {

namespace {

// Indexed by the low three bits of the length code, so any lg selects an entry.
constexpr int kInfoBytes[8] = {2, 1, 2, 2, 5, 5, 9, 9};

std::string Hex2(unsigned v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

std::uint16_t WordAt(const TSendEntry& e, int i) {
    return Le16(&e.B[i]);
}
void PutWord(TSendEntry& e, int i, std::uint16_t w) {
    PutLe16(&e.B[i], w);
}

// A value written as bit characters (eight of them, or starting with "." or "I"), or as a
// number. The counter is a number only: its eight-digit values are no bit strings.
std::optional<std::int64_t> ReadToken(std::string_view t, std::string_view bitCharsText,
                                      bool bitString) {
    // An eight-character token, or one starting with "." or "I", is read as bit characters. Any
    // other token is read as a whole number.
    if (bitString && (t.size() == 8 || t.front() == '.' || t.front() == 'I')) {
        const auto v = ParseBitString(t, bitCharsText);
        if (!v) return std::nullopt;
        return static_cast<std::int64_t>(*v);
    }
    return ParseWholeInt(t);
}

// Splits at blanks; the rest is trimmed before each split, so runs of blanks do not give empty
// tokens.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::string_view rest = TrimBlanks(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        tokens.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : TrimBlanks(rest.substr(end));
    }
    return tokens;
}

// Where one value of the cell lives in the information bytes, and what it may be.
enum class Place { kByte, kSignedByte, kWord, kCounter, kCounterFlags };
struct InfoValue {
    Place place;
    int at;  // index of its (first) byte
    std::int64_t lo, hi;
};

constexpr std::int64_t kCounterMax = 0x0FFFFFFF;
constexpr std::uint8_t kCounterFlagBits = 0xF0;

// The values a row's cell shows, in order; the cell reads the same values back. Byte m (the
// last one) is the sign byte of class S, a plain byte in class W.
std::vector<InfoValue> InfoLayout(const TSendEntry& e) {
    // m is the index of the last information byte. With Lg=4 there are 5 bytes, so the signed
    // class shows four values and keeps their signs in B[4].
    const int m = InfoByteCount(e.Lg) - 1;
    std::vector<InfoValue> v;
    switch (InfoClassOf(e.Typ)) {
        case InfoClassKind::kSigned:
            // Nine bits: the byte, and its bit in the sign byte.
            for (int k = 0; k < m; ++k) v.push_back({Place::kSignedByte, k, -256, 255});
            break;
        case InfoClassKind::kWords:
            // Each 12-bit word takes two bytes, followed by the last byte as a plain value. With
            // Lg=6 (9 bytes) there are words at 0, 2, 4 and 6, then B[8]. With Lg=1 only B[0]
            // remains.
            for (int k = 0; k < m / 2; ++k) v.push_back({Place::kWord, 2 * k, -2048, 2047});
            v.push_back({Place::kByte, m, 0, 255});
            break;
        case InfoClassKind::kCounter:
            // The counter comes before its flags, so PutValue writes all of B[0..3] first and the
            // flags then overwrite the top nibble of B[3].
            v.push_back({Place::kCounter, 0, 0, kCounterMax});
            v.push_back({Place::kCounterFlags, 3, 0, kCounterFlagBits});
            break;
        case InfoClassKind::kPlain:
            for (int k = 0; k <= m; ++k) v.push_back({Place::kByte, k, 0, 255});
            break;
    }
    return v;
}

void PutValue(const InfoValue& v, std::int64_t t, TSendEntry& e) {
    switch (v.place) {
        case Place::kByte:
        case Place::kSignedByte:
            // Only the low eight bits are stored: -3 becomes 0xFD, and ReadInfoCell sets its sign
            // bit. -256 becomes 0 with the sign bit set.
            e.B[v.at] = static_cast<std::uint8_t>(t & 0xFF);
            break;
        case Place::kWord:
            // The value is shifted into bits 4-15 with the low four bits clear; -1 is stored as
            // 0xFFF0.
            PutWord(e, v.at, static_cast<std::uint16_t>((t * 16) & 0xFFFF));
            break;
        case Place::kCounter:
            PutLe32(&e.B[v.at], static_cast<std::uint32_t>(t));
            break;
        case Place::kCounterFlags:
            // The low nibble of B[3], which holds counter bits 24-27, is kept; the flags go into
            // the top nibble.
            e.B[v.at] = static_cast<std::uint8_t>((e.B[v.at] & ~kCounterFlagBits) | t);
            break;
    }
}

}  // namespace

InfoClassKind InfoClassOf(int type) {
    switch (type) {
        case 7:
        case 8:
        case 9:
        case 19:
        case 20:
        case 21:
            return InfoClassKind::kSigned;
        case 10:
        case 11:
        case 17:
            return InfoClassKind::kWords;
        case 16:
            return InfoClassKind::kCounter;
        default:
            return InfoClassKind::kPlain;
    }
}

int InfoByteCount(int lg) {
    return kInfoBytes[lg & 7];
}

std::string FormatInfoCell(const TSendEntry& e) {
    const int m = InfoByteCount(e.Lg) - 1;
    std::string s;
    switch (InfoClassOf(e.Typ)) {
        case InfoClassKind::kSigned:
            for (int k = 0; k < m; ++k) {
                const bool negative = ((e.B[m] >> k) & 1) != 0;
                // A set sign bit k means byte k is shown minus 256, so 0xFD shows as -3.
                s += std::to_string(negative ? e.B[k] - 256 : e.B[k]) + " ";
            }
            break;
        case InfoClassKind::kWords:
            for (int k = 0; k < m / 2; ++k) {
                // Masking the low four bits and reading the word as signed makes the division
                // exact: 0xFFF0 is -16, which shows as -1.
                const auto w = static_cast<std::int16_t>(WordAt(e, 2 * k) & 0xFFF0);
                s += std::to_string(w / 16) + " ";
            }
            s += "$" + Hex2(e.B[m]);
            break;
        case InfoClassKind::kCounter: {
            const std::uint32_t v = Le32(e.B);
            s = std::to_string(v & 0x0FFFFFFF) + " $" + Hex2(e.B[3] & 0xF0);
            break;
        }
        case InfoClassKind::kPlain:
            for (int k = 0; k <= m; ++k) s += "$" + Hex2(e.B[k]) + " ";
            break;
    }
    return s;
}

std::optional<InfoCellFault> ReadInfoCell(std::string_view text, std::string_view bitCharsText,
                                          TSendEntry& e) {
    using Kind = InfoCellFault::Kind;
    const std::vector<InfoValue> layout = InfoLayout(e);
    const std::vector<std::string_view> tokens = Tokens(text);
    // For too many values, position is one past the last place and hi carries the number of
    // places.
    if (tokens.size() > layout.size())
        return InfoCellFault{Kind::kTooMany, static_cast<int>(layout.size()) + 1, 0,
                             static_cast<std::int64_t>(layout.size())};
    // Missing values count as 0.
    std::vector<std::int64_t> values(layout.size(), 0);
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const InfoValue& v = layout[k];
        const auto t = ReadToken(tokens[k], bitCharsText, v.place != Place::kCounter);
        const int position = static_cast<int>(k) + 1;
        if (!t) return InfoCellFault{Kind::kUnreadable, position, v.lo, v.hi};
        if (*t < v.lo || *t > v.hi) return InfoCellFault{Kind::kOutOfRange, position, v.lo, v.hi};
        // The flags must lie in the top four bits: 0x10 passes, 0x30 is refused.
        if (v.place == Place::kCounterFlags && (*t & ~std::int64_t{kCounterFlagBits}) != 0)
            return InfoCellFault{Kind::kFlags, position, v.lo, v.hi};
        values[k] = *t;
    }
    // Nothing is written until every token has passed its checks, so a fault leaves the entry as
    // it was.
    std::uint8_t signs = 0;
    for (std::size_t k = 0; k < layout.size(); ++k) {
        PutValue(layout[k], values[k], e);
        if (layout[k].place == Place::kSignedByte && values[k] < 0)
            signs = static_cast<std::uint8_t>(signs | (1u << layout[k].at));
    }
    // The sign byte is replaced whole, with one bit per signed byte whose value is negative.
    if (InfoClassOf(e.Typ) == InfoClassKind::kSigned) e.B[InfoByteCount(e.Lg) - 1] = signs;
    return std::nullopt;
}

}  // namespace vadrix
