// The filter dialog through the main window, driven with keys and clicks: the display filter
// changes what the log view shows, the log filter what the log stores afterwards, a filter
// file saved and loaded through the pop-up menu keeps its bytes, a value out of range keeps
// the dialog open and Reset clears.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <cmath>
#include <fstream>
#include <iterator>

#include "MainWindowRig.h"
#include "app/Language.h"
#include "common/TextIds.h"
#include "core/log/LogFixture.h"
#include "gui/app/Q5MainF.h"
#include "gui/common/Form.h"
#include "gui/common/QtText.h"
#include "gui/dialogs/Q5FltF.h"
#include "gui/log/Q5LogView.h"
#include "interpret/Descriptions.h"
#include "support/EngineRig.h"
#include "support/TempDir.h"

namespace vadrix::testing {
namespace {

constexpr int kStationRow = 2;
// Index of the length row; the out-of-range test shows 261 is the highest value it accepts.
constexpr int kLengthRow = 1;

// Fixture over the main-window rig; the shared event loop and the fake file dialogs (dialogs) and
// message boxes (Ui) come from MainWindowRig.
class FilterDialogTest : public MainWindowRig {
  protected:
    // Binds the rig's Drive to TfmFlt, so each test names only the main-window action that opens
    // the dialog and the steps done inside it, then reads the stored record after it returns.
    void Drive(const char* action, std::function<void(TfmFlt&)> act) {
        MainWindowRig::Drive<TfmFlt>(action, std::move(act));
    }

