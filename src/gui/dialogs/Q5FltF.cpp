/*
 * The constructor builds the filter dialog's controls around filter_, a copy of a filter record.
 * Show writes that copy into the controls, and ReadBack reads them back once the form has found
 * every field valid. OK and Save both go through ReadBack, so a field out of range keeps the
 * dialog open and writes no file. Reset and Load replace the copy and call Show again. Times pass
 * between the stored form (days with a fraction, counted from kDayZero) and the date and time
 * editors through SplitStamp and JoinStamp.
 */
#include "gui/dialogs/Q5FltF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "app/TimeBase.h"
#include "common/TextIds.h"
#include "filters/Filter.h"
#include "gui/common/Dialogs.h"
#include "gui/common/Form.h"
#include "gui/common/QtText.h"
#include "interpret/InterpretText.h"
#include "interpret/LineGenerator.h"

namespace vadrix {

namespace {

constexpr int kWidth = 600;
// Item counts of the combo boxes and check lists. Show clamps stored indexes to the first two, and
// ReadBack reads no more bits than the last two.
constexpr int kModeItems = 3;
constexpr int kCompareItems = 3;
constexpr int kSourceItems = 4;
constexpr int kDataKindItems = 4;
// Record number, frame length, station, object number.
constexpr std::array<int, kFilterRows> kRowLargest{std::numeric_limits<std::int32_t>::max(), 261,
                                                   127, 1023};
// Per row, an offset added to kRowLabelBase to pick the row's label text.
constexpr std::array<int, kFilterRows> kRowField{kRowFieldRecordNumber, kRowFieldFrameLength,
                                                 kRowFieldStation, kRowFieldObject};
// Day 0 of stored times: SplitStamp adds whole days to it and JoinStamp counts days from it.
const QDate kDayZero(1899, 12, 30);

// A stored time (days with fraction) as a date and a time of day; damaged values give day 0.
void SplitStamp(double time, QDate& date, QTime& clock) {
    std::int64_t day = 0;
    std::int64_t ms = 0;
    SplitTime(time, day, ms);
    date = kDayZero.addDays(day);
    clock = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

// Reverses SplitStamp: whole days since kDayZero plus the time of day as a fraction of kMsPerDay.
// For example, two days after kDayZero at 06:00 gives 2 + 21600000 / kMsPerDay.
double JoinStamp(const QDate& date, const QTime& clock) {
    return static_cast<double>(kDayZero.daysTo(date)) +
           static_cast<double>(clock.msecsSinceStartOfDay()) / static_cast<double>(kMsPerDay);
}

// Adds one unchecked, user-checkable item per entry that ParseCommaText finds in the text,
// converted from CP-1252. Items keep the text's order, so item i stands for bit i in ShowMask and
// ReadMask.
QListWidget* NewCheckList(const Context& ctx, QWidget* parent, const char* name, int items) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    for (const std::string& item : ParseCommaText(ctx.Txt(items))) {
        auto* entry = new QListWidgetItem(FromCp1252(item), list);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
    }
    return list;
}

// Item i checked for bit i of the mask; a mask of 0 means all.
void ShowMask(QListWidget& list, std::int32_t mask, std::int32_t all) {
    if (mask == 0) mask = all;
    // Bits above the list's count are ignored; mask 5 (binary 101) checks items 0 and 2.
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setCheckState((mask >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

// Reads at most bits items. When nothing is checked the result is 0, not the all value, and
// ShowMask later shows 0 as all checked.
std::int32_t ReadMask(const QListWidget& list, int bits) {
    std::int32_t mask = 0;
    for (int i = 0; i < std::min(list.count(), bits); ++i)
        if (list.item(i)->checkState() == Qt::Checked) mask |= 1 << i;
    return mask;
}

bool Checked(const QListWidget& list, int i) {
    // An index past the list counts as unchecked instead of reaching a missing item.
    return i < list.count() && list.item(i)->checkState() == Qt::Checked;
}

}  // namespace

int TfmFlt::RowLargest(int row) {
    // Indexes kRowLargest directly, so row must be below kFilterRows.
    return kRowLargest[static_cast<std::size_t>(row)];
}

// Builds the controls, then Show fills them from filter_. MarkUnchanged runs after Show, so that
// filling is not counted as an edit when reject asks about discarding.
TfmFlt::TfmFlt(Context& ctx, Dialogs& dialogs, const TFilterRecord& filter, int which,
               QWidget* mainWindow)
    : QDialog(mainWindow),
      ctx_(ctx),
      dialogs_(dialogs),
      filter_(filter),
      status_(new QStatusBar(this)) {
    setObjectName("TfmFlt");
    setWindowTitle(
        QTxt(ctx_, which == kLogFilter ? txt::kFilterCaptionLog : txt::kFilterCaptionDisplay));
    form_ = new EditorForm(ctx_, this, status_);
    // Escape goes through reject, which asks before discarding changes.
    form_->onEscape = [this] { reject(); };
    // Entered puts a row's value range in the status bar.
    form_->onEnter = [this](QWidget* w) { Entered(w); };
    // A check list that loses focus drops its highlighted item; its check states stay as they are.
    form_->onLeave = [](QWidget* w) {
        if (auto* list = qobject_cast<QListWidget*>(w)) list->clearSelection();
    };

    // The time window: dates as the log lines show them, times to the millisecond.
    const QString dateFormat = SettingsFromContext(ctx_).dayFirst ? QStringLiteral("dd.MM.yyyy")
                                                                  : QStringLiteral("MM/dd/yyyy");
    // Builds one bound's check box, date editor and time editor, and hands them out through
    // references to the member pointers.
    auto timeRow = [&](const char* check, const char* date, const char* clock, int caption,
                       QCheckBox*& c, QDateEdit*& d, QTimeEdit*& t) {
        c = new QCheckBox(QTxt(ctx_, caption), this);
        c->setObjectName(check);
        d = new QDateEdit(this);
        d->setObjectName(date);
        d->setCalendarPopup(true);
        d->setDisplayFormat(dateFormat);
        t = new QTimeEdit(this);
        t->setObjectName(clock);
        t->setDisplayFormat("HH:mm:ss.zzz");
        // Room for the whole date beside the calendar button.
        d->setMinimumWidth(d->sizeHint().width() + d->fontMetrics().averageCharWidth() * 2);
    };
    timeRow("chbVon", "dtVon", "tmVon", txt::kFromLabel, chbVon_, dtVon_, tmVon_);
    timeRow("chbBis", "dtBis", "tmBis", txt::kToLabel, chbBis_, dtBis_, tmBis_);
    auto* times = new QGridLayout;
    times->addWidget(chbVon_, 0, 0);
    times->addWidget(dtVon_, 0, 1);
    times->addWidget(tmVon_, 0, 2);
    times->addWidget(chbBis_, 1, 0);
    times->addWidget(dtBis_, 1, 1);
    times->addWidget(tmBis_, 1, 2);
    // The empty fourth column takes the spare width, so the editors keep their own width at the
    // left.
    times->setColumnStretch(3, 1);

    // The check lists side by side, each under its label.
    chlbStat_ = NewCheckList(ctx_, this, "chlbStat", txt::kStatusItems);
    chlbTKen_ = NewCheckList(ctx_, this, "chlbTKen", txt::kSourceItems);
    chlbDa_ = NewCheckList(ctx_, this, "chlbDa", txt::kDataKindItems);
    auto* lists = new QGridLayout;
    const std::pair<const char*, int> listLabels[] = {{"lblTStat", txt::kStatusLabel},
                                                      {"lblTKen", txt::kSourceLabel},
                                                      {"lblDa", txt::kDataKindLabel}};
    QListWidget* const listWidgets[] = {chlbStat_, chlbTKen_, chlbDa_};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QTxt(ctx_, listLabels[i].second), this);
        label->setObjectName(listLabels[i].first);
        label->setBuddy(listWidgets[i]);
        QListWidget* list = listWidgets[i];
        // Room for four items without a scroll bar.
        const int itemHeight = std::max(list->sizeHintForRow(0), list->fontMetrics().height());
        // Four item heights plus the frame on both sides and 4 pixels. With items 16 high and a
        // frame of 1 this gives 16*4 + 2 + 4 = 70.
        list->setFixedHeight(itemHeight * 4 + 2 * list->frameWidth() + 4);
        lists->addWidget(label, 0, i);
        lists->addWidget(list, 1, i);
    }

    // The rows: a label, the mode, the first value, the comparison and the second value.
    auto* rowGrid = new QGridLayout;
    // Only the two value columns widen with the dialog.
    rowGrid->setColumnStretch(2, 1);
    rowGrid->setColumnStretch(4, 1);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        // Object names: the first row has no suffix, later rows get "_" and their 1-based number,
        // so the third row's mode box is "cbTNr1_3".
        const QString suffix = i == 0 ? QString() : QString("_%1").arg(i + 1);
        r.largest = kRowLargest[i];
        r.label = new QLabel(QTxt(ctx_, txt::kRowLabelBase + kRowField[i]), this);
        r.label->setObjectName("lblTNr" + suffix);
        r.mode = new QComboBox(this);
        r.mode->setObjectName("cbTNr1" + suffix);
        form_->FillComboFromTexts(*r.mode, nullptr, txt::kRowModeItems);
        r.compare = new QComboBox(this);
        r.compare->setObjectName("cbTNr2" + suffix);
        form_->FillComboFromTexts(*r.compare, nullptr, txt::kRowCompareItems);
        r.value1 = new EntryField(ctx_, this);
        r.value1->setObjectName("sfTNr1" + suffix);
        r.value2 = new EntryField(ctx_, this);
        r.value2->setObjectName("sfTNr2" + suffix);
        // Digits of the row's largest value: 4 for 1023, and 10 for the int32 maximum of the
        // record number row.
        const int digits = static_cast<int>(QString::number(r.largest).size());
        for (EntryField* f : {r.value1, r.value2}) {
            MakeNumberField(ctx_, *f, 0, r.largest, digits);
            f->setTextMargins(5, 0, 5, 0);
        }
        // The label's shortcut moves focus to the mode box.
        r.label->setBuddy(r.mode);
        const int row = static_cast<int>(i);
        rowGrid->addWidget(r.label, row, 0);
        rowGrid->addWidget(r.mode, row, 1);
        rowGrid->addWidget(r.value1, row, 2);
        rowGrid->addWidget(r.compare, row, 3);
        rowGrid->addWidget(r.value2, row, 4);
    }

