// The send telegram editor, the send list editor and the type picker driven through their
// widgets from the main window's edit actions: type changes, refused values, Escape, the
// 400 rows, the clipboard, sending by hand onto a fake port, following a running list, and
// a set-up that round-trips through the send telegram file and vadrix-cli setup.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <fstream>

#include "../tools/CliRun.h"
#include "MainWindowRig.h"
#include "app/Language.h"
#include "app/SendDefaults.h"
#include "common/TextIds.h"
#include "editors/FreeData.h"
#include "editors/InfoCell.h"
#include "editors/SendControl.h"
#include "editors/TypeCodes.h"
#include "gui/app/Q5MainF.h"
#include "gui/common/QtText.h"
#include "gui/editors/EditorForm.h"
#include "gui/editors/Q5SLiF.h"
#include "gui/editors/Q5STeF.h"
#include "gui/editors/Q5TypF.h"
#include "gui/editors/SendEditors.h"
#include "gui/editors/SendListGrid.h"
#include "interpret/Descriptions.h"
#include "log/SendFile.h"
#include "support/EngineRig.h"
#include "support/TempDir.h"
#include "transmit/Compose.h"

namespace vadrix::testing {
namespace {

// Fixture on MainWindowRig that gives each test a main window holding the default send telegrams
// and send lists, with ';' as the field separator, so clipboard text and saved list lines split on
// semicolons. The helpers open the editors through the window's edit actions and find their
// widgets by object name. Tests read stored values from ctx(), the messages the program showed
// from ui().messages, and set ui().answers to reply to the questions it asks.
class SendEditorsTest : public MainWindowRig {
  protected:
    // The separator and both default tables are set before Window() runs, so the window starts
    // from them. After a fatal failure in the base set-up, no window is made.
    void SetUp() override {
        MainWindowRig::SetUp();
        if (HasFatalFailure()) return;
        ctx().run.FieldSeparator = ';';
        SetDefaultSendTelegrams(ctx());
        SetDefaultSendLists(ctx());
        Window();
    }
    void TearDown() override { window.reset(); }

