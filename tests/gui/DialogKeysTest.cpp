// The keys of the dialogs built on the shared form and button row, pressed on the real
// widgets: Enter presses the focused OK, Cancel or Reset button, Enter and Tab go through the
// controls in reading order, and Escape asks before it drops edits, but only then.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <memory>
#include <vector>

#include "MainWindowRig.h"
#include "common/TextIds.h"
#include "gui/common/Form.h"
#include "gui/dialogs/Q5AlgF.h"
#include "gui/dialogs/Q5FarbF.h"
#include "gui/dialogs/Q5FltF.h"
#include "gui/dialogs/Q5OptF.h"
#include "gui/log/Q5DruF.h"
#include "gui/params/Q5ComF.h"
#include "gui/params/Q5PdmF.h"
#include "gui/params/Q5PgStF.h"

namespace vadrix::testing {
namespace {

class DialogKeysTest : public MainWindowRig {
  protected:
    using Make = std::function<std::unique_ptr<QDialog>(DialogKeysTest&)>;
    struct Maker {
        const char* name;
        Make make;
    };

    // Every dialog with the shared button row.
    std::vector<Maker> AllDialogs() {
        return {
            {"TfmFlt",
             [](DialogKeysTest& t) {
                 return std::make_unique<TfmFlt>(t.ctx(), t.dialogs, t.ctx().general.DisplayFilter,
                                                 TfmFlt::kDisplayFilter, nullptr);
             }},
            {"TfmAlg",
             [](DialogKeysTest& t) {
                 return std::make_unique<TfmAlg>(t.ctx(), t.dialogs, nullptr);
             }},
            {"TfmFarb",
             [](DialogKeysTest& t) { return std::make_unique<TfmFarb>(t.ctx(), nullptr); }},
            {"TfmOpt",
             [](DialogKeysTest& t) { return std::make_unique<TfmOpt>(t.ctx(), nullptr); }},
            {"TfmCom",
             [](DialogKeysTest& t) {
                 return std::make_unique<TfmCom>(t.ctx(), t.ctx().emse1, nullptr, nullptr);
             }},
            {"TfmPdm",
             [](DialogKeysTest& t) {
                 return std::make_unique<TfmPdm>(t.ctx(), t.ctx().emse1, nullptr, nullptr);
             }},
            {"TfmPgSt",
             [](DialogKeysTest& t) {
                 return std::make_unique<TfmPgSt>(
                     t.ctx(), StationParamBlock{20, 120, 25, 30, 10, 0x44, 4, 99, 7, 0x08},
                     nullptr);
             }},
            {"TfmDruk",
             [](DialogKeysTest& t) {
                 return std::make_unique<TfmDruk>(t.ctx(), t.dialogs, nullptr, nullptr);
             }},
        };
    }
    // Shown and active, so that the focus and its events reach the dialog.
    static void Open(QDialog& d) {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    static void Key(QWidget* w, Qt::Key key) {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
        QTest::keyClick(w, key);
    }
    // Goes from first with key and expects the focus on each control of path in turn.
    static void Walk(QWidget* first, Qt::Key key, const std::vector<QWidget*>& path) {
        first->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), first);
        for (QWidget* next : path) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from, key);
            ASSERT_EQ(QApplication::focusWidget(), next)
                << (key == Qt::Key_Tab ? "Tab" : "Enter") << " from "
                << from->objectName().toStdString() << " went to "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                : QString("nothing"))
                       .toStdString()
                << ", not " << next->objectName().toStdString();
        }
    }
    template <typename T = QPushButton>
    static T* Child(QWidget& d, const char* name) {
        auto* w = d.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    FakeUserInterface& Ui() { return rig.tc.ui; }
    std::size_t Asked() {
        std::size_t n = 0;
        for (const auto& m : Ui().messages)
            n += m.text == ctx().Txt(txt::kAskDiscardChanges) ? 1 : 0;
        return n;
    }
    // Another item of a list, with the keys.
    static void Flip(QComboBox* box) {
        QTest::keyClick(box, box->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    }
};

TEST_F(DialogKeysTest, EnterPressesTheFocusedButtonOfTheButtonRow) {
    ctx().run.PresentPorts = {1, 2};
    for (const Maker& m : AllDialogs()) {
        SCOPED_TRACE(m.name);
        std::unique_ptr<QDialog> cancelled = m.make(*this);
        Open(*cancelled);
        Key(Child(*cancelled, "btnAbbr"), Qt::Key_Return);
        EXPECT_EQ(cancelled->result(), QDialog::Rejected);
        EXPECT_FALSE(cancelled->isVisible());
        if (std::string(m.name) == "TfmDruk") continue;  // its OK wants a file name first
        std::unique_ptr<QDialog> confirmed = m.make(*this);
        Open(*confirmed);
        Key(Child(*confirmed, "btnOK"), Qt::Key_Enter);  // the keypad's
        EXPECT_EQ(confirmed->result(), QDialog::Accepted);
        EXPECT_FALSE(confirmed->isVisible());
    }

    // The output dialog's OK starts the output; its Browse button asks for the file.
    TfmDruk output(ctx(), dialogs, nullptr, nullptr);
    Open(output);
    dialogs.answers = {dir / "pressed.txt"};
    Key(output.BrowseButton(), Qt::Key_Return);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    Key(Child(output, "btnOK"), Qt::Key_Return);
    EXPECT_EQ(output.Result(), OutputResult::kDone);
    EXPECT_TRUE(std::filesystem::exists(dir / "pressed.txt"));

    // The filter's Reset, added to the row, clears the record and keeps the dialog.
    TfmFlt filter(ctx(), dialogs, ctx().general.DisplayFilter, TfmFlt::kDisplayFilter, nullptr);
    Open(filter);
    auto* from = Child<QCheckBox>(filter, "chbVon");
    from->setChecked(true);
    Key(Child(filter, "btnReset"), Qt::Key_Return);
    EXPECT_FALSE(from->isChecked());
    EXPECT_TRUE(filter.isVisible());
}

TEST_F(DialogKeysTest, EnterAndTabGoThroughTheFilterInReadingOrder) {
    TfmFlt d(ctx(), dialogs, ctx().general.DisplayFilter, TfmFlt::kDisplayFilter, nullptr);
    Open(d);
    std::vector<QWidget*> rows;
    for (int i = 0; i < 4; ++i) {
        const TfmFlt::Row& r = d.RowControls(i);
        rows.insert(rows.end(), {r.mode, r.value1, r.compare, r.value2});
    }
    rows.push_back(Child(d, "btnOK"));
    const std::vector<QWidget*> path(rows.begin() + 1, rows.end());
    Walk(rows.front(), Qt::Key_Tab, path);
    Walk(rows.front(), Qt::Key_Return, path);
    // Enter leaves a date or time edit as a whole; a check box passes it on.
    Walk(Child<QCheckBox>(d, "chbVon"), Qt::Key_Return,
         {Child<QDateEdit>(d, "dtVon"), Child<QTimeEdit>(d, "tmVon"), Child<QCheckBox>(d, "chbBis"),
          Child<QDateEdit>(d, "dtBis"), Child<QTimeEdit>(d, "tmBis"),
          Child<QListWidget>(d, "chlbStat")});
    EXPECT_TRUE(d.isVisible());
}

TEST_F(DialogKeysTest, EnterAndTabGoOnFromTheOutputFileToItsButtons) {
    ctx().settings.PrintKind = 0;  // a text file: the printer list is off
    TfmDruk d(ctx(), dialogs, nullptr, nullptr);
    Open(d);
    QRadioButton* kind = d.KindButton(OutputKind::kTextFile);
    ASSERT_TRUE(kind->isChecked());
    Walk(kind, Qt::Key_Tab, {d.FileChoice(), d.BrowseButton(), Child(d, "btnOK")});
    Walk(kind, Qt::Key_Return, {d.FileChoice(), d.BrowseButton()});
    EXPECT_TRUE(dialogs.asked.empty());
}

// Each dialog with one change a user makes; Escape asks only after it, No keeps the dialog.
TEST_F(DialogKeysTest, EscapeAsksBeforeItDropsAChangeAndOnlyThen) {
    struct Case {
        Maker maker;
        const char* control;  // where the keys are pressed
        std::function<void(QDialog&)> change;
    };
    const std::vector<Maker> all = AllDialogs();
    auto maker = [&all](const char* name) {
        for (const Maker& m : all)
            if (std::string(m.name) == name) return m;
        return Maker{};
    };
    const Case cases[] = {
        {maker("TfmFlt"), "chlbTKen",
         [](QDialog& d) {
             auto* sources = d.findChild<QListWidget*>("chlbTKen");
             sources->setCurrentRow(1);
             QTest::keyClick(sources, Qt::Key_Space);
         }},
        {maker("TfmAlg"), "cbVka", [](QDialog& d) { Flip(d.findChild<QComboBox*>("cbVka")); }},
        {maker("TfmFarb"), "cbFgE1", [](QDialog& d) { Flip(d.findChild<QComboBox*>("cbFgE1")); }},
        {maker("TfmPgSt"), "sfTol",
         [](QDialog& d) { QTest::keyClicks(d.findChild<QLineEdit*>("sfTol"), "5"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maker.name);
        std::unique_ptr<QDialog> unchanged = c.maker.make(*this);
        Open(*unchanged);
        const std::size_t before = Asked();
        Key(unchanged->findChild<QWidget*>(c.control), Qt::Key_Escape);
        EXPECT_EQ(unchanged->result(), QDialog::Rejected);
        EXPECT_EQ(Asked(), before) << "asked although nothing changed";

        std::unique_ptr<QDialog> changed = c.maker.make(*this);
        Open(*changed);
        QWidget* control = changed->findChild<QWidget*>(c.control);
        control->setFocus(Qt::TabFocusReason);
        c.change(*changed);
        Ui().answers = {MessageResult::kNo};
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_EQ(Asked(), before + 1);
        EXPECT_TRUE(changed->isVisible()) << "No keeps the dialog";
        Ui().answers = {MessageResult::kYes};
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_EQ(Asked(), before + 2);
        EXPECT_EQ(changed->result(), QDialog::Rejected);
    }

    // A form without an Escape rule of its own leaves the key to its dialog: Cancel.
    TfmDruk output(ctx(), dialogs, nullptr, nullptr);
    Open(output);
    Key(output.FileChoice(), Qt::Key_Escape);
    EXPECT_EQ(output.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace vadrix::testing
