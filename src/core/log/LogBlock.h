#pragma once
// One block of the log ring: where its records lie, found by walking the record chain with
// every length and link checked, so that a damaged block can never lead a reader outside it
// nor show a damaged record as a record.

#include <array>
#include <cstdint>
#include <span>

#include "log/LogFileLayout.h"
#include "log/Telegram.h"

namespace vadrix {

// Records end within the first 32767 bytes of a block: one byte less than the block.
inline constexpr std::uint32_t kBlockUsableEnd = kLogBlockSize - 1;
inline constexpr std::uint32_t kMinRecordLength = RecordLength(0);                    // 32
inline constexpr std::uint32_t kMaxRecordLength = TTelegram::kBufferSize;             // 302
inline constexpr std::int16_t kMaxStoredFrame = kMaxRecordLength - kMinRecordLength;  // 270
inline constexpr std::uint32_t kMaxRecordsPerBlock =
    (kBlockUsableEnd - kBlockRecordsStart) / kMinRecordLength;

using BlockBuffer = std::array<std::uint8_t, kLogBlockSize>;
using BlockBytes = std::span<const std::uint8_t, kLogBlockSize>;

// Whether a record of len bytes placed at pos stays within the usable part of a block.
constexpr bool RecordFits(std::uint32_t pos, std::uint32_t len) {
    return pos + len <= kBlockUsableEnd;
}

// The positions of the valid records of a block, in chain order. A record is valid when its
// lengths are sound (even, long enough for a head, not longer than a record, within the
// usable part of the block and agreeing with the frame length) and both of its links hold:
// its back length names the record before, whose number is lower (the first record of a
// block has a back length of 0), and the record after it names it back, or a length of 0 or
// the end of the block follows it.
//
// The chain is walked from block offset 64 to a record length of 0. Where it breaks at a
// damaged stretch, or ends at a length of 0 before the last record the block header names,
// the records behind the damage are found from that last record back along the back lengths.
// So a block holds its valid records in at most two runs with one damaged stretch between.
struct TBlockIndex {
    std::uint16_t count = 0;
    bool broken = false;    // records of the block lie in a damaged stretch
    std::uint16_t gap = 0;  // broken: the slot of the first record behind it (count: none)
    std::array<std::uint16_t, kMaxRecordsPerBlock> pos{};

    bool empty() const { return count == 0; }
    std::uint16_t Last() const { return count == 0 ? 0 : pos[count - 1]; }
    // The damaged stretch lies before the block's first valid record, or after its last.
    bool DamagedAtStart() const { return broken && gap == 0; }
    bool DamagedAtEnd() const { return broken && gap == count; }
};

// Only the first validBytes of the buffer hold data (a block cut short at the end of a file):
// a record reaching beyond them is not taken, and the block is broken there.
void IndexBlock(BlockBytes block, TBlockIndex& index, std::uint32_t validBytes = kLogBlockSize);

inline std::uint16_t RecLenAt(BlockBytes block, std::uint32_t pos) {
    return ReadLe<std::uint16_t>(block, pos + offsetof(TTelegram, RecLen));
}
inline std::uint32_t SeqNoAt(BlockBytes block, std::uint32_t pos) {
    return ReadLe<std::uint32_t>(block, pos + offsetof(TTelegram, SeqNo));
}

// The 64-byte block header at the front of a block buffer.
TBlockHeader ReadBlockHeader(BlockBytes block);
void WriteBlockHeader(std::span<std::uint8_t, kLogBlockSize> block, const TBlockHeader& h);

}  // namespace vadrix
