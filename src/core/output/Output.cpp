/*
 * Writes the log's records, as far as the view lets them pass, into one of three targets: a text
 * file or open stream, a printer job, or a new log file. OutputRun drives the work. It opens the
 * target, opens the log view if needed, and walks the passing records. For each record it writes
 * date lines, the record's own lines, gap lines for unreadable records and page headings, then an
 * end line. At the end it closes the target and tells it whether to keep what was written.
 * Line-writing targets receive text through Line; the log-file target ignores text and receives
 * each record through Record instead.
 */
#include "output/Output.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>

#include "app/Context.h"
#include "app/DataFiles.h"
#include "app/TimeBase.h"
#include "common/FileWrite.h"
#include "common/TextFormat.h"
#include "common/TextIds.h"
#include "filters/Filter.h"
#include "interpret/InterpretText.h"
#include "log/TelLog.h"
#include "output/PageCanvas.h"

namespace vadrix {
namespace {

// The walk checks for cancellation on its first record, and after that only once the relative
// number has moved more than this far past the last check, for example at 1, 102 and 203.
constexpr std::int64_t kProgressStep = 100;

std::string Lower(std::string s) {
    // Each char is cast to unsigned char before tolower, so bytes above 0x7F do not pass a
    // negative value to it.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::filesystem::path Absolute(const std::filesystem::path& p) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::absolute(p, ec);
    // When absolute() fails, the path is used as given; it is normalized either way, so "." and
    // ".." parts do not spoil a later comparison.
    return (ec ? p : a).lexically_normal();
}

// Where the lines and records of a run go.
class Target {
  public:
    virtual ~Target() = default;
    virtual bool Open() = 0;
    // False when the line could not be written.
    virtual bool Line(std::string_view text) = 0;
    // Targets that write lines take no records, so the default accepts and drops each one.
    virtual bool Record(const TTelegram&) { return true; }
    virtual bool WritesLines() const { return true; }
    virtual bool IsPrinter() const { return false; }
    // The printer begins a new sheet for every page after the first.
    virtual void BeginPage(int) {}
    virtual bool PageFull() const { return false; }
    virtual void Cancel() {}
    // Ends the output; keep tells whether what was written is to stay. A file takes the
    // target's place only then, so a failed output leaves the old file as it was.
    virtual bool Close(bool keep) = 0;
};

// Text lines in UTF-8, one line end each, into a file or an open stream.
class TextTarget : public Target {
  public:
    explicit TextTarget(std::filesystem::path file) : file_(std::move(file)) {}
    // The file replacement gets an empty path and is never begun: Open succeeds on the stream
    // alone.
    explicit TextTarget(std::FILE* open) : file_({}), stream_(open) {}
    // Closing without keep discards a file that was never committed; a stream is flushed and
    // forgotten.
    ~TextTarget() override { Close(false); }

    bool Open() override { return stream_ != nullptr || file_.Begin(); }
    bool Line(std::string_view text) override {
        // Pure ASCII is written unchanged; any other text is taken as Windows-1252 and converted
        // to UTF-8 first.
        const bool ascii = std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) return Put(text);
        return Put(Cp1252ToUtf8(text));
    }
    bool Close(bool keep) override {
        if (stream_ != nullptr) {
            // The stream's error indicator also reports earlier failed writes, so a single check
            // covers the whole output.
            const bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
            // The stream belongs to the caller and is not closed.
            stream_ = nullptr;
            return ok;
        }
        if (keep) return file_.Commit();
        file_.Discard();
        return true;
    }

  private:
    bool Put(std::string_view s) {
        if (stream_ == nullptr) return file_.Write(s) && file_.Write(std::string_view("\n"));
        if (std::fwrite(s.data(), 1, s.size(), stream_) != s.size()) return false;
        return std::fputc('\n', stream_) != EOF;
    }

    FileReplacement file_;
    std::FILE* stream_ = nullptr;
};

// The printer: lines down the page from the top margin, a new page below the bottom limit.
class PrinterTarget : public Target {
  public:
    explicit PrinterTarget(PageCanvas& canvas) : canvas_(canvas) {}