    // Ticks or clears item i of a check list with the space key.
    static void ToggleItem(QListWidget* list, int i) {
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentRow(i);
        QTest::keyClick(list, Qt::Key_Space);
    }
    // Types a value into a field as the user does: into it, everything selected, the digits.
    static void Type(QWidget* field, const char* text) {
        // The click gives the field focus and Ctrl+A selects what is there, so the digits replace
        // the old text instead of being appended: a field showing "1" becomes "5", not "15".
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    // Picks item i of a combo box with the keys.
    static void Pick(QComboBox* box, int i) {
        // Home always lands on item 0, so the count of Down presses equals the wanted index
        // whatever was shown before; i = 2 gives Home, Down, Down.
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Home);
        for (int k = 0; k < i; ++k) QTest::keyClick(box, Qt::Key_Down);
    }
    static std::string Bytes(const std::filesystem::path& file) {
        // Binary mode keeps every byte as stored, so two saved filter files can be compared
        // exactly.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    FakeUserInterface& Ui() { return rig.tc.ui; }
};

TEST_F(FilterDialogTest, ASourceClearedInTheDisplayFilterLeavesTheLogView) {
    // Pixel counts later tell the two sources apart by these colours.
    ctx().settings.View.Colours[0][0] = 3;  // received on channel 1: red
    ctx().settings.View.Colours[2][0] = 4;  // received on channel 2: green
    // 10 records from each source, 20 in all, which is why the record number row offers 1 to 20.
    for (int i = 0; i < 10; ++i) {
        TTelegram e1 = MakeTelegram(12, source::kE1);
        TTelegram e2 = MakeTelegram(12, source::kE2);
        ctx().log.Store(e1);
        ctx().log.Store(e2);
    }
    TfmMain& w = Window();
    w.Action("aAusgLog")->trigger();
    const QRgb red = qRgb(255, 0, 0);
    const QRgb green = qRgb(0, 192, 0);
    // With the log view open, channel 2 lines must show before the filter can hide them.
    ASSERT_GT(Pixels(w.LogView()->Image(), green), 50);
    const int redBefore = Pixels(w.LogView()->Image(), red);

    Drive("aAFilter", [this](TfmFlt& d) {
        EXPECT_EQ(d.windowTitle(), QTxt(ctx(), txt::kFilterCaptionDisplay));
        auto* sources = d.findChild<QListWidget*>("chlbTKen");
        ASSERT_EQ(sources->count(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(sources->item(i)->checkState(), Qt::Checked);
        // The record number row, off, offers the whole log.
        EXPECT_EQ(d.RowControls(0).value1->text(), "1");
        EXPECT_EQ(d.RowControls(0).value2->text(), "20");
        ToggleItem(sources, 2);  // E2
        EXPECT_EQ(sources->item(2)->checkState(), Qt::Unchecked);
        EXPECT_EQ(d.findChild<QStatusBar*>()->currentMessage(), QTxt(ctx(), txt::kGeneralHint));
        // Leaving the list clears its selection.
        QTest::mouseClick(d.RowControls(0).value1, Qt::LeftButton);
        EXPECT_TRUE(sources->selectedItems().isEmpty());
    });
    const TFilterRecord& f = ctx().general.DisplayFilter;
    EXPECT_EQ(f.SourceMask, 0b1011);
    EXPECT_EQ(f.FilterActive, 1);
    EXPECT_EQ(f.FilterOn, 1);
    // No green is left once E2 is filtered out; red may only grow, as the E1 lines can take the
    // freed rows.
    EXPECT_EQ(Pixels(w.LogView()->Image(), green), 0);
    EXPECT_GE(Pixels(w.LogView()->Image(), red), redBefore);
    // While the filter is on, the toggle's caption is the text one past kFilterToggleBase.
    EXPECT_EQ(w.Action("aAFiltAE")->text(), QTxt(ctx(), txt::kFilterToggleBase + 1));

    // The filter's toggle brings the records back.
    w.Action("aAFiltAE")->trigger();
    // Triggering the toggle switches the filter off again, so the E2 lines reappear.
    EXPECT_GT(Pixels(w.LogView()->Image(), green), 50);
}

TEST_F(FilterDialogTest, AStationRowInTheLogFilterDecidesWhatIsStored) {
    Drive("miLFilter", [this](TfmFlt& d) {
        EXPECT_EQ(d.windowTitle(), QTxt(ctx(), txt::kFilterCaptionLog));
        const TfmFlt::Row& station = d.RowControls(kStationRow);
        EXPECT_EQ(station.label->text(), QTxt(ctx(), txt::kRowLabelStation));
        // Mode 1 ("is") with compare 1 ("equal to either value") passes a station equal to value1
        // or value2, here 5 or 7.
        Pick(station.mode, 1);  // is
        Type(station.value1, "5");
        EXPECT_EQ(d.findChild<QStatusBar*>()->currentMessage(),
                  QTxt(ctx(), txt::kValueHint) + "127" + QTxt(ctx(), txt::kValueHintEnd));
        Pick(station.compare, 1);  // equal to either value
        Type(station.value2, "7");
    });
    const TFilterRecord& f = ctx().general.LogFilter;
    EXPECT_EQ(f.FilterOn, 1);
    EXPECT_EQ(f.Rows[kStationRow].RowMode, 1);
    EXPECT_EQ(f.Rows[kStationRow].RowValue1, 5);
    EXPECT_EQ(f.Rows[kStationRow].RowCompare, 1);
    EXPECT_EQ(f.Rows[kStationRow].RowValue2, 7);
    // Only the log filter changes; the display filter stays off.
    EXPECT_EQ(ctx().general.DisplayFilter.FilterOn, 0);

    const std::uint32_t before = ctx().log.RecordCount();
    // Of stations 5, 6, 7, 9, 5 only 5, 7 and 5 pass, so three records are stored.
    for (const int st : {5, 6, 7, 9, 5}) {
        TTelegram t = MakeTelegram(12, source::kE1, status::kGood, kind::kVariable,
                                   static_cast<std::uint8_t>(st));
        ctx().log.Store(t);
    }
    EXPECT_EQ(ctx().log.RecordCount(), before + 3);

    // Cancel leaves the filter as it was.
    QTimer::singleShot(50, [] {
        if (auto* d = qobject_cast<TfmFlt*>(QApplication::activeModalWidget())) {
            Pick(d->RowControls(kStationRow).mode, 0);
            QTest::mouseClick(d->findChild<QPushButton*>("btnAbbr"), Qt::LeftButton);
        }
    });
    Window().Action("miLFilter")->trigger();
    EXPECT_EQ(ctx().general.LogFilter.Rows[kStationRow].RowMode, 1);
}

TEST_F(FilterDialogTest, AValueOutOfRangeKeepsTheDialogOpen) {
    Drive("aAFilter", [this](TfmFlt& d) {
        const TfmFlt::Row& length = d.RowControls(kLengthRow);
        // Mode 2 ("is not") with 262, one above the row's limit, makes OK refuse: the message
        // names 261, the field is marked in error, and the dialog stays shown.
        Pick(length.mode, 2);  // is not
        Type(length.value1, "262");
        QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        ASSERT_FALSE(Ui().messages.empty());
        EXPECT_NE(Ui().messages.back().text.find("261"), std::string::npos);
        EXPECT_TRUE(length.value1->InError());
        // 261 is in range, so the dialog can close and the record keeps it.
        Type(length.value1, "261");
    });
    EXPECT_EQ(ctx().general.DisplayFilter.Rows[kLengthRow].RowMode, 2);
    EXPECT_EQ(ctx().general.DisplayFilter.Rows[kLengthRow].RowValue1, 261);
}

TEST_F(FilterDialogTest, AFilterFileKeepsItsBytesAndResetClears) {
    const auto first = dir / "first.flt";
    const auto second = dir / "second.flt";
    const auto bad = dir / "bad.flt";
    {
        std::ofstream out(bad, std::ios::binary);
        // 211 zero bytes: a file the dialog must refuse to load.
        out << std::string(211, '\0');
    }
    // Bounds that are off show the log's times, which stay as they are.
    for (int i = 0; i < 3; ++i) {
        TTelegram t = MakeTelegram(12);
        ctx().log.Store(t);
    }
    Drive("aAFilter", [&](TfmFlt& d) {
        QCheckBox* from = d.findChild<QCheckBox*>("chbVon");
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, Qt::Key_Space);
        EXPECT_TRUE(from->isChecked());
        // Clearing item 1 of chlbStat leaves good records only (ShowGood 1, ShowFaulty 0);
        // clearing item 0 of chlbDa drops bit 0 of DataKindMask, giving 0b1110.
        ToggleItem(d.findChild<QListWidget*>("chlbStat"), 1);  // good ones only
        ToggleItem(d.findChild<QListWidget*>("chlbDa"), 0);
        const TfmFlt::Row& length = d.RowControls(kLengthRow);
        Pick(length.mode, 1);
        Type(length.value1, "10");
        Pick(length.compare, 2);
        Type(length.value2, "5");

        // A right click on a field opens the pop-up menu; its save entry is clicked.
        dialogs.answers = {first};
        QMenu* menu = d.LoadSaveMenu();
        // The context menu blocks in its own loop while shown, so this timer, queued first, runs
        // while it is open and clicks its save entry.
        QTimer::singleShot(50, menu, [menu] {
            EXPECT_TRUE(menu->isVisible());
            QAction* save = menu->findChild<QAction*>("miSave");
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
        });
        QWidget* field = length.value1;
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(4, 4),
                                field->mapToGlobal(QPoint(4, 4)));
        // sendEvent returns only after the menu closes, so the save has already happened when the
        // checks below run.
        QApplication::sendEvent(field, &right);
        EXPECT_FALSE(menu->isVisible());
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_TRUE(dialogs.asked[0].save);
        EXPECT_EQ(dialogs.asked[0].firstText, txt::kFilterSave);
        EXPECT_EQ(dialogs.asked[0].start, dir / "Filter");
        // A saved filter file holds exactly one TFilterRecord.
        ASSERT_EQ(std::filesystem::file_size(first), sizeof(TFilterRecord));

        // Reset clears the start bound, the row modes and FilterActive, and ticks the status items
        // again.
        QTest::mouseClick(d.findChild<QPushButton*>("btnReset"), Qt::LeftButton);
        EXPECT_FALSE(from->isChecked());
        EXPECT_EQ(length.mode->currentIndex(), 0);
        EXPECT_EQ(d.Filter().FilterActive, 0);
        EXPECT_EQ(d.findChild<QListWidget*>("chlbStat")->item(1)->checkState(), Qt::Checked);

        // A file that is no filter file changes nothing.
        dialogs.answers = {bad};
        // After the refused file, the row mode must still be 0 from the Reset.
        d.findChild<QAction*>("miLoad")->trigger();
        EXPECT_EQ(dialogs.asked.back().firstText, txt::kFilterLoad);
        EXPECT_EQ(length.mode->currentIndex(), 0);

        dialogs.answers = {first};
        // Loading first brings back every control set before the save.
        d.findChild<QAction*>("miLoad")->trigger();
        EXPECT_TRUE(from->isChecked());
        EXPECT_EQ(length.mode->currentIndex(), 1);
        EXPECT_EQ(length.compare->currentIndex(), 2);
        EXPECT_EQ(length.value1->text(), "10");
        EXPECT_EQ(d.findChild<QListWidget*>("chlbStat")->item(1)->checkState(), Qt::Unchecked);

        dialogs.answers = {second};
        d.findChild<QAction*>("miSave")->trigger();
    });
    const std::string bytes = Bytes(first);
    EXPECT_EQ(bytes.size(), sizeof(TFilterRecord));
    EXPECT_EQ(Bytes(second), bytes);
    const TFilterRecord& f = ctx().general.DisplayFilter;
    EXPECT_EQ(f.FilterOn, 1);
    EXPECT_EQ(f.ShowGood, 1);
    EXPECT_EQ(f.ShowFaulty, 0);
    EXPECT_EQ(f.DataKindMask, 0b1110);
    EXPECT_EQ(f.FromEnabled, 1);
    EXPECT_EQ(f.Rows[kLengthRow].RowValue2, 5);
}

// The time window's bounds: dates as the log lines write them in the language chosen, times
// with their milliseconds, which can be typed.
TEST_F(FilterDialogTest, TimeBoundsTakeMillisecondsAndShowTheShortDate) {
    constexpr double kMsPerDay = 86400000.0;
    // FromTime counts days from 1899-12-30 with the time of day as a fraction, so the day number
    // is the distance to 2025-03-07.
    const double day = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2025, 3, 7)));
    // 10:20:30 in milliseconds: (620 * 60 + 30) * 1000 = 37230000.
    const int clock = ((10 * 60 + 20) * 60 + 30) * 1000;
    TFilterRecord f = ctx().general.DisplayFilter;
    f.FromEnabled = 1;
    f.FromTime = day + (clock + 456) / kMsPerDay;
    // Language 1 writes the date month first with slashes, and language 0 writes it day first with
    // dots.
    for (const auto& [language, date] : {std::pair{1, "03/07/2025"}, std::pair{0, "07.03.2025"}}) {
        ctx().settings.Language = language;
        TfmFlt d(ctx(), dialogs, f, TfmFlt::kDisplayFilter, nullptr);
        EXPECT_EQ(d.findChild<QDateEdit*>("dtVon")->text(), date);
        EXPECT_EQ(d.findChild<QTimeEdit*>("tmVon")->text(), "10:20:30.456");
    }

    ctx().settings.Language = 1;
    TfmFlt d(ctx(), dialogs, f, TfmFlt::kDisplayFilter, nullptr);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* from = d.findChild<QTimeEdit*>("tmVon");
    from->setFocus(Qt::TabFocusReason);  // the hours
    // Focus starts on the hours; three Tabs step through minutes and seconds to the milliseconds,
    // and "789" replaces 456.
    for (int section = 0; section < 3; ++section) QTest::keyClick(from, Qt::Key_Tab);
    QTest::keyClicks(from, "789");
    EXPECT_EQ(from->text(), "10:20:30.789");
    QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    ASSERT_EQ(d.result(), QDialog::Accepted);
    // Rounding removes the floating error of the day fraction: (FromTime - day) * kMsPerDay comes
    // out near 37230789.
    EXPECT_EQ(std::llround((d.Filter().FromTime - day) * kMsPerDay), clock + 789);
}

}  // namespace
}  // namespace vadrix::testing