    auto* root = new QVBoxLayout(this);
    root->addLayout(times);
    root->addLayout(lists);
    root->addLayout(rowGrid);
    // OK, Cancel, Help and Reset in one row, then the status bar.
    const DialogButtons buttons =
        AddDialogButtons(*this, *root, nullptr, ctx_, txt::kButtonOk, which);
    btnReset_ = new QPushButton(QTxt(ctx_, txt::kButtonReset), this);
    btnReset_->setObjectName("btnReset");
    // The Reset button is not the default button, so pressing Enter does not trigger it unless it
    // has focus.
    btnReset_->setAutoDefault(false);
    PressOnEnter(*btnReset_);
    buttons.row->addWidget(btnReset_);
    root->addWidget(status_);
    connect(btnReset_, &QPushButton::clicked, this, &TfmFlt::Reset);

    // The order in which controls are registered with the form. The stored FocusIndex goes back to
    // this form at the end of construction, so reordering may change which control a saved index
    // names.
    std::vector<QWidget*> controls{chbVon_, dtVon_,    tmVon_,    chbBis_, dtBis_,
                                   tmBis_,  chlbStat_, chlbTKen_, chlbDa_};
    for (const Row& r : rows_)
        controls.insert(controls.end(), {r.mode, r.value1, r.compare, r.value2});
    controls.insert(controls.end(), {buttons.ok, buttons.cancel, buttons.help, btnReset_});
    for (QWidget* w : controls) form_->AddControl(w, txt::kGeneralHint);
    // With no context menu of their own, right clicks on the controls go up to the dialog's
    // contextMenuEvent and its load and save menu.
    for (QWidget* w : controls) w->setContextMenuPolicy(Qt::NoContextMenu);

