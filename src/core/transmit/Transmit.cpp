/*
 * Drives the transmit side of one channel. TransmitTick runs each tick: it first finishes a
 * transmit sequence already under way, then serves the exchange with the monitor device, and only
 * when both are idle hands the channel to its role. RunTransmitSequence is a resumable state
 * machine kept in TxPhase. Each phase is stored before its delay starts. The delay is waited in
 * place when short, or left to a one-shot timer backed by the TxAllowedTick fallback, and
 * ContinueTransmit then resumes at the stored phase. SendTxBuffer writes and records the frame,
 * while LogEvent and LogText add event and text records to the same store.
 */
#include "transmit/Transmit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/TimeBase.h"
#include "channel/Channel.h"
#include "channel/CheckBits.h"
#include "channel/LinkFields.h"
#include "channel/Ticks.h"
#include "transmit/Compose.h"
#include "transmit/ComposeSteps.h"
#include "transmit/InterfaceTelegrams.h"
#include "transmit/Repetition.h"
#include "transmit/Roles.h"

namespace vadrix {
namespace {

// The line speed used for the time on the line whenever the protocol variant is not 2.
inline constexpr int kEnvelopeSpeed = 38400;

bool DirectVariant(const Context& ctx) {
    return ctx.general.ProtocolVariant == 2;
}

int RtsMode(const TEmSe& ch) {
    // RTS functions 4 to 7 switch RTS exactly as 0 to 3 do; only DTR tells them apart.
    return ch.P.RtsFunction % 4;
}
bool RtsSwitched(const TEmSe& ch) {
    return RtsMode(ch) == 2 || RtsMode(ch) == 3;
}

// DTR goes with every setting of RTS: inactive for the RTS functions 4 to 7.
void SetRts(Context& ctx, TEmSe& ch, bool on, bool logIt) {
    if (ch.Port == nullptr) return;
    ch.Port->SetRts(on);
    ch.Port->SetDtr(ch.P.RtsFunction < 4);
    // Only variant 2 records RTS changes in the log.
    if (logIt && DirectVariant(ctx)) LogEvent(ctx, ch, status::kRtsSwitched, on ? 1 : 0);
}

// Mode 2 raises RTS for the transmission, mode 3 drops it.
void RtsForTransmission(Context& ctx, TEmSe& ch, bool transmitting) {
    if (!RtsSwitched(ch)) return;
    const bool on = RtsMode(ch) == 2 ? transmitting : !transmitting;
    SetRts(ctx, ch, on, true);
}

int LineSpeed(const Context& ctx, const TEmSe& ch) {
    return DirectVariant(ctx) ? ch.P.Baud : kEnvelopeSpeed;
}

bool RequestCodeZero(const TTelegram& t, const LinkLayout& l) {
    return ShortFunction(t, l) == 0;
}

bool WantsCorruption(Context& ctx, const TEmSe& ch, const TTelegram& t) {
    if (ch.LinkTestFlags[kLinkTestCorrupt]) return true;
    if (!ch.LinkTestFlags[kLinkTestCorruptShortRequest]) return false;
    const LinkLayout l = LayoutOf(ctx);
    // With only the short-request flag set, corruption hits short telegrams with function code 0
    // whose station differs from NoStation.
    return IsShort(t, l) && ShortStation(t, l) != ctx.run.NoStation && RequestCodeZero(t, l);
}

// Variant 1 inverts the last bit of the packed telegram, so its check bits no longer fit;
// the other variants spoil the checksum.
void Corrupt(Context& ctx, TTelegram& t) {
    const int len = std::clamp<int>(t.FrameLen, 0, TTelegram::kMaxFrame);
    if (ctx.general.ProtocolVariant == 1 && len > kEnvelopeBitsPos + 2) {
        t.Status = tx_code::kBitError;
        // The bit index is Frame[7] minus one, kept at 0 or more; e.g. Frame[7] = 12 flips bit 11.
        // The span leaves out the last two bytes, and an index past its end flips nothing.
        const int bit = std::max(0, t.Frame[7] - 1);
        const std::span<std::uint8_t> bits = std::span(t.Frame).subspan(
            kEnvelopeBitsPos, static_cast<std::size_t>(len) - kEnvelopeBitsPos - 2);
        if (bit < 8 * static_cast<int>(bits.size())) SetBitAt(bits, bit, !BitAt(bits, bit));
        // The checksum is recomputed after the flip, so only the check bits disagree with the
        // data.
        ChecksumStep(t);
        return;
    }
    t.Status = tx_code::kSumError;
    // The byte two before the end is raised by one, wrapping 255 to 0.
    if (len >= 2) t.Frame[len - 2] = static_cast<std::uint8_t>(t.Frame[len - 2] + 1);
}

void ArmAnswerWait(Context& ctx, TEmSe& ch) {
    // With a user-data offset of 4 no answer is awaited.
    if (ctx.run.UserDataOffset == 4) return;
    ch.AwaitState = await_state::kAnswer;
    ch.AnswerDeadline = ctx.run.TickCount + kAnswerWaitTicks;
    // The monitor device answers at the speed of its send line.
    const int speed = ch.P.Line[1].BitRate;
    // E.g. 1200 bit/s adds the ticks of 0.1 s (120 / 1200) to the 20 ticks.
    if (speed > 0) ch.AnswerDeadline += SecondsToTicks(ctx.run, 120.0 / speed);
}

void StoreSent(Context& ctx, TEmSe& ch) {
    // StoreRecord takes a mutable record, so it gets a copy and TxBuffer stays as sent.
    TTelegram rec = ch.TxBuffer;
    StoreRecord(ctx, rec);
}

// The one-shot timer ends a long send delay: the channel goes on at once through the main
// loop, unless the fallback tick already let it go on and a new delay has begun.
void StartDelayTimer(Context& ctx, TEmSe& ch, int ms) {
    // The id sits in shared storage so the callback can read the value StartOneShot returns, which
    // exists only after the callback has been built.
    auto id = std::make_shared<EventLoop::TimerId>(0);
    Context* c = &ctx;
    TEmSe* channel = &ch;
    // Rounded to the nearest 10 ms: 57 ms and 63 ms both become 60.
    const auto delay = static_cast<std::uint32_t>((ms + 5) / 10 * 10);
    *id = ctx.loop.StartOneShot(delay, [c, channel, id] {
        // Acts only while the channel still holds this timer; once StopDelayTimer or a newer timer
        // has replaced the id, the firing is ignored.
        if (*id != 0 && channel->TxTimerId == *id) {
            channel->TxAllowedTick = c->run.TickCount;
            c->loop.Post([c, channel] { TransmitTick(*c, *channel); });
        }
        if (channel->TxTimerId == *id) channel->TxTimerId = 0;
    });
    ch.TxTimerId = *id;
}

void StopDelayTimer(Context& ctx, TEmSe& ch) {
    if (ch.TxTimerId == 0) return;
    ctx.loop.CancelTimer(ch.TxTimerId);
    ch.TxTimerId = 0;
}

void ServeAwaitState(Context& ctx, TEmSe& ch) {
    switch (ch.AwaitState) {
        case await_state::kConfig:
            BuildConfigTelegram(ctx, ch);
            ContinueTransmit(ctx, ch);
            break;
        case await_state::kFileBlock:
            // An open transfer whose block cannot be built yet stays in kFileBlock and is tried
            // again next tick; a closed or missing transfer ends the wait.
            if (ctx.transfer && ctx.transfer->IsOpen() && BuildFileBlock(ctx, ch, *ctx.transfer))
                ContinueTransmit(ctx, ch);
            else if (!ctx.transfer || !ctx.transfer->IsOpen())
                ch.AwaitState = await_state::kNone;
            break;
        case await_state::kAnswer:
            // Once the deadline has passed, the wait ends, the timeout is logged and an open
            // transfer is closed.
            if (ctx.run.TickCount < ch.AnswerDeadline) break;
            ch.AwaitState = await_state::kNone;
            LogEvent(ctx, ch, tx_code::kAnswerTimeout, 0);
            if (ctx.transfer && ctx.transfer->IsOpen()) ctx.transfer->Close(ctx);
            break;
        default:
            break;
    }
}

}  // namespace

std::uint32_t LineTimeMs(int frameLength, int speed) {
    // A speed of 0 or less falls back to kFallbackBaud.
    const double s = speed > 0 ? speed : kFallbackBaud;
    // Eleven bits per byte plus one bit, in ms: 10 bytes at 9600 give 111000 / 9600 = 11.56,
    // rounded to 12 and returned as 13.
    const double ms = (frameLength * 11000.0 + 1000.0) / s;
    return static_cast<std::uint32_t>(std::nearbyint(ms)) + 1;
}

void StartSendDelay(Context& ctx, TEmSe& ch, int ms) {
    TRunState& run = ctx.run;
    // E.g. 100 ms: a 100 ms timer, and a fallback of one tick plus the ticks of 0.11 s.
    if (ms > kLongestBusyWaitMs) {
        // The tick fallback, 10 % later, covers a timer that never fires.
        ch.TxAllowedTick = run.TickCount + 1 + SecondsToTicks(run, ms * 0.0011);
        StartDelayTimer(ctx, ch, ms);
    } else if (ms >= 1) {
        // While Wait runs, the allowed tick lies ahead, so a nested TransmitTick from the message
        // loop sees the delay as running and returns.
        ch.TxAllowedTick = run.TickCount + 3;
        Wait(ctx, static_cast<std::uint32_t>(ms));
        // After the busy wait the delay counts as elapsed at once.
        ch.TxAllowedTick = run.TickCount;
    } else {
        ch.TxAllowedTick = run.TickCount;
    }
}

bool SendDelayElapsed(const Context& ctx, const TEmSe& ch) {
    return ctx.run.TickCount >= ch.TxAllowedTick;
}

bool WaitStep(Context& ctx, TEmSe& ch, int ms) {
    if (ms < 1) return true;
    // True for busy waits, which are over when StartSendDelay returns; false for timer delays.
    StartSendDelay(ctx, ch, ms);
    return SendDelayElapsed(ctx, ch);
}

void RunTransmitSequence(Context& ctx, TEmSe& ch) {
    const bool direct = DirectVariant(ctx);
    // Each phase is set before its wait, so an early return leaves the sequence where
    // ContinueTransmit resumes it. Only variant 2 has the pre-send delay and the RTS steps.
    if (ch.TxPhase == tx_phase::kIdle) {
        if (direct) {
            ch.TxPhase = tx_phase::kPreSend;
            if (!WaitStep(ctx, ch, ch.P.PreSendDelayMs)) return;
        } else {
            ch.TxPhase = tx_phase::kLead;
        }
    }
    if (ch.TxPhase == tx_phase::kPreSend) {
        ch.TxPhase = tx_phase::kLead;
        // Without switched RTS there is no lead time and sending follows at once.
        if (RtsSwitched(ch)) {
            RtsForTransmission(ctx, ch, true);
            if (!WaitStep(ctx, ch, ch.P.RtsLeadMs)) return;
        }
    }
    if (ch.TxPhase == tx_phase::kLead) {
        ch.TxPhase = tx_phase::kLine;
        SendTxBuffer(ctx, ch);
        ch.Transmitting = 1;
        // The wait after sending covers the bytes' time on the line plus PostSendExtraMs.
        const auto line = static_cast<int>(LineTimeMs(ch.TxBuffer.FrameLen, LineSpeed(ctx, ch)));
        if (!WaitStep(ctx, ch, line + ch.PostSendExtraMs)) return;
    }
    if (ch.TxPhase == tx_phase::kLine) {
        ch.Transmitting = 0;
        // Other variants end here and leave RTS as it is.
        if (!direct) {
            ch.TxPhase = tx_phase::kIdle;
            return;
        }
        ch.TxPhase = tx_phase::kLag;
        // The lag wait applies only with switched RTS; otherwise the sequence falls straight
        // through to the lag phase.
        if (RtsSwitched(ch) && !WaitStep(ctx, ch, ch.P.RtsLagMs)) return;
    }
    if (ch.TxPhase == tx_phase::kLag) {
        // Does nothing unless RTS is switched.
        RtsForTransmission(ctx, ch, false);
        ch.TxPhase = tx_phase::kIdle;
    }
}

void ContinueTransmit(Context& ctx, TEmSe& ch) {
    if (ch.TxPhase != tx_phase::kIdle) {
        // Mid-sequence with the delay still running, nothing happens until the timer or the
        // fallback tick lets it go on.
        if (!SendDelayElapsed(ctx, ch)) return;
        // When the fallback tick ends the delay first, the timer's late message must not run
        // another transmit step.
        StopDelayTimer(ctx, ch);
    }
    RunTransmitSequence(ctx, ch);
}

void SendTxBuffer(Context& ctx, TEmSe& ch) {
    TTelegram& t = ch.TxBuffer;
    // Stored for repetition before any corruption, so a repetition resends the frame as built.
    StoreForRepetition(ctx, ch, t);
    if (WantsCorruption(ctx, ch, t)) Corrupt(ctx, t);
    // A not-on-line telegram skips the write, the answer wait and the LED, but is still recorded
    // with its status.
    if (ch.LinkTestFlags[kLinkTestNotOnLine]) {
        t.Status = tx_code::kNotOnLine;
    } else {
        const auto len =
            static_cast<std::size_t>(std::clamp<int>(t.FrameLen, 0, TTelegram::kMaxFrame));
        if (ch.Port != nullptr) ch.Port->Write(std::span<const std::uint8_t>(t.Frame, len));
        // The answer wait is armed even without a port.
        ArmAnswerWait(ctx, ch);
        LedLight(ctx.ui, ch.TxLed);
    }
    StoreSent(ctx, ch);
}

void TransmitTick(Context& ctx, TEmSe& ch) {
    if (ch.PortOpen == 0) return;
    // A nested call from the message loop that a busy wait keeps running.
    if (ch.TxTickBusy > 0 && !SendDelayElapsed(ctx, ch)) return;
    // TxTickBusy stays set until the step ends; a nested call whose delay is already over still
    // goes through.
    ch.TxTickBusy = 1;
    RunCyclicCounters(ctx, ch);
    if (ch.TxPhase != tx_phase::kIdle) {
        ContinueTransmit(ctx, ch);
        // While a delay is still running, the await state and the role wait for a later tick.
        if (ch.TxPhase != tx_phase::kIdle) {
            ch.TxTickBusy = 0;
            return;
        }
    }
    if (ch.AwaitState != await_state::kNone) ServeAwaitState(ctx, ch);
    // ServeAwaitState may have started a new sequence, which keeps the role from running in the
    // same tick.
    if (ch.AwaitState == await_state::kNone && ch.TxPhase == tx_phase::kIdle)
        RunChannelRole(ctx, ch);
    ch.TxTickBusy = 0;
}

void SetIdleLineState(Context& ctx, TEmSe& ch) {
    const int mode = RtsMode(ch);
    // At rest RTS is on for modes 0 and 3 and off for 1 and 2; this change is not logged.
    SetRts(ctx, ch, mode == 0 || mode == 3, false);
}

void LogEvent(Context& ctx, TEmSe& ch, std::uint8_t code, std::uint32_t value) {
    TTelegram rec{};
    rec.Status = code;
    const bool lineEvent = code == status::kRtsSwitched || code == status::kModemLines;
    rec.Kind = lineEvent ? kind::kLineEvent : kind::kEvent;
    // Modem-line records take the receive source, all others the transmit source.
    rec.Source = code == status::kModemLines ? ch.RxSource : ch.TxSource;
    // The value goes in as four little-endian bytes starting at the Station field's offset.
    WriteLe<std::uint32_t>(BytesOf(rec), offsetof(TTelegram, Station), value);
    StoreRecord(ctx, rec);
}

void LogText(Context& ctx, std::string_view text) {
    TTelegram rec{};
    rec.Status = status::kFreeText;
    rec.Kind = kind::kEvent;
    // A text marks the log as a whole; it came from no port.
    rec.Source = source::kNone;
    // The length is one byte in Frame[0], so the text is cut to 255 characters and to what fits
    // after that byte.
    const std::size_t n = std::min<std::size_t>({text.size(), 255, TTelegram::kMaxFrame - 1});
    rec.Frame[0] = static_cast<std::uint8_t>(n);
    std::copy_n(text.data(), n, rec.Frame + 1);
    // FrameLen counts the length byte too: "abc" gives Frame[0] = 3 and FrameLen 4.
    rec.FrameLen = static_cast<std::int16_t>(n + 1);
    StoreRecord(ctx, rec);
}

}  // namespace vadrix
