/*
 * Draws telegram records onto a canvas in two modes. In online mode, DrainOnline takes records
 * from the log's online queue one per call. It either scrolls them in at the bottom or writes them
 * into fixed-height slots that wrap to the top under a marker bar, and a full redraw refills the
 * screen from the queue's slots. In log mode, Redraw positions the log's view cursor from a
 * navigation command and draws a page from there with heading, date and gap lines. It then returns
 * the cursor to the page's first record and reports the page's place as 0 to 1000. All layout
 * rests on the y positions and metrics that ClearScreen and SetMetrics set.
 */
#include "view/LogDisplay.h"

#include <algorithm>
#include <cmath>

#include "common/TextFormat.h"
#include "common/TextIds.h"
#include "interpret/Descriptions.h"
#include "output/Output.h"

namespace vadrix {
namespace {

constexpr int kHeadingPairIndex = 4;  // events and headings
constexpr int kFirstY = 6;            // below the top edge
// Records moved by the page commands with both Shift and Ctrl.
constexpr int kFastMove = 5000;

// A colour pair is stored low byte first; its high byte is the background.
std::uint16_t PairOf(const std::uint8_t (&p)[2]) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

int Background(std::uint16_t pair) {
    return pair >> 8;
}

std::string Grouped(std::int64_t v, char sep) {
    std::string s;
    AppendGrouped(s, v, sep);
    return s;
}

}  // namespace

LogDisplay::LogDisplay(Context& ctx, const Descriptions* descriptions, DisplayCanvas& canvas)
    : ctx_(ctx), canvas_(canvas), lines_(ctx, descriptions) {}

// ---------------------------------------------------------------------------------------
// Metrics and primitives

void LogDisplay::SetMetrics() {
    // A line height of at least 1 keeps the divisions below from dividing by zero.
    m_.lineHeight = std::max(1, canvas_.LineHeight());
    m_.bottom = canvas_.Height();
    // Six lines are held back from the count that GoToNewest fills.
    m_.screenLines = m_.bottom / m_.lineHeight - 6;
    // E.g. 50 percent of a 16-pixel line gives 8 pixels between records.
    m_.spacing = ctx_.settings.View.SpacingPercent * m_.lineHeight / 100;
    m_.lastLine = top_ + std::max(0, (m_.bottom - top_) / m_.lineHeight) * m_.lineHeight;
}

std::uint16_t LogDisplay::HeadingPair() const {
    return PairOf(ctx_.settings.View.Colours[kHeadingPairIndex]);
}

void LogDisplay::SetPair(std::uint16_t pair) {
    // Only a change touches the canvas.
    if (pairSet_ && pair == pair_) return;
    pair_ = pair;
    pairSet_ = true;
    canvas_.SetPair(pair);
}

void LogDisplay::PutLine(std::string_view text) {
    // A line that would cross the bottom goes back to top_ and draws over older lines.
    if (y_ + m_.lineHeight > m_.bottom) y_ = top_;
    canvas_.PutText(kTextX, y_, text, false);
    y_ += m_.lineHeight;
    // screenFull_ is set as soon as the next line would not fit.
    if (y_ + m_.lineHeight > m_.bottom) screenFull_ = true;
}

void LogDisplay::AddSpacing() {
    y_ += m_.spacing;
    if (y_ + m_.lineHeight > m_.bottom) screenFull_ = true;
}

std::string LogDisplay::DescriptionLine() const {
    std::string s = vadrix::DescriptionLine(ctx_, settings_, OnlineDisplay());
    if (s.size() < kHeadingColumns) s.resize(kHeadingColumns, ' ');
    return s;
}

std::string LogDisplay::ColumnHeading() const {
    return std::string(ctx_.Txt(settings_.format == DisplayFormat::afCsv ? txt::kExportHeading
                                                                         : txt::kColumnHeading));
}

void LogDisplay::ClearScreen() {
    // The log display reads the log as the output does; the online display shows the
    // records as they are made now.
    settings_ = OnlineDisplay() ? SettingsFromContext(ctx_) : SettingsFromLog(ctx_);
    SetMetrics();
    // The cache is reset so the heading pair is sure to reach the canvas.
    pairSet_ = false;
    SetPair(HeadingPair());
    // The whole screen takes the heading background.
    canvas_.Fill(0, m_.bottom, Background(HeadingPair()));
    y_ = kFirstY;
    markerY_ = -1;
    screenFull_ = false;
    // Only the online display has a fixed heading; the log display draws its own per page in
    // DrawLogHeading.
    if (OnlineDisplay()) {
        canvas_.PutText(kTextX, y_, DescriptionLine(), true);
        y_ += canvas_.HeadingLineHeight();
        PutLine(ColumnHeading());
        y_ += 3;
    }
    top_ = y_;
    // Run again because lastLine depends on the top_ just set.
    SetMetrics();
}

// ---------------------------------------------------------------------------------------
// Online display

void LogDisplay::SwitchToOnline() {
    // The log's view is closed while the online display runs; SwitchToLog reopens it and shows the
    // page at the end of the log.
    ctx_.settings.OnlineDisplay = 1;
    ctx_.log.CloseView();
    RequestFullRedraw();
}

void LogDisplay::SwitchToLog() {
    ctx_.settings.OnlineDisplay = 0;
    ctx_.log.OpenView();
    Redraw(view_cmd::kEnd, 0);
}

void LogDisplay::ClearOnline() {
    ctx_.log.ClearQueue();
    RequestFullRedraw();
}

int LogDisplay::RecordHeight(const TTelegram& rec) {
    // The record's lines at the current settings, plus the spacing after it.
    return lines_.LineCount(settings_, rec) * m_.lineHeight + m_.spacing;
}

void LogDisplay::DrainOnline() {
    if (!OnlineDisplay()) return;
    TOnlineQueue& q = ctx_.log.Queue();
    if (q.Pending() == 0 && !q.redrawAll) return;
    // Without msNow the start is 0 and TimingLine draws nothing.
    const std::uint32_t start = msNow ? msNow() : 0;
    if (q.redrawAll) {
        FullOnlineRedraw();
    } else {
        TTelegram rec;
        // One record per call; a record the display filter rejects is taken and dropped.
        if (q.Take(rec) && ctx_.log.PassesDisplayFilter(rec)) DrawOnlineRecord(rec);
    }
    if (timing) TimingLine(start);
}

void LogDisplay::FullOnlineRedraw() {
    TOnlineQueue& q = ctx_.log.Queue();
    q.redrawAll = false;
    previousTime_ = 0;  // the first record on a fresh screen has no time difference
    ClearScreen();
    // Back from the newest slot while the records fit, then forwards to the newest; the
    // slots keep records already drawn.
    TTelegram rec;
    // Pending records are taken off the queue; their slots still hold them for the drawing below.
    while (q.Take(rec)) {
    }
    // The slot before the write index holds the newest record.
    const int newest = (q.WriteIndex() + TOnlineQueue::kSlots - 1) % TOnlineQueue::kSlots;
    int first = -1;
    int height = top_;
    // Walks back at most kSlots - 1 slots and stops at an empty one; rejected records add no
    // height but still move first back. With top_ 40, lastLine 488 and 100-pixel records the sums
    // run 140, 240, 340, 440, 540, so the newest four are drawn.
    for (int back = 0; back < TOnlineQueue::kSlots - 1; ++back) {
        const int i = (newest - back + TOnlineQueue::kSlots) % TOnlineQueue::kSlots;
        const TTelegram& r = q.Slot(i);
        if (r.RecLen == 0) break;
        if (!ctx_.log.PassesDisplayFilter(r)) {
            first = i;
            continue;
        }
        height += RecordHeight(r);
        if (height >= m_.lastLine) break;
        first = i;
    }
    if (first < 0) return;
    // Forwards from the chosen slot, wrapping past the array's end, up to the newest.
    for (int i = first;; i = (i + 1) % TOnlineQueue::kSlots) {
        const TTelegram& r = q.Slot(i);
        if (ctx_.log.PassesDisplayFilter(r)) DrawOnlineRecord(r);
        if (i == newest) break;
    }
}

void LogDisplay::DrawOnlineRecord(const TTelegram& rec) {
    if (scrolling)
        DrawScrolling(rec);
    else
        DrawWrapping(rec);
}

void LogDisplay::DrawLines(const TTelegram& rec, int maxLines) {
    // The record's time difference is taken against previousTime_, which then moves on to this
    // record.
    lines_.Prepare(settings_, rec, previousTime_, rec.SeqNo);
    SetPair(lines_.ColourPair());
    std::string line;
    for (int n = 0; n < maxLines && !screenFull_; ++n) {
        line.clear();
        if (!lines_.NextLine(line)) break;
        PutLine(line);
    }
    previousTime_ = lines_.PreviousTime();
}

void LogDisplay::DrawScrolling(const TTelegram& rec) {
    const int height = RecordHeight(rec);
    // How far the record would reach below lastLine: y_ 470, height 40 and lastLine 488 give 22,
    // so the drawn area moves up 22 and y_ becomes 448.
    const int overflow = y_ + height - m_.lastLine;
    if (overflow > 0) {
        // The scroll never exceeds what lies between top_ and y_, so the heading area is left in
        // place.
        const int dy = std::min(overflow, std::max(0, y_ - top_));
        if (dy > 0) {
            canvas_.ScrollUp(top_, m_.bottom, dy);
            // The strip uncovered at the bottom is cleared to the heading background.
            canvas_.Fill(m_.bottom - dy, m_.bottom, Background(HeadingPair()));
            y_ -= dy;
        }
    }
    // screenFull_ is cleared before and after AddSpacing, so spacing that reaches the bottom does
    // not stop the record from being drawn.
    screenFull_ = false;
    AddSpacing();
    screenFull_ = false;
    DrawLines(rec, 1 << 30);
}

void LogDisplay::DrawWrapping(const TTelegram& rec) {
    // The marker is blank text; only its background shows, as a bar above the current record.
    static constexpr char kMarker[] = "        ";
    lines_.Prepare(settings_, rec, previousTime_, rec.SeqNo);
    const std::uint16_t pair = lines_.ColourPair();
    // The bar over the previous record is painted over in the heading colours.
    if (markerY_ >= 0) {
        SetPair(HeadingPair());
        canvas_.PutText(kTextX, markerY_, kMarker, false);
    }
    // With fewer than six lines left, the slot starts again at top_.
    if (y_ + 6 * m_.lineHeight > m_.bottom) y_ = top_;
    markerY_ = y_;
    // Keeps the record pair's low byte and puts kMarkerColour in the background byte.
    SetPair(static_cast<std::uint16_t>((pair & 0xFF) | (kMarkerColour << 8)));
    canvas_.PutText(kTextX, y_, kMarker, false);
    y_ += m_.lineHeight;
    // Each record gets a slot of kWrapLines lines, cut at the bottom and cleared to its own
    // background; y_ then moves to the slot's end whatever the record drew.
    const int slotEnd = std::min(m_.bottom, y_ + kWrapLines * m_.lineHeight);
    canvas_.Fill(y_, slotEnd, Background(pair));
    screenFull_ = false;
    DrawLines(rec, kWrapLines);
    y_ = slotEnd;
    screenFull_ = false;
}

void LogDisplay::TimingLine(std::uint32_t startMs) {
    if (!msNow) return;
    const std::uint32_t spent = msNow() - startMs;
    slowestMs_ = std::max(slowestMs_, spent);
    // Redrawn only when the time is more than 1 ms off the value shown: after 10, values 9 to 11
    // are skipped and 12 is shown.
    if (spent + 1 >= lastShownMs_ && spent <= lastShownMs_ + 1) return;
    lastShownMs_ = spent;
    const std::string line =
        "Display: " + std::to_string(spent) + " " + std::to_string(slowestMs_) + " ";
    SetPair(HeadingPair());
    // Written from the middle of the top line.
    canvas_.PutText(canvas_.Width() / 2, kFirstY, line, false);
}

// ---------------------------------------------------------------------------------------
// Log display

int LogDisplay::Redraw(int command, int position) {
    previousTime_ = 0;
    const std::uint32_t start = msNow ? msNow() : 0;
    // The online display redraws through its queue instead.
    if (OnlineDisplay()) {
        RequestFullRedraw();
        return 0;
    }
    ClearScreen();
    TTelLog& log = ctx_.log;
    if (!log.ViewOpen()) return 0;
    // An empty or stale view record sends the page to the end of the log.
    if (log.ViewRecord().RecLen == 0 || log.ViewStale()) {
        log.ClearViewStale();
        command = view_cmd::kEnd;
    }
    // The thumb's two ends map to the first and the last page.
    if (command == view_cmd::kThumb && position == 0) command = view_cmd::kHome;
    if (command == view_cmd::kThumb && position == 1000) command = view_cmd::kEnd;
    Position(command, position);

    bool first = true;
    TTelLog::ViewMark mark{};
    double shownDay = 0;
    while (!screenFull_) {
        if (!MoveToDrawable()) break;
        const TTelegram& rec = log.ViewRecord();
        const double day = std::floor(rec.Time);
        if (first) {
            // The view returns to this mark at the end, so the next command moves from the top of
            // this page.
            mark = log.MarkView();
            DrawLogHeading(rec);
            log.TakeLostRecords();  // the screen marks only the gaps between its records
            first = false;
        } else {
            DrawGap();
            // A date line separates records of different days, taking the whole part of Time as
            // the day.
            if (day != shownDay) {
                SetPair(HeadingPair());
                PutLine(ShortDate(rec.Time, ctx_.settings.Language == 0));
            }
        }
        shownDay = day;
        const TTelegram copy = rec;
        const int y0 = y_;
        DrawLines(copy, 1 << 30);
        // Spacing follows only a record that drew at least one line.
        if (y_ != y0) AddSpacing();
        // After the last passing record the page ends with any gap line and the end-of-log line.
        if (!log.NextPassing()) {
            DrawGap();
            SetPair(HeadingPair());
            if (!screenFull_) PutLine(ctx_.Txt(txt::kEndOfLog));
            break;
        }
    }
    if (first) {
        // Nothing to draw: the heading area and the end of the log.
        SetPair(HeadingPair());
        PutLine(ctx_.Txt(txt::kEndOfLog));
        return 0;
    }
    log.ReturnToMark(mark);
    if (timing) TimingLine(start);
    const std::uint32_t count = log.RecordCount();
    // With one record or none the position is 0, which also keeps count - 1 from being zero.
    if (count <= 1) return 0;
    // Oldest 100, 201 records and 200 as the page's first give 100 * 1000 / 200 = 500.
    const std::int64_t rel =
        static_cast<std::int64_t>(log.ViewRecord().SeqNo) - log.Directory().OldestSeqNo;
    return static_cast<int>(std::clamp<std::int64_t>(rel * 1000 / (count - 1), 0, 1000));
}

// A line where records between the last one drawn and the next could not be read.
void LogDisplay::DrawGap() {
    const std::uint64_t lost = ctx_.log.TakeLostRecords();
    // The lost count is taken even on a full screen, so it is not shown later.
    if (lost == 0 || screenFull_) return;
    SetPair(HeadingPair());
    PutLine(UnreadableLine(ctx_, lost));
}

// The cursor on a record to draw: an empty place or a record the filter rejects moves on to
// the next that passes.
bool LogDisplay::MoveToDrawable() {
    TTelLog& log = ctx_.log;
    if (log.ViewRecord().RecLen != 0 && log.Passes()) return true;
    if (log.NextPassing()) return true;
    return false;
}

void LogDisplay::Position(int command, int position) {
    using namespace view_cmd;
    TTelLog& log = ctx_.log;
    switch (command) {
        case kEnd:
            GoToNewest();
            return;
        case kHome:
            GoToOldest();
            return;
        case kLineUp:
            log.Move(-1);
            return;
        case kLineDown:
            log.Move(1);
            return;
        // Plain page commands move 5 records, Shift 50, Ctrl 500, and both together kFastMove.
        case kPageUp:
            log.Move(-5);
            return;
        case kPageDown:
            log.Move(5);
            return;
        case kPageUp + kCtrl:
            log.Move(-500);
            return;
        case kPageDown + kCtrl:
            log.Move(500);
            return;
        case kPageUp + kShift:
            log.Move(-50);
            return;
        case kPageDown + kShift:
            log.Move(50);
            return;
        case kPageUp + kShiftCtrl:
            log.Move(-kFastMove);
            return;
        case kPageDown + kShiftCtrl:
            log.Move(kFastMove);
            return;
        case kThumb:
            // The target is count * position / 1000 past the oldest sequence number, and the move
            // is its distance from the current record, clamped to fit an int. E.g. 1000 records,
            // oldest 1, position 250 and current 101 give 250 + 1 - 101 = 150.
            if (position > 0 && position < 1000) {
                const std::int64_t count = log.RecordCount();
                const std::int64_t n =
                    count * position / 1000 + log.Directory().OldestSeqNo - log.ViewRecord().SeqNo;
                log.Move(static_cast<int>(std::clamp<std::int64_t>(n, -(1LL << 30), 1LL << 30)));
            }
            return;
        default:
            // Other commands from 1 to 7 only step back to a passing record when the current one
            // is filtered out.
            if (command >= 1 && command <= 7 && !log.Passes()) log.PrevPassing();
            return;
    }
}

void LogDisplay::GoToNewest() {
    TTelLog& log = ctx_.log;
    log.ViewToEnd();
    // An empty log leaves the cursor at the end.
    if (log.ViewRecord().RecLen == 0) return;
    // With the display filter on, the page is filled with the records that pass, as it is
    // with all records when it is off.
    const bool filtered = log.DisplayFilterInForce();
    // With no passing record at or before the end, the cursor stays where it is.
    if (filtered && !log.Passes() && !log.PrevPassing()) return;
    const auto back = [&] { return filtered ? log.PrevPassing() : log.StepBack(); };
    // Back while the records' lines fit the screen; the oldest record stops the walk.
    int sum = lines_.LineCount(settings_, log.ViewRecord()) + 1;
    while (sum + 4 <= m_.screenLines && back()) {
        sum += lines_.LineCount(settings_, log.ViewRecord()) + 1;
        if (sum + 4 > m_.screenLines) {
            if (filtered)
                log.NextPassing();
            else
                log.StepForward();
            break;
        }
    }
}

void LogDisplay::GoToOldest() {
    TTelLog& log = ctx_.log;
    log.ViewToStart();
    // Moves to the first passing record at or after the start.
    if (!log.Passes()) log.NextPassing();
}

void LogDisplay::DrawLogHeading(const TTelegram& rec) {
    TTelLog& log = ctx_.log;
    SetPair(HeadingPair());
    canvas_.PutText(kTextX, y_, DescriptionLine(), true);
    y_ += canvas_.HeadingLineHeight() + 4;
    // Dot separators for language 0, commas otherwise.
    const char sep = ctx_.settings.Language == 0 ? '.' : ',';
    std::string line = canvas_.LongDate(rec.Time);
    line += ctx_.Txt(txt::kHeadingRecord);
    // Records are numbered from 1 at the oldest: oldest 1001 and SeqNo 1500 give 500.
    line += Grouped(static_cast<std::int64_t>(rec.SeqNo) - log.Directory().OldestSeqNo + 1, sep);
    line += ctx_.Txt(txt::kHeadingOf);
    line += Grouped(log.RecordCount(), sep);
    canvas_.PutText(kTextX, y_, line, true);
    y_ += canvas_.HeadingLineHeight() + 2;
    PutLine(ColumnHeading());
    y_ += 4;
}

}  // namespace vadrix