    bool Open() override {
        if (!canvas_.BeginJob()) return false;
        // The margins are a third of an inch on the left and half an inch at the top, with the
        // bottom limit half an inch above the page's foot; at 600 dpi this gives left 200 and top
        // 300, and a 6600-pixel page gives bottom 6300.
        left_ = canvas_.PixelsPerInchX() / 3;
        top_ = canvas_.PixelsPerInchY() / 2;
        bottom_ = canvas_.PageHeight() - top_;
        // A zero text height would never advance y_, so PageFull could never turn true.
        step_ = std::max(1, canvas_.TextHeight("X"));
        y_ = top_;
        return true;
    }
    bool Line(std::string_view text) override {
        // Once the job is aborted, lines are dropped but still reported as written, so the walk's
        // closing lines cannot turn a cancel into a write failure.
        if (aborted_) return true;
        canvas_.DrawText(left_, y_, text);
        y_ += step_;
        return true;
    }
    bool IsPrinter() const override { return true; }
    void BeginPage(int page) override {
        // Page 1 uses the sheet that BeginJob opened.
        if (page > 1 && !aborted_) canvas_.NewPage();
        y_ = top_;
    }
    // A page shorter than its margins still takes one line per page.
    bool PageFull() const override { return y_ > bottom_ && y_ > top_; }
    void Cancel() override {
        if (!aborted_) canvas_.AbortJob();
        aborted_ = true;
    }
    // An aborted job counts as closed; only a live job must end successfully.
    bool Close(bool) override { return aborted_ || canvas_.EndJob(); }

  private:
    PageCanvas& canvas_;
    int left_ = 0, top_ = 0, bottom_ = 0, step_ = 1, y_ = 0;
    bool aborted_ = false;
};

// A new log file: the passing records numbered from 1, in a ring that grows rather than
// wraps. The log is written into the replacement's temporary file and takes the target's
// place when it is finished. The writer reports its write errors in the live log's error
// flag; the flag is kept for the live log and the writer's errors are told apart here.
class LogTarget : public Target {
  public:
    LogTarget(Context& ctx, std::filesystem::path file)
        : ctx_(ctx),
          file_(std::move(file)),
          log_(std::make_unique<TTelLog>(ctx, TTelLog::Role::kWriter)) {}
    ~LogTarget() override { Close(false); }

    bool Open() override {
        if (!file_.Begin()) return false;
        // The new log is created at the temporary path, so a failed run never touches the target
        // name.
        log_->AssignFile(file_.TemporaryPath());
        return Guarded([&] { return log_->Create(); });
    }
    bool Line(std::string_view) override { return true; }
    bool WritesLines() const override { return false; }
    bool Record(const TTelegram& rec) override {
        TTelegram copy = rec;
        // The copy is renumbered one past the newest number in the new log; the source record
        // stays unchanged.
        copy.SeqNo = static_cast<std::int32_t>(log_->Directory().NewestSeqNo + 1);
        return Guarded([&] {
            log_->AppendRecord(copy);
            return true;
        });
    }
    bool Close(bool keep) override {
        // A log that never opened has nothing to finish, so the close counts as finished and the
        // temporary file is discarded.
        const bool finished = !log_->IsOpen() || Guarded([&] { return log_->Finish(); });
        if (keep && finished) return file_.Commit();
        file_.Discard();
        return finished;
    }

  private:
    template <typename F>
    bool Guarded(F f) {
        // The flag is cleared so that only errors raised inside f count, and restored afterwards
        // so the live log's own error state survives.
        const bool before = ctx_.run.LogErrorFlag;
        ctx_.run.LogErrorFlag = false;
        const bool ok = f() && !ctx_.run.LogErrorFlag;
        ctx_.run.LogErrorFlag = before;
        return ok;
    }

    Context& ctx_;
    FileReplacement file_;
    std::unique_ptr<TTelLog> log_;
};

// One run of the output over the context's log.
class OutputRun {
  public:
    OutputRun(Context& ctx, Target& target, const OutputOptions& o)
        : ctx_(ctx), log_(ctx.log), target_(target), o_(o), gen_(ctx, o.descriptions) {}

    OutputResult Run() {
        // Close(false) after a failed Open discards whatever the target had begun.
        if (!target_.Open()) {
            target_.Close(false);
            return OutputResult::kTargetFailed;
        }
        // The view is opened only when it is closed, and closed again only in that case, so a
        // caller's open view stays as it was.
        const bool viewWasOpen = log_.ViewOpen();
        OutputResult r = viewWasOpen || log_.OpenView() ? Walk() : OutputResult::kLogUnreadable;
        // What was written stays when the output ended, was cancelled or read what it could.
        const bool keep = r == OutputResult::kDone || r == OutputResult::kCancelled ||
                          r == OutputResult::kLogReadFailed;
        // A failed close overrides only a successful result; a cancel or read failure keeps its
        // own result.
        if (!target_.Close(keep) && r == OutputResult::kDone) r = OutputResult::kWriteFailed;
        if (!viewWasOpen) log_.CloseView();
        return r;
    }

  private:
    bool Csv() const { return o_.interpret.format == DisplayFormat::afCsv; }