    // Slots are 1-based: slot n triggers action "aPaTe<n>" and edits sendTelegrams.Items[n - 1],
    // as EditTelegram(6) with Items[5] shows below. The editor is taken from the window once the
    // action has opened it.
    TfmSeTe& EditTelegram(int slot) {
        window->Action("aPaTe" + std::to_string(slot))->trigger();
        TfmSeTe* e = window->Editors()->TelegramEditor();
        EXPECT_NE(e, nullptr);
        Activate(e);
        return *e;
    }
    // The same for lists: slot n triggers "aPaLi<n>" and edits sendLists.Items[n - 1], as
    // EditList(7) with Items[6] shows below.
    TfmSeLi& EditList(int slot) {
        window->Action("aPaLi" + std::to_string(slot))->trigger();
        TfmSeLi* e = window->Editors()->ListEditor();
        EXPECT_NE(e, nullptr);
        Activate(e);
        return *e;
    }
    // QTest key events go to the focused widget, so the editor must be the active window before
    // any key is sent. processEvents lets pending focus changes run first.
    static void Activate(QWidget* w) {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
    }
    // findChild searches all descendants by object name. A missing child fails the check, with the
    // name in the message.
    template <typename T>
    static T* Child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // On a line edit, selectAll makes the typed text replace the old value instead of joining it.
    // keyClicks sends one key event per character, so the field's own key handling sees the text
    // as typed.
    static void Type(QWidget* field, const QString& text) {
        field->setFocus();
        auto* line = qobject_cast<QLineEdit*>(field);
        if (line) line->selectAll();
        QTest::keyClicks(field, text);
    }
    // F2 opens the active cell's editor; the text replaces what it holds.
    static void EditCell(SendGrid* grid, const QString& text) {
        // The grid's window is activated and the grid focused so that F2 reaches the grid and not
        // another control.
        grid->window()->activateWindow();
        grid->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(grid, Qt::Key_F2);
        // After F2 the cell's line editor holds the focus, which is how it is found. The ASSERT
        // ends only this helper, not the calling test.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
    // Leaves the focused control as a user does with Tab.
    static void Leave(QWidget* field) {
        // Tab moves the focus on, and leaving a field is when the editor checks and applies its
        // value. The tests below show both: a refused number gives its message on leave, and a new
        // type fills the fields on leave. processEvents lets that focus-out handling finish.
        QTest::keyClick(field, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    FakeUserInterface& ui() { return rig.tc.ui; }
    // Pending events run first, so that a close started by a click or key has taken effect. True
    // while either the telegram editor or the list editor is open.
    bool EditorOpen() {
        QCoreApplication::processEvents();
        return window->Editors()->TelegramEditor() || window->Editors()->ListEditor();
    }
};

TEST_F(SendEditorsTest, ATypeChangeBringsTemplateNameAndFields) {
    TfmSeTe& e = EditTelegram(6);  // type 5
    EXPECT_EQ(e.windowTitle(), "Send telegram 6 (edit)");
    auto* name = Child<QLineEdit>(&e, "sfBez");
    EXPECT_EQ(name->text(), QTxt(ctx(), txt::kTypeNameBase + 5).left(27));
    auto* type = Child<QComboBox>(&e, "cbTelTyp");
    type->setFocus();
    // The combo starts at type 5, and seven Down presses (i from 5 to 11) move it to index 12.
    for (int i = 5; i < 12; ++i) QTest::keyClick(type, Qt::Key_Down);
    EXPECT_EQ(type->currentIndex(), 12);
    // Only on leaving the combo does the new type fill the name, telegram number, length and first
    // byte from TypeTemplateOf(12). The name is cut to 27 characters.
    Leave(type);
    const TypeTemplate t = TypeTemplateOf(ctx(), 12);
    EXPECT_EQ(name->text(), QTxt(ctx(), txt::kTypeNameBase + 12).left(27));
    EXPECT_EQ(Child<QLineEdit>(&e, "sfTelNr")->text(), QString::number(t.TelNr));
    EXPECT_EQ(Child<QLineEdit>(&e, "sfLg")->text(), QString::number(t.Lg));
    EXPECT_EQ(Child<QLineEdit>(&e, "sfB1")->text(), BitText(ctx(), t.B[0]));
    // The byte fields shown follow the template's length code.
    EXPECT_EQ(Child<QLineEdit>(&e, "sfB6")->isVisible(), t.Lg >= 6);

    // Types 44 and 76 hide the entry fields; type 3 shows them again.
    type->setFocus();
    // setCurrentIndex changes the combo without key events; the Leave that follows is still what
    // applies the type.
    type->setCurrentIndex(44);
    Leave(type);
    EXPECT_FALSE(Child<QLineEdit>(&e, "sfTelNr")->isVisible());
    type->setFocus();
    type->setCurrentIndex(3);
    Leave(type);
    EXPECT_TRUE(Child<QLineEdit>(&e, "sfTelNr")->isVisible());

    // OK stores the type into Items[5], marks the send file as modified, and renames the edit
    // action to the type's name plus "...".
    QTest::mouseClick(Child<QPushButton>(&e, "btnOK"), Qt::LeftButton);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(ctx().sendTelegrams.Items[5].Head.Entry.Typ, 3);
    EXPECT_TRUE(ctx().run.SendFileModified);
    EXPECT_TRUE(window->Action("aPaTe6")->text().endsWith(
        QTxt(ctx(), txt::kTypeNameBase + 3).left(27) + "..."));
}

TEST_F(SendEditorsTest, ABadValueIsRefusedWithItsMessageAndChangesNothing) {
    // A full copy, so the byte comparison after the refusal shows that no field of the stored
    // telegram moved.
    const TSendTelegram before = ctx().sendTelegrams.Items[2];
    TfmSeTe& e = EditTelegram(3);
    auto* b1 = Child<EntryField>(&e, "sfB1");
    // 256 is one past the byte range, so leaving the field must refuse it.
    Type(b1, "256");
    Leave(b1);
    // Exactly one message: the refusal is reported once and not again through another path.
    ASSERT_EQ(ui().messages.size(), 1u);
    EXPECT_EQ(ui().messages[0].text, "Enter a number from 0 to 255.");
    EXPECT_TRUE(b1->InError());
    // The invalid field keeps the focus, so the user corrects it before doing anything else.
    EXPECT_EQ(QApplication::focusWidget(), b1);
    QTest::mouseClick(Child<QPushButton>(&e, "btnOK"), Qt::LeftButton);
    EXPECT_TRUE(EditorOpen());  // OK does nothing while a field is invalid
    // memcmp compares every byte of the struct, so even a change in a field the form does not show
    // would be caught.
    EXPECT_EQ(std::memcmp(&before, &ctx().sendTelegrams.Items[2], sizeof before), 0);

    // $FF, 255 and eight one-characters all give 255, shown as a bit string.
    for (const char* text : {"$FF", "255", "11111111"}) {
        // Hex with '$', decimal, and eight binary digits all mean 255. Each is accepted, and the
        // field shows it again as the eight-digit bit string.
        Type(b1, text);
        Leave(b1);
        EXPECT_FALSE(b1->InError()) << text;
        EXPECT_EQ(b1->text(), "11111111");
    }
    auto* minute = Child<EntryField>(&e, "sfMin");
    // The minute field has its own range, 0 to 59, and its own message.
    Type(minute, "60");
    Leave(minute);
    EXPECT_EQ(ui().messages.back().text, "Enter a number from 0 to 59.");
}

TEST_F(SendEditorsTest, EscapeAsksOnlyAfterAChangeAndNoKeepsTheWindow) {
    // With nothing changed, Escape closes the editor at once and asks nothing.
    TfmSeTe& unchanged = EditTelegram(1);
    QTest::keyClick(Child<QLineEdit>(&unchanged, "sfBez"), Qt::Key_Escape);
    EXPECT_FALSE(EditorOpen());
    EXPECT_TRUE(ui().messages.empty());

    TfmSeTe& e = EditTelegram(1);
    auto* name = Child<QLineEdit>(&e, "sfBez");
    Type(name, "changed");
    // The answer is queued before Escape, because the question is asked while the key is being
    // handled. No keeps the window and the typed text.
    ui().answers = {MessageResult::kNo};
    QTest::keyClick(name, Qt::Key_Escape);
    ASSERT_EQ(ui().messages.size(), 1u);
    EXPECT_EQ(ui().messages[0].text, ctx().Txt(txt::kAskDiscardChanges));
    EXPECT_TRUE(EditorOpen());
    // Yes discards the change: the stored name of Items[0] is not the typed text.
    ui().answers = {MessageResult::kYes};
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_FALSE(EditorOpen());
    EXPECT_NE(ctx().sendTelegrams.Items[0].Head.Bez.str(), "changed");
}

TEST_F(SendEditorsTest, EnterMovesOnAndTheLastFocusComesBackNextTime) {
    TfmSeTe& e = EditTelegram(5);
    auto* name = Child<QLineEdit>(&e, "sfBez");
    name->setFocus();
    // Return moves the focus to the next control, here the start combo, instead of pressing OK.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Child<QComboBox>(&e, "cbAnst"));
    auto* pause = Child<QLineEdit>(&e, "sfWZt");
    pause->setFocus();
    // The status bar shows the hint for the focused field; for the pause field that is kPauseLabel
    // + 1.
    EXPECT_EQ(e.StatusBar()->currentMessage(), QTxt(ctx(), txt::kPauseLabel + 1));
    // The start byte's hint says what the byte means for the start chosen.
    Child<QComboBox>(&e, "cbAnst")->setCurrentIndex(2);
    Child<QLineEdit>(&e, "sfAnstByte")->setFocus();
    EXPECT_EQ(e.StatusBar()->currentMessage(), QTxt(ctx(), txt::kStartByteHintBase + 2));
    // The pause field is focused last, so OK stores its position as the telegram's FocusIndex.
    pause->setFocus();
    QTest::mouseClick(Child<QPushButton>(&e, "btnOK"), Qt::LeftButton);
    EXPECT_GT(ctx().sendTelegrams.Items[4].Head.FocusIndex, 0);
    TfmSeTe& again = EditTelegram(5);
    QCoreApplication::processEvents();
    // On reopening, the focus goes back to the field stored in FocusIndex.
    EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(&again, "sfWZt"));
}

TEST_F(SendEditorsTest, OneEditorAtATimeAndF12BelongsToIt) {
    // Options[3] set to 1 gives F12 to the display filter after ApplyShortcuts.
    ctx().settings.Options[3] = 1;  // F12 for the display filter
    window->ApplyShortcuts();
    EXPECT_EQ(window->Action("aAFilter")->shortcut(), QKeySequence(Qt::Key_F12));
    TfmSeTe& e = EditTelegram(2);
    // While a send editor is open, run.OpenSendEditor is 1 and the filter loses F12, so F12
    // reaches the editor; the type picker test below uses it.
    EXPECT_EQ(ctx().run.OpenSendEditor, 1);
    EXPECT_TRUE(window->Action("aAFilter")->shortcut().isEmpty());
    // Only one editor at a time: the list action brings the open telegram editor to the front and
    // opens no list editor, and the telegram editor stays on slot 2.
    window->Action("aPaLi4")->trigger();  // brings the open editor to the front instead
    EXPECT_EQ(window->Editors()->ListEditor(), nullptr);
    EXPECT_EQ(e.Slot(), 2);
    // Closing the editor clears OpenSendEditor and gives F12 back to the filter.
    e.close();
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(ctx().run.OpenSendEditor, 0);
    EXPECT_EQ(window->Action("aAFilter")->shortcut(), QKeySequence(Qt::Key_F12));
}

TEST_F(SendEditorsTest, SendingByHandPutsTheTelegramOnThePortByteExact) {
    rig.GoOnline();
    TfmSeTe& e = EditTelegram(9);
    Type(Child<QLineEdit>(&e, "sfTelNr"), "700");
    // AnzT 0 sets no repeat limit, and a pause of 100000 after each send keeps the five ticks
    // below to a single telegram.
    Type(Child<QLineEdit>(&e, "sfAnzT"), "0");  // no limit, and a long pause after each
    Type(Child<QLineEdit>(&e, "sfWZt"), "100000");
    // Send stores the form first: Items[8] already holds telegram number 700 when the port is
    // checked.
    QTest::mouseClick(Child<QPushButton>(&e, "btnSend"), Qt::LeftButton);
    const TSendTelegram stored = ctx().sendTelegrams.Items[8];
    EXPECT_EQ(stored.Head.Entry.TelNr, 700);
    // Earlier port output is cleared so that only what the ticks send is compared.
    rig.port1.written.clear();
    rig.Ticks(5);
    // What the composer makes of the stored telegram for the same channel.
    TSendTelegram copy = stored;
    TEmSe shadow = ctx().emse1;
    ComposeTelegram(ctx(), shadow, copy);
    const std::vector<std::uint8_t> expected(shadow.TxBuffer.Frame,
                                             shadow.TxBuffer.Frame + shadow.TxBuffer.FrameLen);
    EXPECT_EQ(rig.port1.written, expected);
    // The editor shows what the scheduler did.
    QTest::qWait(300);
    const QString state = Child<QLabel>(e.StatusBar(), "sendState")->text();
    EXPECT_EQ(state, "Sent: 1 - pausing");
    e.close();

    // Offline the editor stores all the same and says why nothing is sent.
    rig.engine.SetOnline(false);
    TfmSeTe& again = EditTelegram(9);
    QTest::mouseClick(Child<QPushButton>(&again, "btnSend"), Qt::LeftButton);
    EXPECT_EQ(ui().messages.back().text, ctx().Txt(txt::kOfflineNoSend));
}

TEST_F(SendEditorsTest, TheGridHoldsFourHundredRowsAndRefusesTheFourHundredAndFirst) {
    TfmSeLi& e = EditList(1);
    SendGrid* grid = e.Grid();
    EXPECT_EQ(grid->model()->rowCount(), 400);
    grid->setFocus();
    // SetActiveCell takes 0-based grid rows, while Working().Row is 1-based: grid row 399 is
    // Row(400), the last. Down there stays on row 399.
    grid->SetActiveCell(399, grid_col::kTelNr);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 399);
    // Three rows pasted at row 399: two fit, the third is dropped.
    QApplication::clipboard()->setText(
        "1;5;2;0;901;4;1;2;3;4;5;0;0;0;0;\r\n"
        "1;5;2;0;902;4;1;2;3;4;5;0;0;0;0;\r\n"
        "1;5;2;0;903;4;1;2;3;4;5;0;0;0;0;\r\n");
    // Pasting at grid row 398 (Row(399)) fills Row(399) with 901 and Row(400) with 902. The row
    // for 903 would be row 401, so it is dropped, and the grid keeps 400 rows.
    grid->SetActiveCell(398, grid_col::kTelNr);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.Working().Row(399).TelNr, 901);
    EXPECT_EQ(e.Working().Row(400).TelNr, 902);
    EXPECT_EQ(grid->model()->rowCount(), 400);
    // A refused cell stays in editing with its message.
    grid->SetActiveCell(0, grid_col::kTelNr);
    // 1024 is one past the telegram number range 0 to 1023.
    EditCell(grid, "1024");
    ASSERT_TRUE(grid->Editing());
    // EndEdit refuses the value and returns false; the message appears and the cell stays in
    // editing.
    EXPECT_FALSE(grid->EndEdit());
    EXPECT_EQ(ui().messages.back().text, "Enter a number from 0 to 1023.");
    EXPECT_TRUE(grid->Editing());
    // OK does not close the editor while a cell is still in editing with a refused value.
    QTest::mouseClick(Child<QPushButton>(&e, "btnOK"), Qt::LeftButton);
    EXPECT_TRUE(EditorOpen());
}

TEST_F(SendEditorsTest, CutAndPasteOfThreeRowsBetweenTwoListsKeepsEveryField) {
    TSendList& source = ctx().sendLists.Items[0];
    // Rows 2 to 4 get distinct telegram numbers 102 to 104 and the same other fields. The later
    // byte comparison then checks every field of each row.
    for (int r = 2; r <= 4; ++r) {
        TSendEntry& row = source.Row(r);
        row = TSendEntry{static_cast<std::uint16_t>(100 + r), 1, 6, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3,
                         static_cast<std::int8_t>(10 + r),    5};
    }
    const TSendList original = source;
    TfmSeLi& first = EditList(1);
    SendGrid* grid = first.Grid();
    grid->setFocus();
    grid->SetActiveCell(1, grid_col::kTyp);
    // Grid rows 1 to 3 are Row(2) to Row(4), columns 0 to 6, selected as whole rows.
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(1, 0), grid->model()->index(3, 6)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Ctrl+X removes the three rows: the rows below move up by three, so Row(2) now holds the old
    // Row(5), and the freed rows at the end are default entries, as the comparison of Row(400)
    // shows.
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(first.Working().Row(2).TelNr, original.Row(5).TelNr);
    const TSendEntry fresh;
    EXPECT_EQ(std::memcmp(&first.Working().Row(400), &fresh, sizeof fresh), 0);
    QTest::mouseClick(Child<QPushButton>(&first, "btnOK"), Qt::LeftButton);
    EXPECT_FALSE(EditorOpen());

    TfmSeLi& second = EditList(2);
    grid = second.Grid();
    grid->setFocus();
    // Grid row 9 is Row(10), so the paste inserts before it.
    grid->SetActiveCell(9, grid_col::kAkt);
    const TSendEntry formerTenth = second.Working().Row(10);
    // The three cut rows land as Row(10) to Row(12), byte for byte, and the old Row(10) moves down
    // to Row(13).
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            std::memcmp(&second.Working().Row(10 + i), &original.Row(2 + i), sizeof(TSendEntry)), 0)
            << "row " << 10 + i;
    EXPECT_EQ(std::memcmp(&second.Working().Row(13), &formerTenth, sizeof(TSendEntry)), 0);
    QTest::mouseClick(Child<QPushButton>(&second, "btnOK"), Qt::LeftButton);
    // After OK, list 2 counts three active rows and its last active row is 12, the last pasted
    // one.
    EXPECT_EQ(ctx().sendLists.Items[1].ActiveCount, 3);
    EXPECT_EQ(ctx().sendLists.Items[1].LastActive, 12);
}

TEST_F(SendEditorsTest, ThePickerAndTheTypeCellSetTheRowsType) {
    TfmSeLi& e = EditList(3);
    SendGrid* grid = e.Grid();
    grid->setFocus();
    grid->SetActiveCell(4, grid_col::kTyp);
    // The picker opens as a modal dialog when F12 is pressed, and its event loop blocks keyClick.
    // A zero-delay timer runs inside that loop: it checks the picker's width and the default row's
    // type (row 8), picks row 12, and accepts it with Return.
    QTimer::singleShot(0, [] {
        auto* picker = qobject_cast<TfmTyp*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->width(), TfmTyp::kWidth);
        EXPECT_EQ(picker->List()->currentRow(), 8);  // the default row's type
        picker->List()->setCurrentRow(12);
        QTest::keyClick(picker->List(), Qt::Key_Return);
    });
    QTest::keyClick(grid, Qt::Key_F12);
    const TypeTemplate t = TypeTemplateOf(ctx(), 12);
    // Grid row 4 is Row(5). Picking a type also fills that row's telegram number and length from
    // the type's template.
    EXPECT_EQ(e.Working().Row(5).Typ, 12);
    EXPECT_EQ(e.Working().Row(5).TelNr, t.TelNr);
    EXPECT_EQ(e.Working().Row(5).Lg, t.Lg);

