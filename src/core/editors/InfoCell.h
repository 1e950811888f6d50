#pragma once
// The information cell of a send list row: the information bytes shown and entered by the
// type's class (signed bytes with a sign byte, 12-bit words, the 28-bit counter, plain bytes).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/SendItems.h"

namespace vadrix {

enum class InfoClassKind { kSigned, kWords, kCounter, kPlain };

InfoClassKind InfoClassOf(int type);
// Information bytes of a length code: 2, 1, 2, 2, 5, 5, 9, 9.
int InfoByteCount(int lg);

std::string FormatInfoCell(const TSendEntry& e);

// Why a cell text was refused: a value that cannot be read, one outside the range of the
// place it lands in (the counter's flags take only the top four bits of a byte), or more
// values than the row shows.
struct InfoCellFault {
    enum class Kind { kUnreadable, kOutOfRange, kFlags, kTooMany };
    Kind kind = Kind::kUnreadable;
    int value = 0;                // 1-based position of the value at fault
    std::int64_t lo = 0, hi = 0;  // its range; for kTooMany hi is the number of values
};

// Reads the cell text into the entry's information bytes, the same values in the same
// places the cell shows: nothing on success; the fault, and the entry unchanged, otherwise.
std::optional<InfoCellFault> ReadInfoCell(std::string_view text, std::string_view bitCharsText,
                                          TSendEntry& e);

}  // namespace vadrix