    // Loading and saving filter files.
    pmLoadSave_ = new QMenu(this);
    pmLoadSave_->setObjectName("pmLoadSave");
    QAction* load = pmLoadSave_->addAction(QTxt(ctx_, txt::kFilterLoad));
    load->setObjectName("miLoad");
    QAction* save = pmLoadSave_->addAction(QTxt(ctx_, txt::kFilterSave));
    save->setObjectName("miSave");
    connect(load, &QAction::triggered, this, &TfmFlt::Load);
    connect(save, &QAction::triggered, this, &TfmFlt::Save);

    // Fill first, then take that state as unchanged, size to kWidth by the layout's height, place
    // the dialog by the main window, and focus the control that was focused last.
    Show();
    form_->MarkUnchanged();
    resize(kWidth, sizeHint().height());
    move(EditorPosition(mainWindow, kWidth));
    form_->FocusControl(filter_.FocusIndex);
}

void TfmFlt::contextMenuEvent(QContextMenuEvent* event) {
    // exec blocks until a menu item is chosen or the menu closes.
    pmLoadSave_->exec(event->globalPos());
}

void TfmFlt::Show() {
    // A bound that is off shows the log's oldest (newest) time; an empty log shows now.
    const TLogDirectory& dir = ctx_.log.Directory();
    const std::uint32_t records = ctx_.log.RecordCount();
    // The current time is read only when the log is empty, because only then is it shown.
    const double now = records == 0 ? TimeStamp(ctx_) : 0.0;
    const auto showBound = [&](QCheckBox* check, QDateEdit* day, QTimeEdit* clock, bool on,
                               double stored, double logEnd) {
        QDate date;
        QTime time;
        // For example, with the From bound off and records in the log, the editors show
        // dir.OldestTime; with the bound on they show the stored FromTime.
        SplitStamp(on ? stored : records != 0 ? logEnd : now, date, time);
        check->setChecked(on);
        day->setDate(date);
        clock->setTime(time);
    };
    showBound(chbVon_, dtVon_, tmVon_, filter_.FromEnabled != 0, filter_.FromTime, dir.OldestTime);
    showBound(chbBis_, dtBis_, tmBis_, filter_.ToEnabled != 0, filter_.ToTime, dir.NewestTime);

    // Both status boxes clear means both.
    const bool both = filter_.ShowGood == 0 && filter_.ShowFaulty == 0;
    chlbStat_->item(0)->setCheckState(both || filter_.ShowGood != 0 ? Qt::Checked : Qt::Unchecked);
    chlbStat_->item(1)->setCheckState(both || filter_.ShowFaulty != 0 ? Qt::Checked
                                                                      : Qt::Unchecked);
    ShowMask(*chlbTKen_, filter_.SourceMask, kAllSources);
    ShowMask(*chlbDa_, filter_.DataKindMask, kAllDataKinds);

    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TFilterRow& stored = filter_.Rows[i];
        const Row& r = rows_[i];
        // Stored indexes out of range are pulled inside the list: mode 7 shows as item 2, and -1
        // shows as item 0.
        r.mode->setCurrentIndex(std::clamp(stored.RowMode, 0, kModeItems - 1));
        r.compare->setCurrentIndex(std::clamp(stored.RowCompare, 0, kCompareItems - 1));
        std::int64_t v1 = stored.RowValue1;
        std::int64_t v2 = stored.RowValue2;
        // The record number row, while off, offers the whole log.
        if (i == 0 && stored.RowMode == 0) {
            v1 = 1;
            v2 = records;
        }
        r.value1->setText(QString::number(v1));
        r.value2->setText(QString::number(v2));
        r.value1->Validate(false);
        r.value2->Validate(false);
    }
}