    // A type code in the cell: group 0, number 6 with "B" is type 6.
    grid->SetActiveCell(5, grid_col::kTyp);
    // The first two characters of kClassCodes name group 0; with "6B" added, the code gives type
    // 6.
    const std::string code = std::string(ctx().Txt(txt::kClassCodes).substr(0, 2)) + "6B";
    EditCell(grid, QString::fromStdString(code));
    ASSERT_TRUE(grid->EndEdit());
    EXPECT_EQ(e.Working().Row(6).Typ, 6);
    // The information cell of a signed type with five information bytes: 5 -3 7 -1.
    grid->SetActiveCell(6, grid_col::kTyp);
    // Type 8 is set first, so the information cell below is read as signed values.
    EditCell(grid, "8");
    ASSERT_TRUE(grid->EndEdit());
    grid->SetActiveCell(6, grid_col::kInf);
    EditCell(grid, "5 -3 7 -1");
    ASSERT_TRUE(grid->EndEdit());
    EXPECT_EQ(grid->model()->index(6, grid_col::kInf).data().toString().trimmed(), "5 -3 7 -1");
    const TSendEntry& row = e.Working().Row(7);
    // Negative values are stored as two's complement bytes: -3 becomes 253 and -1 becomes 255.
    EXPECT_EQ(std::vector<int>(row.B, row.B + 5), (std::vector<int>{5, 253, 7, 255, 0b1010}));
}

