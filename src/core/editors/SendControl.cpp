/*
 * Starts, stops and stores the send telegrams and send lists held in the Context. RequestSend
 * marks a header for sending only when the program is online and the channel has a port.
 * StopAllSending resets every item and sets TimeTriggers again only if some item starts by the
 * minute. StoreTelegram and StoreList copy the editor's working copy into its slot. They set
 * SendFileModified when the contents differ, ignoring the fields SameHeader excludes.
 */
#include "editors/SendControl.h"

#include <cstdio>
#include <cstring>

#include "common/TextIds.h"
#include "editors/SendListRows.h"

namespace vadrix {

namespace {

constexpr int kStartsAtMinute = 3;
constexpr int kStartsEveryMinutes = 4;

bool StartsByMinute(const TSendHeader& h) {
    return h.Anst == kStartsAtMinute || h.Anst == kStartsEveryMinutes;
}

void ShowText(Context& ctx, int n) {
    ctx.ui.ShowMessage(ctx.Txt(n), MessageKind::kWarning, MessageButtons::kOk);
}

void ResetListSending(TSendList& l) {
    l.Head.SendState = 0;
    l.Head.SentCount = 0;
    l.RoundCount = 0;
    l.NextRow = 1;
}

}  // namespace

TEmSe& SendChannel(Context& ctx, const TSendHeader& h) {
    // Send values 3 and 4 use the second channel; any other value uses the first.
    return h.Send == 3 || h.Send == 4 ? ctx.emse2 : ctx.emse1;
}

bool RequestSend(Context& ctx, TSendHeader& h) {
    TEmSe& ch = SendChannel(ctx, h);
    if (ctx.settings.Online == 0) {
        ShowText(ctx, txt::kOfflineNoSend);
        return false;
    }
    if (ch.P.ComNumber == 0) {
        ShowText(ctx, txt::kNoPortConfigured);
        return false;
    }
    h.SendState = 1;
    // Type 77 on a channel with function 4 also sets that channel's SendFlag.
    if (h.Entry.Typ == 77 && ch.ChannelFunction == 4) ch.SendFlag = 1;
    return true;
}

bool RequestSendList(Context& ctx, TSendList& l) {
    // An empty list is refused before the online and port checks run.
    if (l.ActiveCount == 0) {
        ShowText(ctx, txt::kListEmpty);
        return false;
    }
    return RequestSend(ctx, l.Head);
}

void StopAllSending(Context& ctx) {
    // The flag is cleared first and then set only if some telegram or list starts by minute, so it
    // ends true exactly when such an item exists.
    ctx.run.TimeTriggers = false;
    for (TSendTelegram& t : ctx.sendTelegrams.Items) {
        t.Head.SendState = 0;
        t.Head.SentCount = 0;
        if (StartsByMinute(t.Head)) ctx.run.TimeTriggers = true;
    }
    for (TSendList& l : ctx.sendLists.Items) {
        ResetListSending(l);
        if (StartsByMinute(l.Head)) ctx.run.TimeTriggers = true;
    }
}

std::string SendActionCaption(const Context& ctx, int slot, const TSendHeader& h) {
    char hex[16];
    // The slot is shown in hex (slot 10 is "A"), followed by the start mark text for Anst and, for
    // Anst 1 to 4, its parameter.
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(slot));
    std::string s = hex;
    s += ctx.Txt(txt::kStartMarkBase + h.Anst);
    switch (h.Anst) {
        case 1:
            s += std::to_string(h.AnstTNr);
            break;
        case 2:
            s += std::to_string(h.AnstByte);
            break;
        case kStartsAtMinute:
        case kStartsEveryMinutes:
            s += std::to_string(h.Min);
            break;
        default:
            break;
    }
    return s + " " + h.Bez.str();
}

std::string EditActionCaption(const Context& ctx, int slot, const TSendHeader& h) {
    return SendActionCaption(ctx, slot, h) + "...";
}

bool SameHeader(const TSendHeader& working, const TSendHeader& stored) {
    TSendHeader s = stored;
    s.FocusIndex = working.FocusIndex;
    TSendHeader w = working;
    // FocusIndex is taken from working, and WaitStart and SendState from stored, so differences in
    // those fields alone compare equal.
    w.WaitStart = s.WaitStart;
    w.SendState = s.SendState;
    return std::memcmp(&w, &s, sizeof w) == 0;
}

bool SameTelegram(const TSendTelegram& working, const TSendTelegram& stored) {
    if (!SameHeader(working.Head, stored.Head)) return false;
    constexpr std::size_t kHead = sizeof(TSendHeader);
    return std::memcmp(BytesOf(working).data() + kHead, BytesOf(stored).data() + kHead,
                       sizeof(TSendTelegram) - kHead) == 0;
}

bool SameList(const TSendList& working, const TSendList& stored) {
    return SameHeader(working.Head, stored.Head) &&
           std::memcmp(working.Rows, stored.Rows, sizeof working.Rows) == 0;
}

void StoreTelegram(Context& ctx, int slot, const TSendTelegram& working) {
    // Slots are 1-based; a slot outside 1..kSendSlots is ignored.
    if (slot < 1 || slot > kSendSlots) return;
    TSendTelegram& stored = ctx.sendTelegrams.Items[slot - 1];
    // The modified flag is only ever set here, never cleared.
    if (!SameTelegram(working, stored)) ctx.run.SendFileModified = true;
    stored = working;
    if (StartsByMinute(stored.Head)) ctx.run.TimeTriggers = true;
}

void StoreList(Context& ctx, int slot, TSendList& working) {
    if (slot < 1 || slot > kSendSlots) return;
    TSendList& stored = ctx.sendLists.Items[slot - 1];
    if (!SameList(working, stored)) ctx.run.SendFileModified = true;
    stored = working;
    // A stored list always restarts from its first row. The active counts are worked out on the
    // stored copy and copied back so the editor shows them.
    ResetListSending(stored);
    if (StartsByMinute(stored.Head)) ctx.run.TimeTriggers = true;
    CountActiveRows(stored);
    working.ActiveCount = stored.ActiveCount;
    working.LastActive = stored.LastActive;
}

}  // namespace vadrix
