// The information box: caption, button and the lines with the program's own version data and
// its licence.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "GuiApp.h"
#include "app/Context.h"
#include "gui/dialogs/Q5InfoF.h"
#include "support/TestContext.h"

namespace vadrix::testing {
namespace {

// The fixture loads the English text table before each test, so captions and lines can be compared
// with fixed English strings.
class InfoBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tc->texts.LoadFile(std::string(VADRIX_SOURCE_DIR) + "/lang/Q5Text.usa").ok());
    }
    // Members are built in declaration order, so the QApplication reference is obtained before the
    // test context and before any widget the tests create.
    QApplication& app = GuiApp();
    TestContext tc;
};

TEST_F(InfoBoxTest, ShowsTitleVersionBuildAndRights) {
    TfmInfo box(*tc);
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.OkButton()->text(), "OK");
    QListWidget* list = box.InfoList();
    // Seven lines: 0, 2 and 5 are empty spacers, 1 names the program, 3 holds the versions, 4 the
    // build line and 6 the licence.
    ASSERT_EQ(list->count(), 7);
    for (int empty : {0, 2, 5}) EXPECT_TRUE(list->item(empty)->text().isEmpty()) << empty;
    EXPECT_EQ(list->item(1)->text(), "Vadrix - telegram monitor and simulator");
    // Four numbers of the project version, then the product version and the suffix text.
    EXPECT_TRUE(QRegularExpression(R"(^Version \d+\.\d+\.\d+\.\d+   \d+\.\d+\.\d+.* \(Linux\)$)")
                    .match(list->item(3)->text())
                    .hasMatch())
        << list->item(3)->text().toStdString();
    // A leading space, a date as four-two-two digits, two spaces, then either twelve lowercase hex
    // digits or the word unknown.
    EXPECT_TRUE(QRegularExpression(R"(^ \d{4}-\d{2}-\d{2}  ([0-9a-f]{12}|unknown)$)")
                    .match(list->item(4)->text())
                    .hasMatch())
        << list->item(4)->text().toStdString();
    EXPECT_EQ(list->item(6)->text(),
              "Free software under the GNU General Public License, version 3 or later; without "
              "any warranty.");
}

// Each language is loaded in turn into the same context. A horizontal scroll bar maximum of 0
// means no line is wider than the list, and processEvents lets the shown box lay out before it is
// measured.
TEST_F(InfoBoxTest, EveryLineShowsWholeInBothLanguages) {
    for (const char* file : {"/lang/Q5Text.usa", "/lang/Q5Text.ger"}) {
        ASSERT_TRUE(tc->texts.LoadFile(std::string(VADRIX_SOURCE_DIR) + file).ok());
        TfmInfo box(*tc);
        box.show();
        QApplication::processEvents();
        EXPECT_EQ(box.InfoList()->horizontalScrollBar()->maximum(), 0) << file;
    }
}

TEST_F(InfoBoxTest, OkClosesTheModalBox) {
    QWidget main;
    bool closed = false;
    // The timer fires inside the modal loop started by ShowVersionInfo, and the box is looked up
    // as a child of main. closed is set only after the click, so the final check shows the click
    // ran before ShowVersionInfo returned.
    QTimer::singleShot(0, [&] {
        auto* box = main.findChild<TfmInfo*>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isModal());
        QTest::mouseClick(box->OkButton(), Qt::LeftButton);
        closed = true;
    });
    TfmInfo::ShowVersionInfo(*tc, &main);
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace vadrix::testing