TEST_F(SendEditorsTest, TheListEditorFollowsARunningListRowByRow) {
    TSendList& l = ctx().sendLists.Items[6];
    // No pause, no repeat limit and one round (AnzO 1), with only rows 2, 5 and 9 active.
    l.Head.WZt = 0;
    l.Head.AnzT = 0;
    l.Head.AnzO = 1;
    for (int r : {2, 5, 9}) l.Row(r).Akt = 1;
    rig.GoOnline();
    TfmSeLi& e = EditList(7);
    e.Grid()->SetActiveCell(1, grid_col::kAkt);
    // Send registers the editor's handle as the list's NotifyWindow, which is how the grid is told
    // which row was sent.
    QTest::mouseClick(Child<QPushButton>(&e, "btnSend"), Qt::LeftButton);
    EXPECT_EQ(l.Head.NotifyWindow, e.Handle());
    // Each round sends one row; the grid's active row moves to the row after it.
    std::vector<int> rows;
    // The loop records each change of the active row as a 1-based row, for at most 60 ticks or
    // until four changes are seen.
    for (int i = 0; i < 60 && rows.size() < 4; ++i) {
        const int before = e.Grid()->currentIndex().row();
        rig.Tick();
        QCoreApplication::processEvents();
        const int now = e.Grid()->currentIndex().row();
        if (now != before) rows.push_back(now + 1);
    }
    // After row 2 is sent the grid moves to row 3, after row 5 to row 6, and after row 9, the last
    // active row, to row 1; the final 3 is row 2 sent again.
    EXPECT_EQ(rows, (std::vector<int>{3, 6, 1, 3}));
    e.close();
    QCoreApplication::processEvents();
    // Closing the editor clears NotifyWindow, so the running list no longer reports to a window
    // that is gone.
    EXPECT_EQ(l.Head.NotifyWindow, 0);
}