bool TfmFlt::ReadBack() {
    // Returns before touching filter_, so a failed OK or Save leaves the record as it was.
    if (!form_->AllValid()) return false;
    filter_.FocusIndex = form_->FocusIndex();
    filter_.FromEnabled = chbVon_->isChecked() ? 1 : 0;
    filter_.ToEnabled = chbBis_->isChecked() ? 1 : 0;
    // Times are stored even when their check box is clear, so the record takes the log bounds Show
    // displayed.
    filter_.FromTime = JoinStamp(dtVon_->date(), tmVon_->time());
    filter_.ToTime = JoinStamp(dtBis_->date(), tmBis_->time());
    filter_.ShowGood = Checked(*chlbStat_, 0) ? 1 : 0;
    filter_.ShowFaulty = Checked(*chlbStat_, 1) ? 1 : 0;
    filter_.SourceMask = ReadMask(*chlbTKen_, kSourceItems);
    filter_.DataKindMask = ReadMask(*chlbDa_, kDataKindItems);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        TFilterRow& stored = filter_.Rows[i];
        const Row& r = rows_[i];
        // An empty combo box reports -1, which is stored as 0.
        stored.RowMode = std::max(r.mode->currentIndex(), 0);
        // A field with no number reads as 0.
        stored.RowValue1 = FieldNumber(*r.value1).value_or(0);
        stored.RowCompare = std::max(r.compare->currentIndex(), 0);
        stored.RowValue2 = FieldNumber(*r.value2).value_or(0);
    }
    // PrepareFilter runs on every record ReadBack produces, just as Reset runs it on the default
    // record.
    PrepareFilter(filter_);
    return true;
}

