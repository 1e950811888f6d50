/*
 * Converts the free data of send telegrams between the bytes of TSendTelegram::Data and the
 * editor's memo text. For type 77, DataCount counts bits packed eight to a byte. For type 78, it
 * counts 16-bit little-endian words, each holding a coded duration plus level, user-number and
 * alternate bits. The Check functions look over the memo text and report the first fault, while
 * the Read functions skip what they cannot use. LevelTimingOf takes the durations for bare levels
 * from the send line. ConvertToFreeBits fills the data from a composed preview of the telegram.
 */
#include "editors/FreeData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "common/Bytes.h"
#include "common/TextIds.h"
#include "editors/SendControl.h"
#include "transmit/Compose.h"

namespace vadrix {

namespace {

// Bit i goes to column 7-i, so the most significant bit is leftmost; columns for missing high bits
// stay blank, e.g. bits=3, byte 5 gives "     101".
std::string LineOfBits(std::uint8_t byte, int bits) {
    std::string s(8, ' ');
    for (int i = 0; i < bits; ++i)
        s[static_cast<std::size_t>(7 - i)] = ((byte >> i) & 1) ? '1' : '0';
    return s.substr(0, 4) + " " + s.substr(4);
}

// Counts units of bitsPerUnit bits, rounded up to whole bytes and capped at 264; e.g. 13 one-bit
// units need 2 bytes.
int StoredBytes(const TSendTelegram& t, int bitsPerUnit) {
    const int count = std::max(0, t.DataCount);
    return std::min(kFreeDataBytes, (count * bitsPerUnit + 7) / 8);
}

void PutWord(TSendTelegram& t, int i, std::uint16_t w) {
    PutLe16(&t.Data[2 * i], w);
}

std::uint16_t WordAt(const TSendTelegram& t, int i) {
    return Le16(&t.Data[2 * i]);
}

// A comma is taken as the decimal point, so "1,5" reads 1.5. The whole token must parse, and
// infinities and NaN are refused.
std::optional<double> ReadDecimal(std::string token) {
    std::replace(token.begin(), token.end(), ',', '.');
    double v = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (ec != std::errc{} || end != token.data() + token.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace

std::string FormatFreeBits(const TSendTelegram& t) {
    std::string s;
    const int bits = std::min(std::max(0, t.DataCount), 8 * kFreeDataBytes);
    // There is one line per started byte: 12 bits give a full first line and a second line with 4
    // bits.
    for (int i = 0; i * 8 < bits; ++i) {
        if (i > 0) s += "\r\n";
        s += LineOfBits(t.Data[i], std::min(8, bits - 8 * i));
    }
    return s;
}

void ReadFreeBits(std::string_view text, TSendTelegram& t) {
    // Clearing first leaves every byte past the last one read, and the high bits of a partial
    // byte, at zero.
    std::memset(t.Data, 0, sizeof t.Data);
    int bytes = 0;
    int pending = 0;
    unsigned value = 0;
    for (char c : text) {
        if (c != '0' && c != '1') continue;
        // The check sits after the bit test, so exactly 2112 bits are all read, and only a 2113th
        // bit ends the loop.
        if (bytes == kFreeDataBytes) break;  // further bits have no room
        value = value * 2 + (c == '1' ? 1u : 0u);
        if (++pending == 8) {
            t.Data[bytes++] = static_cast<std::uint8_t>(value);
            pending = 0;
            value = 0;
        }
    }
    // pending can only be non-zero while bytes < 264. "101" gives Data[0] = 5 and DataCount = 3.
    if (pending > 0) t.Data[bytes] = static_cast<std::uint8_t>(value);
    t.DataCount = 8 * bytes + pending;
}

void TakeFrameAsFreeBits(std::span<const std::uint8_t> frame, TSendTelegram& t) {
    const std::size_t n = std::min<std::size_t>(frame.size(), kFreeDataBytes);
    std::memset(t.Data, 0, sizeof t.Data);
    std::copy_n(frame.data(), n, t.Data);
    t.DataCount = static_cast<std::int32_t>(8 * n);
}

void ConvertToFreeBits(Context& ctx, TSendTelegram& t) {
    TTelegram r;
    ComposePreview(ctx, SendChannel(ctx, t.Head), t, r);
    const int h = ctx.run.UserDataOffset;
    // Clamping the length keeps the span inside r.Frame even when FrameLen holds a bad value.
    const int len = std::clamp<int>(r.FrameLen, 0, static_cast<int>(TTelegram::kMaxFrame));
    // With a header longer than four bytes, only the bytes behind it are taken. The bit count in
    // Frame[7] can lower DataCount but never raise it above the bits copied.
    if (h > 4 && len > h) {
        const int bits = r.Frame[7];
        TakeFrameAsFreeBits(std::span(r.Frame + h, static_cast<std::size_t>(len - h)), t);
        t.DataCount = std::min(bits, t.DataCount);
    } else {
        TakeFrameAsFreeBits(std::span(r.Frame, static_cast<std::size_t>(len)), t);
    }
}

std::string FormatFrameAsLevels(const TSendTelegram& t, int lockTime) {
    std::string s;
    // StoredBytes(t, 1) reads DataCount as a bit count, so 13 bits show two lines.
    for (int i = 0; i < StoredBytes(t, 1); ++i) {
        std::string line;
        for (int b = 0; b < 8; ++b) {
            if (b == 4) line += ' ';
            line += ((t.Data[i] >> b) & 1) ? '1' : '0';
            line += ' ';
        }
        s += line + "\r\n";
    }
    // The lock time is a duration word like any other, so it keeps to their range.
    return s + std::to_string(std::clamp(lockTime, static_cast<int>(std::ceil(kMinDurationMs)),
                                         static_cast<int>(kMaxDurationMs)));
}

std::uint16_t CodeDuration(double d) {
    // The decade code goes in bits 12-13. Below 20 ms the value is in hundredths, below 200 in
    // tenths, below 2000 in whole ms, else in tens. E.g. 1.5 ms gives 150 + 0x3000 = 0x3096.
    // Rounding stays within the 11-bit mantissa: 19.996 rounds to 2000, which is under 2047.
    if (d < 20) return static_cast<std::uint16_t>(std::lround(100 * d) + 0x3000);
    if (d < 200) return static_cast<std::uint16_t>(std::lround(10 * d) + 0x2000);
    if (d < 2000) return static_cast<std::uint16_t>(std::lround(d) + 0x1000);
    // 20410 ms and above saturate at mantissa 2041, which FormatLevelWords shows with the overflow
    // text.
    if (d >= 20410) return 2041;
    return static_cast<std::uint16_t>(std::lround(d / 10));
}

double WordDuration(std::uint16_t w) {
    constexpr double kDecade[4] = {10, 1, 0.1, 0.01};
    // The mask drops the user-number, level and alternate bits. Decade code 3 scales by 0.01, so
    // 0x3096 gives 1.5 ms.
    return (w & levelword::kMantissa) * kDecade[(w >> 12) & 3];
}

const TLineParams& LevelSendLine(const Context& ctx) {
    return ctx.emse1.P.Line[1];
}

LevelTiming LevelTimingOf(const Context& ctx) {
    const TLineParams& send = LevelSendLine(ctx);
    LevelTiming t;
    if (send.BitRate > 0) {
        // A 200 bit/s line gives 5 ms per bit. Level 1 lasts (Mv+20)/10 bit times, e.g. Mv=0 gives
        // 10 ms. With no bit rate, the 5 ms defaults stay.
        t.level0Ms = 1000.0 / send.BitRate;
        t.level1Ms = (send.Mv + 20) * t.level0Ms / 10;
    }
    t.alternateStartsSet = send.SpPl == 0;
    return t;
}

std::string FormatNumber(std::string_view format, double v) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        std::size_t j = i + 1;
        int precision = 6;
        if (j < format.size() && format[j] == '.') {
            // Digits after "." set the precision, capped at 20, so "%.25f" formats with 20
            // decimals.
            precision = 0;
            for (++j; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j)
                precision = std::min(20, precision * 10 + (format[j] - '0'));
        }
        if (j < format.size() && format[j] == 'f') {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", precision, v);
            out += buf;
            i = j;
        } else {
            // Only the '%' is copied here; the characters after it go through the loop as ordinary
            // text, so "%d" stays "%d".
            out += '%';  // not a conversion we fill: kept as written
        }
    }
    return out;
}

std::string FormatLevelWords(const Context& ctx, const TSendTelegram& t) {
    std::string s;
    // DataCount counts words here, limited to the 132 words that 264 bytes hold.
    const int words = std::min(std::max(0, t.DataCount), kFreeDataBytes / 2);
    for (int i = 0; i < words; ++i) {
        const std::uint16_t w = WordAt(t, i);
        if (w & levelword::kUserNumber) {
            const double d = WordDuration(w);
            const int format =
                d >= 20410 ? txt::kValueFormatOverflow : txt::kValueFormatBase + ((w >> 12) & 3);
            s += FormatNumber(ctx.Txt(format), d);
        } else {
            s += (w & levelword::kLevel1) ? "1" : "0";
        }
        s += ' ';
        if (i % 8 == 7) s += "\r\n";
    }
    return s;
}

namespace {

bool MemoSeparator(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// The tokens of a memo text, cut at blanks and line breaks.
std::vector<std::string> MemoTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && MemoSeparator(text[i])) ++i;
        std::size_t j = i;
        while (j < text.size() && !MemoSeparator(text[j])) ++j;
        if (j > i) tokens.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

}  // namespace

// "0" and "1" are matched before any number, so they are levels; "0.0" is a duration and is
// clamped to 0.05.
void ReadLevelWords(std::string_view text, const LevelTiming& timing, TSendTelegram& t) {
    int stored = 0;
    for (const std::string& token : MemoTokens(text)) {
        if (stored == kMaxLevelWords) break;
        std::uint16_t w = 0;
        if (token == "0") {
            w = CodeDuration(timing.level0Ms);
        } else if (token == "1") {
            w = CodeDuration(timing.level1Ms) | levelword::kLevel1;
        } else if (const auto d = ReadDecimal(token)) {
            w = CodeDuration(std::clamp(*d, kMinDurationMs, kMaxDurationMs)) |
                levelword::kUserNumber;
        } else {
            continue;  // not a number: skipped
        }
        // The alternate bit marks every second stored word. When alternateStartsSet is true it
        // starts on word 0, otherwise on word 1. Skipped tokens do not shift this pattern.
        if ((stored + (timing.alternateStartsSet ? 1 : 0)) % 2 == 1) w |= levelword::kAlternate;
        PutWord(t, stored++, w);
    }
    t.DataCount = stored;
}

std::optional<MemoFault> CheckLevelWords(std::string_view text) {
    const std::vector<std::string> tokens = MemoTokens(text);
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::string& token = tokens[k];
        if (token == "0" || token == "1") continue;
        const auto d = ReadDecimal(token);
        // Out-of-range durations are faults here, though ReadLevelWords would clamp them. The
        // first bad token is reported before any count check.
        if (!d || *d < kMinDurationMs || *d > kMaxDurationMs)
            return MemoFault{MemoFault::Kind::kNoLevelOrDuration, static_cast<int>(k) + 1};
    }
    if (tokens.size() > kMaxLevelWords) return MemoFault{MemoFault::Kind::kTooMany, kMaxLevelWords};
    return std::nullopt;
}

std::optional<MemoFault> CheckFreeBits(std::string_view text) {
    int bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '0' || c == '1')
            ++bits;
        else if (!MemoSeparator(c))
            return MemoFault{MemoFault::Kind::kNoBit, static_cast<int>(i) + 1};
    }
    if (bits > 8 * kFreeDataBytes) return MemoFault{MemoFault::Kind::kTooMany, 8 * kFreeDataBytes};
    return std::nullopt;
}

}  // namespace vadrix