TEST_F(SendEditorsTest, ASetUpSavedFromTheEditorsComesBackByteForByte) {
    TfmSeTe& t = EditTelegram(4);
    Type(Child<QLineEdit>(&t, "sfBez"), "Feeder 4");
    Type(Child<QLineEdit>(&t, "sfWZt"), "2500");
    QTest::mouseClick(Child<QPushButton>(&t, "btnOK"), Qt::LeftButton);
    TfmSeLi& l = EditList(5);
    l.Grid()->setFocus();
    l.Grid()->SetActiveCell(2, grid_col::kAkt);
    // Space on grid row 2 toggles the active mark of Row(3).
    QTest::keyClick(l.Grid(), Qt::Key_Space);
    Type(Child<QLineEdit>(&l, "sfAnzO"), "3");
    QTest::mouseClick(Child<QPushButton>(&l, "btnOK"), Qt::LeftButton);
    ASSERT_TRUE(ctx().run.SendFileModified);

    const std::filesystem::path file = dir / "set-up.st8";
    // The file dialog's answer is queued before the save action asks for it.
    dialogs.answers = {file};
    window->Action("miSeTeSav")->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string saved = ReadFileText(file);

    // Loaded into another program and saved again: the same bytes.
    TestContext other;
    // A second context loads the saved file and must hold both tables byte for byte; saving it
    // again must give the same text.
    ASSERT_TRUE(LoadSendFile(*other, file));
    EXPECT_EQ(std::memcmp(&other->sendTelegrams, &ctx().sendTelegrams, sizeof(TSendTelegramTable)),
              0);
    EXPECT_EQ(std::memcmp(&other->sendLists, &ctx().sendLists, sizeof(TSendListTable)), 0);
    ASSERT_TRUE(SaveSendFile(*other, dir / "again.st8"));
    EXPECT_EQ(ReadFileText(dir / "again.st8"), saved);

    // Through vadrix-cli setup: its listing makes the same file again.
    TempDir cli;
    PlaceCliWithTexts(cli);
    std::filesystem::copy_file(file, cli / "a.st8");
    // vadrix-cli "setup" on a file writes a listing of it; "setup --from" builds a new file from
    // that listing.
    const CliRun listing = RunCli(cli, "setup a.st8", false);
    ASSERT_EQ(listing.exitCode, 0) << listing.errors;
    // Binary mode writes the listing's line ends as the tool produced them.
    std::ofstream(cli / "listing.txt", std::ios::binary) << listing.output;
    ASSERT_EQ(RunCli(cli, "setup b.st8 --from listing.txt", false).exitCode, 0);
    TestContext fromCli;
    ASSERT_TRUE(LoadSendFile(*fromCli, cli / "b.st8"));
    EXPECT_EQ(
        std::memcmp(&fromCli->sendTelegrams, &ctx().sendTelegrams, sizeof(TSendTelegramTable)), 0);
    EXPECT_EQ(std::memcmp(&fromCli->sendLists, &ctx().sendLists, sizeof(TSendListTable)), 0);
}

