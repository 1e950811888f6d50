// The status table and the status bar as the main window shows them: cells follow the log's
// counters only in the online display, panels take their texts and colours from the state.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include "GuiApp.h"
#include "app/Context.h"
#include "gui/app/Q5StatusBar.h"
#include "gui/app/Q5StatusTable.h"
#include "support/TempDir.h"
#include "support/TestContext.h"

namespace vadrix::testing {
namespace {

// Each test starts with English texts loaded, the online display on and a fresh log in the temp
// folder, whose counter hook calls the table's UpdateCounterCell, so every Store below reaches the
// table without the test calling it.
class StatusWidgetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cell texts checked below are the English ones from this file, so it must load before
        // any Bind or Fill.
        ASSERT_TRUE(tc->texts.LoadFile(std::string(VADRIX_SOURCE_DIR) + "/lang/Q5Text.usa").ok());
        tc->settings.Language = 1;
        tc->settings.OnlineDisplay = 1;
        tc->run.LogFilePath = dir / "live.lg8";
        tc->log.SetRingBlocks(4);
        // The hook passes the index of the counter that changed; -1, used further down, stands for
        // all counters at once.
        tc->log.SetCounterHook([this](int k) { table.UpdateCounterCell(k); });
        ASSERT_TRUE(tc->log.Create());
    }
    // Builds the smallest telegram the log counts: the source picks the row whose counter goes up,
    // and a status of 5 rather than the default 40 also raises the counter in column 2.
    void Store(std::uint8_t source, std::uint8_t status = 40) {
        TTelegram t{};
        t.Status = status;
        t.FrameLen = 6;
        t.Source = source;
        t.Kind = 1;
        tc->log.Store(t);
    }

    QApplication& app = GuiApp();  // before any widget
    TempDir dir;
    TestContext tc;
    Q5StatusTable table;
    Q5StatusBar bar;
};

// Variant 0 lays out four rows at 84 pixels high; variant 2 has one row fewer and is 20 pixels
// lower.
TEST_F(StatusWidgetsTest, TableFollowsTheVariantAndTheCounters) {
    tc->general.ProtocolVariant = 0;
    table.Bind(*tc);
    table.FillStatusTable();
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.height(), 84);
    EXPECT_EQ(table.CellText(0, 1), "Telegrams");
    EXPECT_EQ(table.CellText(1, 0), "Sender S");
    EXPECT_EQ(table.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(table.selectionMode(), QAbstractItemView::NoSelection);

    Store(2);
    // Counters are right-aligned in ten characters, nine spaces and the digit; the cell in column
    // 2 is seven characters wide.
    EXPECT_EQ(table.CellText(1, 1), "         1");
    Store(1, 5);
    EXPECT_EQ(table.CellText(2, 1), "         1");
    EXPECT_EQ(table.CellText(2, 2), "      1");

    tc->general.ProtocolVariant = 2;
    // After the variant changes, SetupStatusTable rebuilds the rows and FillStatusTable writes
    // their texts again; without both, the old layout stays.
    table.SetupStatusTable();
    table.FillStatusTable();
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.height(), 64);
    EXPECT_EQ(table.CellText(1, 0), "EmSe1");
    // In variant 2 the telegram from source 2 is counted in column 3 of the EmSe1 row rather than
    // in a row of its own.
    EXPECT_EQ(table.CellText(1, 3), "         1");  // line S is source 2 of EmSe1

    tc->general.ProtocolVariant = 1;  // back to three rows: every cell is there again
    table.SetupStatusTable();
    table.FillStatusTable();
    EXPECT_EQ(table.CellText(3, 0), "Receiver E2");
    EXPECT_EQ(table.CellText(3, 1), "         0");
}