    OutputResult Walk() {
        // This snapshot lets the result tell read errors that happen during this walk apart from
        // earlier ones.
        const std::uint32_t readErrors = log_.ViewReadErrors();
        log_.ViewToStart();
        // A first record that the filter rejects is not written either.
        const bool any = log_.Passes() || log_.NextPassing();
        const std::int64_t count = any ? log_.RecordCount() : -1;
        // Numbers are made relative to the oldest record: with oldest 501, base is 500, and record
        // 503 gets relative number 3.
        const std::int64_t base = std::int64_t{log_.Directory().OldestSeqNo} - 1;
        // The first record's day is remembered at the start, so the first page heading shows that
        // date and no separate date line comes before the first record.
        remembered_ = any ? log_.ViewRecord().Time : 0;
        if (!BeginPage()) return OutputResult::kWriteFailed;
        std::int64_t lastUpdate = LLONG_MIN;
        while (any) {
            const TTelegram& rec = log_.ViewRecord();
            const std::int64_t rel = rec.SeqNo - base;
            // A record numbered beyond the count taken at the start ends the walk.
            if (rel > count) break;
            if (!WriteGap() || !WriteRecord(rec, rel)) return OutputResult::kWriteFailed;
            if (lastUpdate == LLONG_MIN || rel - lastUpdate > kProgressStep) {
                lastUpdate = rel;
                if (Cancelled(rel, count)) return Cancel();
            }
            if (!log_.NextPassing()) break;
        }
        if (!WriteGap() || !Line(ctx_.Txt(txt::kOutputEnd))) return OutputResult::kWriteFailed;
        // Any new view read error or any gap line makes the result kLogReadFailed instead of
        // kDone.
        return log_.ViewReadErrors() == readErrors && !lost_ ? OutputResult::kDone
                                                             : OutputResult::kLogReadFailed;
    }

    // The records the walk found missing before the record it stands on, or at the end.
    bool WriteGap() {
        const std::uint64_t n = log_.TakeLostRecords();
        if (n == 0) return true;
        lost_ = true;
        return Line(UnreadableLine(ctx_, n));
    }

    bool WriteRecord(const TTelegram& rec, std::int64_t rel) {
        // A date line is written when the whole-number part of the time changes.
        if (std::floor(rec.Time) != std::floor(remembered_)) {
            remembered_ = rec.Time;
            if (!Line(ShortDate(rec.Time, o_.interpret.dayFirst))) return false;
        }
        // For the log target, Line drops the date line, and the record itself goes out through
        // Record.
        if (!target_.WritesLines()) return target_.Record(rec);
        gen_.Prepare(o_.interpret, rec, previousTime_, rel);
        bool wrote = false;
        // line_ is cleared before each NextLine call, so each generated line starts empty.
        for (line_.clear(); gen_.NextLine(line_); line_.clear()) {
            if (!Line(line_)) return false;
            wrote = true;
        }
        // The generator's previous time carries over into the next record's Prepare.
        previousTime_ = gen_.PreviousTime();
        // A blank line follows each record that produced lines, except when CSV goes to a file.
        if (wrote && (target_.IsPrinter() || !Csv())) return Line("");
        return true;
    }

    bool Cancelled(std::int64_t rel, std::int64_t count) {
        // Pending events are processed even when no progress callback is set.
        ctx_.loop.ProcessPending();
        if (!o_.progress) return false;
        // For example, record 250 of 1000 gives 25; a zero count reports 100, and the clamp keeps
        // overshoots in 0 to 100.
        const auto percent = static_cast<int>(count > 0 ? rel * 100 / count : 100);
        return o_.progress(std::clamp(percent, 0, 100));
    }

    OutputResult Cancel() {
        // The cancel line is written before the target is cancelled, so a kept text file ends with
        // it; its write result is ignored.
        Line(ctx_.Txt(txt::kOutputCancelled));
        target_.Cancel();
        return OutputResult::kCancelled;
    }

    bool Line(std::string_view text) {
        if (!target_.WritesLines()) return true;
        // A full page starts a new page and heading before the line is written.
        if (target_.PageFull() && !BeginPage()) return false;
        return target_.Line(text);
    }

    bool BeginPage() {
        if (!target_.WritesLines()) return true;
        // page_ is incremented first, so the first heading carries page 1.
        target_.BeginPage(++page_);
        // CSV output repeats the export heading instead of a page heading; either is followed by a
        // blank line.
        return target_.Line(Csv() ? std::string(ctx_.Txt(txt::kExportHeading)) : PageHeading()) &&
               target_.Line("");
    }