TEST_F(SendEditorsTest, AFreeBitStringShowsTheComposedFrameAndKeepsItsBits) {
    TfmSeTe& e = EditTelegram(6);  // type 5
    auto* type = Child<QComboBox>(&e, "cbTelTyp");
    auto* memo = Child<QPlainTextEdit>(&e, "Memo");
    EXPECT_FALSE(memo->isVisible());
    type->setFocus();
    // The free bit string type shows the memo and hides the entry fields.
    type->setCurrentIndex(kTypeFreeBits);
    Leave(type);
    EXPECT_TRUE(memo->isVisible());
    EXPECT_FALSE(Child<QLineEdit>(&e, "sfTelNr")->isVisible());
    // The telegram as composed for its channel, one byte per line.
    TSendTelegram probe = ctx().sendTelegrams.Items[5];
    TEmSe shadow = ctx().emse1;
    ComposeTelegram(ctx(), shadow, probe);
    const int frameLen = shadow.TxBuffer.FrameLen;
    const QStringList lines = memo->toPlainText().split('\n', Qt::SkipEmptyParts);
    // The memo holds one line per frame byte; the first line without its spaces is Frame[0] as
    // eight binary digits.
    ASSERT_EQ(lines.size(), frameLen);
    EXPECT_EQ(lines[0].trimmed().remove(' '),
              QString::number(shadow.TxBuffer.Frame[0], 2).rightJustified(8, '0'));
    QTest::mouseClick(Child<QPushButton>(&e, "btnOK"), Qt::LeftButton);
    const TSendTelegram& stored = ctx().sendTelegrams.Items[5];
    EXPECT_EQ(stored.Head.Entry.Typ, kTypeFreeBits);
    // For this type DataCount counts bits: eight per frame byte. Data begins with the frame bytes
    // themselves.
    EXPECT_EQ(stored.DataCount, 8 * frameLen);
    EXPECT_TRUE(std::equal(stored.Data, stored.Data + frameLen, shadow.TxBuffer.Frame));
}

TEST_F(SendEditorsTest, TelegramAndListFilesFromTheEditorsPopUpMenus) {
    TfmSeTe& t = EditTelegram(2);
    Type(Child<QLineEdit>(&t, "sfBez"), "Saved");
    const std::filesystem::path telegramFile = dir / "t.txt";
    dialogs.answers = {telegramFile};
    // Save from the editor's menu asks with kTelegramSave, starting at SendTelegram2 in the
    // folder, and also stores the form into Items[1].
    t.LoadSaveMenu()->findChild<QAction*>("miSave")->trigger();
    EXPECT_EQ(dialogs.asked.back().firstText, txt::kTelegramSave);
    EXPECT_EQ(dialogs.asked.back().start, dir / "SendTelegram2");
    EXPECT_EQ(ctx().sendTelegrams.Items[1].Head.Bez.str(), "Saved");  // saving stores
    const std::string text = ReadFileText(telegramFile);
    // A saved telegram file has four newline-ended lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    Type(Child<QLineEdit>(&t, "sfBez"), "Other");
    dialogs.answers = {telegramFile};
    // Loading puts the file's values back into the form, replacing the typed "Other".
    t.LoadSaveMenu()->findChild<QAction*>("miLoad")->trigger();
    EXPECT_EQ(Child<QLineEdit>(&t, "sfBez")->text(), "Saved");
    t.close();

    TfmSeLi& l = EditList(8);
    const std::filesystem::path listFile = dir / "l.txt";
    dialogs.answers = {listFile};
    l.LoadSaveMenu()->findChild<QAction*>("miSave")->trigger();
    std::string lines = ReadFileText(listFile);
    // The saved list has 401 newline-ended lines.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 401);
    // A broken fifth line: rows 1 to 399 come from the other lines, row 400 stays.
    std::size_t at = 0;
    // Four passes leave at just past the fourth newline, the start of the fifth line. Its text up
    // to the next newline becomes "broken", with '\r' kept for the CRLF line end.
    for (int i = 0; i < 4; ++i) at = lines.find('\n', at) + 1;
    lines.replace(at, lines.find('\n', at) - at, "broken\r");
    // Every ";520;" becomes ";777;", so rows read from the file show 777 where the unread row
    // keeps 520.
    for (std::size_t p = lines.find(";520;"); p != std::string::npos;
         p = lines.find(";520;", p + 1))
        lines.replace(p, 5, ";777;");
    std::ofstream(listFile, std::ios::binary) << lines;
    dialogs.answers = {listFile};
    l.LoadSaveMenu()->findChild<QAction*>("miLoad")->trigger();
    // With the fifth line refused, rows 1 to 399 come from the other lines, so Row(399) reads 777,
    // while Row(400) keeps its old 520.
    EXPECT_EQ(l.Working().Row(399).TelNr, 777);
    EXPECT_EQ(l.Working().Row(400).TelNr, 520);
    // Loading changes only the editor's working copy; the stored list is unchanged until OK.
    EXPECT_EQ(ctx().sendLists.Items[7].Row(1).TelNr, 520);  // nothing stored before OK
}