// Every heading, row label, counter and parameter fits its cell in the table's own font, in
// both languages and in the monitor (0, 1) as in the direct (2) layout.
TEST_F(StatusWidgetsTest, NoHeadingLabelOrValueIsCut) {
    // Measuring with the table's own font matches what is drawn, whatever the platform's default
    // font is.
    const QFontMetrics metrics(table.font());
    for (const char* lang : {"ger", "usa"}) {
        ASSERT_TRUE(
            tc->texts.LoadFile(std::string(VADRIX_SOURCE_DIR) + "/lang/Q5Text." + lang).ok());
        for (const int variant : {1, 2}) {
            SCOPED_TRACE(std::string(lang) + " variant " + std::to_string(variant));
            tc->general.ProtocolVariant = variant;
            table.Bind(*tc);
            table.FillStatusTable();
            int width = 0;
            for (int c = 0; c < table.columnCount(); ++c) {
                width += table.columnWidth(c);
                for (int row = 0; row < table.rowCount(); ++row) {
                    const QString text = table.CellText(row, c);
                    // Cells that hold only spaces have nothing to cut and are skipped.
                    if (text.trimmed().isEmpty()) continue;
                    // At least 4 pixels must remain beside the widest text of each column.
                    EXPECT_LE(metrics.horizontalAdvance(text), table.columnWidth(c) - 4)
                        << text.toStdString();
                    EXPECT_GE(table.rowHeight(row), metrics.height()) << text.toStdString();
                }
            }
            // The table must be at least as wide as the sum of its columns, so no column is
            // clipped at the right edge.
            EXPECT_GE(table.width(), width);
            EXPECT_GE(table.height(), table.rowCount() * metrics.height());
        }
    }
}

TEST_F(StatusWidgetsTest, LogDisplayLeavesTheTableUntilTheOnlineDisplayRefillsIt) {
    tc->general.ProtocolVariant = 2;
    table.Bind(*tc);
    table.FillStatusTable();
    tc->settings.OnlineDisplay = 0;
    // With the online display off, the hook's call for this telegram leaves the cell alone
    // although the log counts it.
    Store(3);
    table.UpdateCounterCell(-1);
    EXPECT_EQ(table.CellText(2, 1), "         0");
    tc->settings.OnlineDisplay = 1;
    // Once the display is on again, one refill shows the count the log kept meanwhile.
    table.UpdateCounterCell(-1);  // all counters changed: the whole table is refilled
    EXPECT_EQ(table.CellText(2, 1), "         1");
}

TEST_F(StatusWidgetsTest, PanelsShowTextsAndColours) {
    tc->settings.Online = 1;
    tc->general.DisplayFilter.FilterOn = 1;
    // Only the file name shows in the panel, "Objects: plant.ob"; the log panel likewise shows
    // "live.lg8" without its folder.
    tc->settings.DescriptionFile.assign("/x/plant.ob");
    bar.Bind(*tc);
    EXPECT_EQ(bar.Panel(0)->text(), "Online");
    EXPECT_EQ(bar.Panel(0)->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(bar.Panel(0)->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(bar.Panel(0)->width(), 60);
    EXPECT_EQ(bar.Panel(3)->text(), "Display filter on");
    EXPECT_EQ(bar.Panel(3)->palette().color(QPalette::Window), QColor(0xF0, 0xCA, 0xA6));
    EXPECT_EQ(bar.Panel(4)->text(), "Log: live.lg8");
    EXPECT_EQ(bar.Panel(5)->text(), "Objects: plant.ob");
    EXPECT_FALSE(bar.Panel(5)->autoFillBackground());

    tc->settings.Online = 0;
    // Changing the state alone does not touch a panel; RefreshPanel rereads it for the one panel
    // given.
    bar.RefreshPanel(0);
    EXPECT_EQ(bar.Panel(0)->text(), "Offline");
    EXPECT_EQ(bar.Panel(0)->palette().color(QPalette::Window), QColor(0xF0, 0xCA, 0xA6));
    EXPECT_EQ(bar.Panel(6), nullptr);
    bar.RefreshPanel(9);  // no such panel: nothing happens
}

}  // namespace
}  // namespace vadrix::testing