    std::string PageHeading() const {
        std::string name =
            o_.headingName.empty() ? ctx_.run.LogFilePath.filename().string() : o_.headingName;
        // The name is padded to 32 columns; a longer name is kept whole and pushes the rest of the
        // line right.
        if (name.size() < 32) name.resize(32, ' ');
        std::string line = name;
        line += ctx_.Txt(txt::kPageDate);
        line += ShortDate(remembered_, o_.interpret.dayFirst);
        line += ' ';
        line += ctx_.Txt(txt::kPageNumber);
        char number[16];
        std::snprintf(number, sizeof number, "%3d", page_);
        line += number;
        const std::string desc = DescriptionLine(ctx_, o_.interpret, o_.onlineDisplay);
        // A description shorter than 60 characters is right-aligned in a 60-column field.
        if (desc.size() < 60) line.append(60 - desc.size(), ' ');
        line += desc;
        return line;
    }

    Context& ctx_;
    TTelLog& log_;
    Target& target_;
    const OutputOptions& o_;
    LineGenerator gen_;
    std::string line_;  // reused for every line
    // The day of the last date line written, which the page heading shows.
    double remembered_ = 0;
    double previousTime_ = 0;
    int page_ = 0;
    bool lost_ = false;
};

}  // namespace

std::string ShortDate(double time, bool dayFirst) {
    std::int64_t day = 0;
    std::int64_t ms = 0;
    // Only the day part is used; the milliseconds are discarded.
    SplitTime(time, day, ms);
    std::string out;
    AppendShortDate(out, day, dayFirst);
    return out;
}

std::string UnreadableLine(const Context& ctx, std::uint64_t n) {
    return FormatText(ctx.Txt(txt::kRecordsUnreadable), {FmtArg(n)});
}

std::string DescriptionLine(const Context& ctx, const InterpretSettings& s, bool onlineDisplay) {
    const int online = onlineDisplay ? 1 : 0;
    // CSV counts as having a time line even when the setting is off.
    const bool timeLine = s.timeLine || s.format == DisplayFormat::afCsv;
    std::string line(ctx.Txt(txt::kDisplayModeBase + online));
    // The display filter takes precedence over the log filter.
    if (ctx.general.DisplayFilter.FilterOn != 0)
        line += ctx.Txt(txt::kViewFilterBase + 1);
    else if (ctx.general.LogFilter.FilterOn != 0)
        line += ctx.Txt(txt::kViewFilterBase + online);
    else
        line += ctx.Txt(txt::kViewFilterBase);
    line += ctx.Txt(txt::kViewTextBase + static_cast<int>(s.format));
    line += ctx.Txt(txt::kViewTextBase + (timeLine ? 1 : 0));
    return line;
}

std::filesystem::path OutputTargetName(const Context& ctx, const std::filesystem::path& typed,
                                       OutputKind kind) {
    std::filesystem::path name = typed;
    // Only a bare name goes into the data directory; any folder part, even a relative one, is kept
    // as typed.
    if (!name.has_parent_path()) name = ctx.run.DataDirectory / name;
    // A log-file target always takes the log extension, replacing any typed one; a text file keeps
    // a typed extension.
    if (kind == OutputKind::kLogFile)
        name.replace_extension(TextPath(ctx.Txt(txt::kLogFileExt)));
    else if (kind == OutputKind::kTextFile && !name.has_extension())
        name += ".txt";
    return name;
}

bool IsLiveLogFile(const Context& ctx, const std::filesystem::path& file) {
    const std::filesystem::path& live = ctx.run.LogFilePath;
    if (live.empty()) return false;
    std::error_code ec;
    // equivalent() fails when either file is missing, so the case-insensitive comparison of
    // normalized absolute names also catches a live log that does not exist yet.
    if (std::filesystem::equivalent(file, live, ec)) return true;
    return Lower(Absolute(file).string()) == Lower(Absolute(live).string());
}

OutputResult WriteLog(Context& ctx, const std::filesystem::path& file, OutputKind kind,
                      const OutputOptions& options) {
    // The printer is never checked against the live log.
    if (kind != OutputKind::kPrinter && IsLiveLogFile(ctx, file)) {
        ctx.ui.ShowMessage(ctx.Txt(txt::kOutputIsLiveLog), MessageKind::kError,
                           MessageButtons::kOk);
        return OutputResult::kLiveLogTarget;
    }
    std::unique_ptr<Target> target;
    switch (kind) {
        case OutputKind::kTextFile:
            target = std::make_unique<TextTarget>(file);
            break;
        case OutputKind::kLogFile:
            target = std::make_unique<LogTarget>(ctx, file);
            break;
        case OutputKind::kPrinter:
            // With no printer set, the result is kTargetFailed and nothing is opened.
            if (options.printer == nullptr) return OutputResult::kTargetFailed;
            target = std::make_unique<PrinterTarget>(*options.printer);
            break;
    }
    return OutputRun(ctx, *target, options).Run();
}

OutputResult WriteLogText(Context& ctx, std::FILE* out, const OutputOptions& options) {
    // The caller's stream is flushed by the run but stays open.
    TextTarget target(out);
    return OutputRun(ctx, target, options).Run();
}

}  // namespace vadrix
