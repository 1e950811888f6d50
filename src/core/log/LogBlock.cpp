#include "log/LogBlock.h"

#include <cstring>

namespace vadrix {

namespace {

// What the walks of one block look at.
struct Walk {
    BlockBytes block;
    std::uint32_t validBytes;
    std::uint32_t named;  // where the block header puts the last record; 0: nowhere

    std::uint16_t RecLen(std::uint32_t pos) const { return RecLenAt(block, pos); }
    std::uint16_t PrevLen(std::uint32_t pos) const {
        return ReadLe<std::uint16_t>(block, pos + offsetof(TTelegram, PrevLen));
    }
    // The head of a record at pos lies within the block and was read.
    bool HeadRead(std::uint32_t pos) const {
        return RecordFits(pos, kMinRecordLength) && pos + kMinRecordLength <= validBytes;
    }

    bool SoundLengths(std::uint32_t pos) const {
        if (!HeadRead(pos)) return false;
        const std::uint16_t len = RecLen(pos);
        if (len % 2 != 0 || len < kMinRecordLength || len > kMaxRecordLength) return false;
        if (!RecordFits(pos, len) || pos + len > validBytes) return false;
        const auto frameLen = ReadLe<std::int16_t>(block, pos + offsetof(TTelegram, FrameLen));
        return frameLen >= 0 && frameLen <= kMaxStoredFrame && RecordLength(frameLen) == len;
    }

    // The record at prev is sound and the one at pos follows it: it names prev's length back
    // and carries a higher number (the next one, except in a selection that kept its
    // numbers).
    bool Follows(std::uint32_t prev, std::uint32_t pos) const {
        return SoundLengths(prev) && prev + RecLen(prev) == pos && PrevLen(pos) == RecLen(prev) &&
               SeqNoAt(block, pos) > SeqNoAt(block, prev);
    }

    // What lies behind the sound record at pos confirms its length: the next record names it
    // back, or the chain ends there with a record length of 0 (unless the block header puts
    // the last record further on: then those zeros are damage), or no other record fits.
    // When the bytes read end before the next head, so does the check: the records read whole
    // are kept.
    bool EndConfirmed(std::uint32_t pos) const {
        const std::uint32_t next = pos + RecLen(pos);
        if (!RecordFits(next, kMinRecordLength) || next + 4 > validBytes) return true;
        if (PrevLen(next) == RecLen(pos)) return true;
        return RecLen(next) == 0 && PrevLen(next) == 0 && named <= pos;
    }
};

// The block header names its last record when the block was closed or written; a header of
// an empty block, or of the block being filled by a writer that seals it only when closing,
// names none (its last number is 0).
std::uint32_t NamedLast(BlockBytes block) {
    const TBlockHeader h = ReadBlockHeader(block);
    if (h.LastSeqNo == 0 || h.LastRecordOffset > kBlockUsableEnd) return 0;
    const std::uint32_t pos = kBlockRecordsStart + h.LastRecordOffset;
    return pos % 2 == 0 && RecordFits(pos, kMinRecordLength) ? pos : 0;
}

void IndexHead(const Walk& w, TBlockIndex& index, std::uint32_t& stop) {
    std::uint32_t pos = kBlockRecordsStart;
    // Each valid record moves pos on by at least 32 bytes, so the walk ends within the block.
    while (RecordFits(pos, kMinRecordLength) && index.count < kMaxRecordsPerBlock) {
        if (pos + 4 > w.validBytes) {
            index.broken = true;  // the read ended before the chain did
            break;
        }
        if (w.RecLen(pos) == 0) break;
        const bool linked = index.empty() ? pos == kBlockRecordsStart && w.PrevLen(pos) == 0
                                          : w.Follows(index.Last(), pos);
        if (!linked || !w.SoundLengths(pos) || !w.EndConfirmed(pos)) {
            index.broken = true;
            break;
        }
        index.pos[index.count++] = static_cast<std::uint16_t>(pos);
        pos += w.RecLen(pos);
    }
    stop = pos;
}

// The records behind a damaged stretch that begins at stop: from the last record the header
// names back along the back lengths, as long as each record's links hold.
void IndexTail(const Walk& w, TBlockIndex& index, std::uint32_t stop) {
    if (w.named == 0 || w.named < stop) return;
    index.broken = true;  // the header names records the chain did not reach
    std::uint32_t at = w.named;
    if (!w.SoundLengths(at) || !w.EndConfirmed(at) ||
        SeqNoAt(w.block, at) != ReadBlockHeader(w.block).LastSeqNo)
        return;
    std::array<std::uint16_t, kMaxRecordsPerBlock> tail{};
    std::size_t n = 0;
    const std::size_t room = kMaxRecordsPerBlock - index.count;
    // Each step goes back by a sound record's length, so the walk ends above stop.
    while (n < room) {
        const std::uint16_t back = w.PrevLen(at);
        const bool linked =
            back == 0 ? at == kBlockRecordsStart : at >= stop + back && w.Follows(at - back, at);
        if (!linked) break;
        tail[n++] = static_cast<std::uint16_t>(at);
        if (back == 0) break;
        at -= back;
    }
    for (std::size_t i = n; i > 0; --i) index.pos[index.count++] = tail[i - 1];
}

}  // namespace

void IndexBlock(BlockBytes block, TBlockIndex& index, std::uint32_t validBytes) {
    index.count = 0;
    index.broken = false;
    const Walk w{block, validBytes, NamedLast(block)};
    std::uint32_t stop = kBlockRecordsStart;
    IndexHead(w, index, stop);
    index.gap = index.count;
    IndexTail(w, index, stop);
}

TBlockHeader ReadBlockHeader(BlockBytes block) {
    TBlockHeader h;
    std::memcpy(&h, block.data(), sizeof h);
    return h;
}

void WriteBlockHeader(std::span<std::uint8_t, kLogBlockSize> block, const TBlockHeader& h) {
    std::memcpy(block.data(), &h, sizeof h);
}

}  // namespace vadrix