TEST_F(SendEditorsTest, EditorsFollowTheLanguage) {
    TfmSeLi& e = EditList(2);
    // Grid column 1's header in English, before the switch.
    EXPECT_EQ(e.Grid()->model()->headerData(1, Qt::Horizontal).toString(), "Act.");
    // Switching to German changes the open editor at once: its title, grid headers and buttons.
    window->findChild<QAction*>("miGer")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.windowTitle(),
              QTxt(ctx(), txt::kSendListName) + "2" + QTxt(ctx(), txt::kEditorCaptionSuffix));
    EXPECT_EQ(e.Grid()->model()->headerData(1, Qt::Horizontal).toString(), "Akt.");
    EXPECT_EQ(Child<QPushButton>(&e, "btnAbbr")->text(), "Abbrechen");
}

TEST_F(SendEditorsTest, AnInformationValueThatDoesNotFitIsRefusedNotWrapped) {
    TfmSeLi& e = EditList(2);
    SendGrid* grid = e.Grid();
    grid->setFocus();
    grid->SetActiveCell(0, grid_col::kTyp);
    // Type 1 makes the information cell a list of plain bytes.
    EditCell(grid, "1");  // a type of plain bytes
    ASSERT_TRUE(grid->EndEdit());
    ASSERT_EQ(InfoClassOf(e.Working().Row(1).Typ), InfoClassKind::kPlain);
    const TSendEntry before = e.Working().Row(1);
    struct Case {
        const char* text;
        const char* message;
    };
    grid->SetActiveCell(0, grid_col::kInf);
    // Editing with an empty text just opens the cell editor; each refusal below keeps it open, so
    // every case types into the same editor.
    EditCell(grid, "");
    // Each value must be 0 to 255, and the message names its 1-based position; more than five
    // values are refused as a whole.
    for (const Case& c : {Case{"300", "Value 1: enter a number from 0 to 255."},
                          Case{"1 9999", "Value 2: enter a number from 0 to 255."},
                          Case{"1 2 256", "Value 3: enter a number from 0 to 255."},
                          Case{"1 2 3 4 5 6 7 8 9 10", "Enter at most 5 values."}}) {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, c.text);
        EXPECT_FALSE(grid->EndEdit()) << c.text;
        EXPECT_EQ(ui().messages.back().text, c.message);
        EXPECT_TRUE(grid->Editing());
        // After each refusal the row is unchanged, byte for byte.
        EXPECT_EQ(std::memcmp(&e.Working().Row(1), &before, sizeof before), 0) << c.text;
    }
    // The row as typed, and the grid shows it so.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Decimal, '$' hex and eight binary digits may be mixed; the grid shows each value as '$' and
    // two hex digits.
    QTest::keyClicks(editor, "255 0 $10 11111111 7");
    ASSERT_TRUE(grid->EndEdit());
    EXPECT_EQ(grid->model()->index(0, grid_col::kInf).data().toString().trimmed(),
              "$FF $00 $10 $FF $07");
}

TEST_F(SendEditorsTest, EscapeInACellKeepsItsValueAndThenActsAsEscape) {
    TfmSeLi& e = EditList(4);
    SendGrid* grid = e.Grid();
    grid->setFocus();
    // The value stays; the list changed, so the window asks and No keeps it.
    grid->SetActiveCell(2, grid_col::kTelNr);
    // Grid row 2 is Row(3), whose stored number is 520, as the last check shows.
    EditCell(grid, "777");
    ui().answers = {MessageResult::kNo};
    // Escape in the cell keeps the typed 777 and ends the edit, then acts as the window's Escape.
    // The list has changed, so it asks, and No keeps the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(e.Working().Row(3).TelNr, 777);
    ASSERT_EQ(ui().messages.size(), 1u);
    EXPECT_EQ(ui().messages[0].text, ctx().Txt(txt::kAskDiscardChanges));
    EXPECT_TRUE(EditorOpen());
    // Back as it was: Escape in the cell closes the window without a question.
    EditCell(grid, "520");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(ui().messages.size(), 1u);

    // A refused value: its message, and the cell stays in editing; Escape again on the same
    // text gives the edit up and goes on as Escape.
    TfmSeLi& again = EditList(4);
    grid = again.Grid();
    grid->setFocus();
    grid->SetActiveCell(2, grid_col::kTelNr);
    EditCell(grid, "1024");
    // The first Escape on a refused value gives the message and leaves the cell in editing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(ui().messages.back().text, "Enter a number from 0 to 1023.");
    EXPECT_TRUE(grid->Editing());
    EXPECT_TRUE(EditorOpen());
    // A second Escape on the same text gives the edit up and closes the window; the stored row
    // still holds 520.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(ctx().sendLists.Items[3].Row(3).TelNr, 520);
}

TEST_F(SendEditorsTest, ALevelListEndsWithTheSendersLockTime) {
    ctx().emse1.P.Line[1].SpZt = 57;    // the sender
    ctx().emse1.P.Line[2].SpZt = 99;    // receiver 2
    // Variant 0 while the editor opens makes the type combo offer the level list; variant 2 is set
    // afterwards, for the composing.
    ctx().general.ProtocolVariant = 0;  // offers the level list
    TfmSeTe& e = EditTelegram(3);       // type 2: a short telegram
    ctx().general.ProtocolVariant = 2;
    auto* type = Child<QComboBox>(&e, "cbTelTyp");
    type->setFocus();
    type->setCurrentIndex(kTypeLevelWords);
    Leave(type);
    const QStringList tokens = Child<QPlainTextEdit>(&e, "Memo")
                                   ->toPlainText()
                                   .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    ASSERT_FALSE(tokens.isEmpty());
    EXPECT_EQ(tokens.back(), "57");
    ASSERT_LE(tokens.size(), kMaxLevelWords);
    QTest::mouseClick(Child<QPushButton>(&e, "btnOK"), Qt::LeftButton);
    const TSendTelegram& stored = ctx().sendTelegrams.Items[2];
    ASSERT_EQ(stored.Head.Entry.Typ, kTypeLevelWords);
    ASSERT_GT(stored.DataCount, 0);
    // Level words are stored low byte first, two bytes each, with DataCount counting words: for
    // DataCount 3 the last word is Data[4] | Data[5] << 8.
    const std::uint16_t last = static_cast<std::uint16_t>(
        stored.Data[2 * stored.DataCount - 2] | stored.Data[2 * stored.DataCount - 1] << 8);
    // The last word carries the kUserNumber flag and a duration of 57.
    EXPECT_TRUE(last & levelword::kUserNumber);
    EXPECT_DOUBLE_EQ(WordDuration(last), 57);
}