void TfmFlt::accept() {
    // With an invalid field the dialog stays open.
    if (!ReadBack()) return;
    QDialog::accept();
}

// Escape, Cancel and the close box: edits, a reset or a loaded file count as changes.
void TfmFlt::reject() {
    if (form_->MayDiscard()) QDialog::reject();
}

void TfmFlt::Reset() {
    // Replaces the copy with a default record and shows it. The form is not marked unchanged, so
    // leaving afterwards asks.
    filter_ = TFilterRecord{};
    PrepareFilter(filter_);
    Show();
}

void TfmFlt::Load() {
    const auto file = dialogs_.OpenFile(
        FileDialogTexts{txt::kFilterLoad, txt::kFilterFileFilter, txt::kFilterDefaultExt},
        ctx_.run.DataDirectory / "Filter");
    // A file of another size or marker is no filter file: nothing happens.
    if (file && LoadFilterFile(*file, filter_)) Show();
}

void TfmFlt::Save() {
    // ReadBack comes first, so the file holds what is on screen. filter_ takes that state even if
    // the file dialog is then cancelled.
    if (!ReadBack()) return;
    const auto file = dialogs_.SaveFile(
        FileDialogTexts{txt::kFilterSave, txt::kFilterFileFilter, txt::kFilterDefaultExt},
        ctx_.run.DataDirectory / "Filter");
    // A cancelled dialog is silent; only a failed write shows an error.
    if (file && !SaveFilterFile(*file, filter_))
        ctx_.ui.ShowMessage(ctx_.Txt(txt::kFileWriteFailed), MessageKind::kError,
                            MessageButtons::kOk);
}

void TfmFlt::Entered(QWidget* w) {
    for (const Row& r : rows_) {
        if (w != r.value1 && w != r.value2) continue;
        // For example, in the object number row the hint shows 1023 between the two hint texts.
        // Other controls change nothing here.
        status_->showMessage(QTxt(ctx_, txt::kValueHint) + QString::number(r.largest) +
                             QTxt(ctx_, txt::kValueHintEnd));
        return;
    }
}

bool EditFilter(Context& ctx, Dialogs& dialogs, QWidget* mainWindow, int which) {
    // A reference into the context: the dialog works on its own copy, and only Accepted writes
    // back.
    TFilterRecord& filter =
        which == TfmFlt::kLogFilter ? ctx.general.LogFilter : ctx.general.DisplayFilter;
    TfmFlt dialog(ctx, dialogs, filter, which, mainWindow);
    if (dialog.exec() != QDialog::Accepted) return false;
    filter = dialog.Filter();
    // FilterOn follows FilterActive as ReadBack's PrepareFilter call left it.
    filter.FilterOn = filter.FilterActive != 0 ? 1 : 0;
    return true;
}

}  // namespace vadrix