TEST_F(SendEditorsTest, TheMemoRefusesWhatItCannotStore) {
    ctx().general.ProtocolVariant = 0;
    ctx().sendTelegrams.Items[6].Head.Entry.Typ = kTypeLevelWords;
    TfmSeTe& e = EditTelegram(7);
    auto* memo = Child<QPlainTextEdit>(&e, "Memo");
    // The third value, 2500, is past the range of durations, 0.05 to 2000; "12,5" shows that a
    // comma is taken as the decimal mark.
    memo->setPlainText("1 0 2500 12,5");
    QTest::mouseClick(Child<QPushButton>(&e, "btnOK"), Qt::LeftButton);
    EXPECT_TRUE(EditorOpen());
    EXPECT_EQ(ui().messages.back().text, "Value 3: enter 0, 1 or a duration from 0.05 to 2000.");
    // The refusal keeps the editor open and gives the memo the focus.
    EXPECT_EQ(QApplication::focusWidget(), memo);
    memo->setPlainText("1 0 2000 12,5");
    QTest::mouseClick(Child<QPushButton>(&e, "btnOK"), Qt::LeftButton);
    EXPECT_FALSE(EditorOpen());
    const TSendTelegram& stored = ctx().sendTelegrams.Items[6];
    ASSERT_EQ(stored.DataCount, 4);
    // Four values give four words; the third, at Data[4] and Data[5], holds exactly 2000.
    EXPECT_DOUBLE_EQ(WordDuration(static_cast<std::uint16_t>(stored.Data[4] | stored.Data[5] << 8)),
                     2000);
}

// Opening an editor and closing it with Escape or OK changes nothing, also for what the form
// cannot show as stored: a level list in an operating mode that does not offer the type, a
// station index past the station list, durations the memo shows rounded.
TEST_F(SendEditorsTest, OpeningAndClosingWithoutAChangeChangesNothing) {
    // Variant 2 does not offer the level list type, yet the stored telegram already has it.
    ctx().general.ProtocolVariant = 2;
    TSendTelegram& levels = ctx().sendTelegrams.Items[0];
    levels.Head.Entry.Typ = kTypeLevelWords;
    ReadLevelWords("1 0 12,5 0.01 1999.96", LevelTimingOf(ctx()), levels);
    // Data[40] is past the bytes the five words use, and station 15 is past the channel's
    // stations; the form cannot show either.
    levels.Data[40] = 7;    // a byte the words do not cover
    levels.Head.StNr = 15;  // past the stations of the channel
    const TSendTelegram before = levels;
    // FocusIndex is left out of the comparison because OK stores the last focus.
    auto unchanged = [&] {
        TSendTelegram now = ctx().sendTelegrams.Items[0];
        now.Head.FocusIndex = before.Head.FocusIndex;
        return std::memcmp(&now, &before, sizeof now) == 0;
    };

    // The combo still shows the stored type, under its level sequence name, with the memo visible.
    TfmSeTe& e = EditTelegram(1);
    auto* type = Child<QComboBox>(&e, "cbTelTyp");
    EXPECT_EQ(type->currentIndex(), kTypeLevelWords);
    EXPECT_EQ(type->currentText(), QTxt(ctx(), txt::kTypeLevelSequence));
    EXPECT_TRUE(Child<QPlainTextEdit>(&e, "Memo")->isVisible());
    QTest::keyClick(Child<QLineEdit>(&e, "sfBez"), Qt::Key_Escape);
    EXPECT_FALSE(EditorOpen());
    EXPECT_TRUE(ui().messages.empty());

    TfmSeTe& again = EditTelegram(1);
    // OK without a change must leave every stored byte as it was and must not mark the send file
    // as modified.
    QTest::mouseClick(Child<QPushButton>(&again, "btnOK"), Qt::LeftButton);
    EXPECT_FALSE(EditorOpen());
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(ctx().run.SendFileModified);

    // The list editor alike.
    TSendList& list = ctx().sendLists.Items[0];
    // Station 15 again, past the stations, for the list.
    list.Head.StNr = 15;
    const TSendList listBefore = list;
    EditList(1);
    QTest::keyClick(Child<QLineEdit>(window->Editors()->ListEditor(), "sfBez"), Qt::Key_Escape);
    EXPECT_FALSE(EditorOpen());
    EXPECT_TRUE(ui().messages.empty());
    TfmSeLi& l = EditList(1);
    QTest::mouseClick(Child<QPushButton>(&l, "btnOK"), Qt::LeftButton);
    // The list keeps its station index and equals its copy as SameList compares them, with the
    // send file still unmodified.
    EXPECT_EQ(list.Head.StNr, 15);
    EXPECT_TRUE(SameList(list, listBefore));
    EXPECT_FALSE(ctx().run.SendFileModified);
}

}  // namespace
}  // namespace vadrix::testing
