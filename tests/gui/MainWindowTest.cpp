// The main window driven as a user drives it: the tool bar menu, the online button and F8,
// display switching, formats and the time column, clear and reset, the log commands through
// the file dialogs, the shortcut option flags, the language switch, recent files and the
// placement kept for the next start.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "MainWindowRig.h"
#include "app/Language.h"
#include "app/ProgramStart.h"
#include "common/TextIds.h"
#include "gui/app/Q5MainF.h"
#include "gui/app/Q5StatusBar.h"
#include "gui/app/Q5StatusTable.h"
#include "interpret/Descriptions.h"
#include "log/SendFile.h"
#include "support/EngineRig.h"
#include "support/FakePlatform.h"
#include "support/TempDir.h"

namespace vadrix::testing {
namespace {

// The helpers act on the rig's window: Key sends a key press to it, OpenMenu runs a menu's
// pre-show update, and PanelText reads one status bar panel.
class MainWindowTest : public MainWindowRig {
  protected:
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&Window(), static_cast<Qt::Key>(key), mods);
    }
    // Emitting aboutToShow directly runs whatever the window connected to it, such as enabling
    // entries, without popping up a menu that would block the test.
    void OpenMenu(int i) { QMetaObject::invokeMethod(Window().Menu(i), "aboutToShow"); }
    QString PanelText(int panel) { return Window().StatusBarWidget()->Panel(panel)->text(); }
};

TEST_F(MainWindowTest, MenusBecomeTheToolBarAndFollowTheLanguage) {
    TfmMain& w = Window();
    const QStringList english{"&File",       "&Mode",   "&Send", "&View",
                              "&Parameters", "F&ilter", "&Help"};
    for (int i = 0; i < TfmMain::kMenus; ++i) {
        EXPECT_EQ(w.MenuButton(i)->text(), english[i]);
        EXPECT_EQ(w.MenuButton(i)->menu(), w.Menu(i));
    }
    // No QMenuBar child exists; each menu is reached through a tool button that holds it.
    EXPECT_EQ(w.findChild<QMenuBar*>(), nullptr);  // the tool bar is the menu
    EXPECT_EQ(w.Action("miLogOp")->text(), "&Open log...");
    EXPECT_EQ(w.Action("afHex")->text(), "&Hex/BCD");
    EXPECT_EQ(w.LedButton(0)->toolTip(), "Receiving EmSe1");
    EXPECT_EQ(w.LedButton(0)->iconSize(), QSize(20, 19));
    EXPECT_EQ(w.OnlineButton()->iconSize(), QSize(30, 19));
    EXPECT_TRUE(w.windowTitle().contains("Vadrix - Direct - Q5Send.st8"));

    // processEvents lets events posted by the language switch be handled before the texts are
    // read.
    w.findChild<QAction*>("miGer")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.MenuButton(0)->text(), "&Datei");
    EXPECT_EQ(w.MenuButton(3)->text(), "&Ansicht");
    EXPECT_EQ(w.Action("miLogOp")->text(), QString::fromUtf8("Protokoll &öffnen..."));
    EXPECT_EQ(w.LedButton(0)->toolTip(), "Empfang EmSe1");
    // The two language actions act as a pair: after the switch German is checked and English is
    // not.
    EXPECT_TRUE(w.findChild<QAction*>("miGer")->isChecked());
    EXPECT_FALSE(w.findChild<QAction*>("miUsa")->isChecked());
}

TEST_F(MainWindowTest, OnlineButtonAndF8ToggleTheOnlineState) {
    // Options[0] binds F8. The flags are read when shortcuts are applied, at construction and
    // again on ApplyShortcuts.
    ctx().settings.Options[0] = 1;  // F8 for online and offline
    TfmMain& w = Window();
    w.ApplyShortcuts();
    // Going online opens the EmSe1 port, checks the button and writes the state into status panel
    // 0.
    QTest::mouseClick(w.OnlineButton(), Qt::LeftButton);
    EXPECT_EQ(ctx().settings.Online, 1);
    EXPECT_EQ(ctx().emse1.PortOpen, 1);
    EXPECT_TRUE(w.OnlineButton()->isChecked());
    EXPECT_EQ(PanelText(0), "Online");
    // F8 toggles in both directions: online to offline, then back online.
    Key(Qt::Key_F8);
    EXPECT_EQ(ctx().settings.Online, 0);
    EXPECT_EQ(ctx().emse1.PortOpen, 0);
    Key(Qt::Key_F8);
    EXPECT_EQ(ctx().settings.Online, 1);
    w.Action("aGoOffl")->trigger();
    EXPECT_EQ(ctx().settings.Online, 0);
}

TEST_F(MainWindowTest, F8DoesNothingWithItsOptionFlagClear) {
    ctx().settings.Options[0] = 0;
    Window();
    Key(Qt::Key_F8);
    EXPECT_EQ(ctx().settings.Online, 0);
    // With the flag clear, aGoOnl carries no shortcut, so F8 reaches no action.
    EXPECT_TRUE(Window().Action("aGoOnl")->shortcut().isEmpty());
}

// A stored Online of 1 is not applied at construction. The port stays closed through
// kOnlineApplyDelay ticks and opens on the tick after them; with a delay of 5, it opens on tick 6.
TEST_F(MainWindowTest, StoredOnlineStateIsAppliedAtItsTick) {
    ctx().settings.Online = 1;
    TfmMain& w = Window();
    rig.engine.Start();
    rig.Ticks(static_cast<int>(kOnlineApplyDelay));
    EXPECT_EQ(ctx().emse1.PortOpen, 0);
    rig.Tick();
    EXPECT_EQ(ctx().emse1.PortOpen, 1);
    EXPECT_TRUE(w.OnlineButton()->isChecked());
    EXPECT_EQ(PanelText(0), "Online");
}

TEST_F(MainWindowTest, DisplaySwitchingAndTheViewMenu) {
    TfmMain& w = Window();
    ASSERT_EQ(ctx().settings.OnlineDisplay, 1);
    // The display button toggles OnlineDisplay from 1 to 0 and checks aAusgLog.
    QTest::mouseClick(w.DisplayButton(), Qt::LeftButton);
    EXPECT_EQ(ctx().settings.OnlineDisplay, 0);
    EXPECT_TRUE(w.Action("aAusgLog")->isChecked());
    // In the log display the view menu disables clear and reset; back in the online display both
    // are enabled again.
    OpenMenu(3);
    EXPECT_FALSE(w.Action("aClear")->isEnabled());
    EXPECT_FALSE(w.Action("aReset")->isEnabled());
    w.Action("aAusgOnl")->trigger();
    EXPECT_EQ(ctx().settings.OnlineDisplay, 1);
    OpenMenu(3);
    EXPECT_TRUE(w.Action("aClear")->isEnabled());
    EXPECT_TRUE(w.Action("aReset")->isEnabled());
    // The pop-up menu offers the view menu's entries.
    EXPECT_EQ(w.PopupMenu()->actions(), w.Menu(3)->actions());
}

TEST_F(MainWindowTest, FormatKeysAndTheTimeColumn) {
    TfmMain& w = Window();
    // DisplayFlag is zeroed after the window exists, so the toggles below start from a known
    // value.
    ctx().settings.DisplayFlag = 0;
    Key(Qt::Key_5);
    EXPECT_EQ(ctx().settings.DisplayFormat, 5);
    EXPECT_TRUE(w.Action("afHex")->isChecked());
    // Key 1 toggles the time column rather than choosing format 1: 0 to 1, then back to 0.
    Key(Qt::Key_1);
    EXPECT_EQ(ctx().settings.DisplayFlag, 1);
    Key(Qt::Key_1);
    EXPECT_EQ(ctx().settings.DisplayFlag, 0);
    // The export format switches the time on and keeps it.
    Key(Qt::Key_7);
    EXPECT_EQ(ctx().settings.DisplayFormat, 7);
    EXPECT_EQ(ctx().settings.DisplayFlag, 1);
    // While format 7 is set, key 1 leaves the flag at 1 instead of toggling it.
    Key(Qt::Key_1);
    EXPECT_EQ(ctx().settings.DisplayFlag, 1);
    EXPECT_TRUE(w.Action("aZeit")->isChecked());
    Key(Qt::Key_8);
    EXPECT_EQ(ctx().settings.DisplayFormat, 8);
    EXPECT_FALSE(w.Action("afCsv")->isChecked());
}

TEST_F(MainWindowTest, ClearEmptiesTheQueueAndResetMarksTheLogAndClearsCounters) {
    TfmMain& w = Window();
    // A frame received while online, and three ticks to handle it, leave counts to reset; the
    // record pushed next gives clear something to empty.
    rig.GoOnline();
    rig.Receive(rig.port1, {0x10, 0x45, 0x00, 0x45, 0x16});
    rig.Ticks(3);
    TTelegram rec{};
    ctx().log.Queue().Push(rec);
    w.Action("aClear")->trigger();
    EXPECT_FALSE(ctx().log.Queue().Take(rec));

    // The sink is emptied first, so its last entry after the reset is the event the reset wrote.
    rig.sink.entries.clear();
    w.Action("aReset")->trigger();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(ctx().log.Counter(k), 0u) << k;
    ASSERT_FALSE(rig.sink.entries.empty());
    const TTelegram& event = rig.sink.entries.back().rec;
    // The event's Frame is read as FrameLen bytes of text and must contain the reset wording.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(event.Frame), event.FrameLen)
                  .find("Counters reset"),
              std::string::npos);
}

TEST_F(MainWindowTest, LogDeleteAsksWithTheFileNameAndClearsOnYes) {
    ctx().channelHooks.sink = &ctx().logSink;
    TTelegram rec{};
    rec.FrameLen = 1;
    ctx().log.Store(rec);
    ASSERT_EQ(ctx().log.RecordCount(), 1u);
    Window();
    rig.tc.ui.answers = {MessageResult::kNo};
    // Ctrl+D asks once, with the full log path in the question. No keeps the one record; Yes
    // empties the log.
    Key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(rig.tc.ui.messages.size(), 1u);
    EXPECT_NE(rig.tc.ui.messages[0].text.find((dir / "Q5Log.lg8").string()), std::string::npos);
    EXPECT_EQ(ctx().log.RecordCount(), 1u);
    rig.tc.ui.answers = {MessageResult::kYes};
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(ctx().log.RecordCount(), 0u);
}

TEST_F(MainWindowTest, LogOpenAsksToGoOfflineThenShowsTheChosenLog) {
    const auto other = dir / "other.lg8";
    {
        // A second context writes three records into other.lg8 in the same data directory and
        // closes it before the window opens it.
        TestContext t2;
        t2->run.DataDirectory = dir.path();
        ASSERT_TRUE(t2->log.Open(other, false));
        TTelegram rec{};
        rec.FrameLen = 1;
        for (int i = 0; i < 3; ++i) t2->log.Store(rec);
        t2->log.Close();
    }
    TfmMain& w = Window();
    rig.GoOnline();
    // No to going offline: nothing changes.
    dialogs.answers = {other};
    rig.tc.ui.answers = {MessageResult::kNo};
    w.Action("miLogOp")->trigger();
    EXPECT_EQ(ctx().settings.Online, 1);
    EXPECT_EQ(ctx().log.FilePath(), dir / "Q5Log.lg8");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].firstText, txt::kLogOpenTitle);
    EXPECT_EQ(dialogs.asked[0].start, dir / "Q5Log.lg8");

    dialogs.answers = {other};
    rig.tc.ui.answers = {MessageResult::kYes};
    // Yes goes offline, switches to the chosen log with its three records, turns to the log
    // display and puts the file first in the recent list.
    w.Action("miLogOp")->trigger();
    EXPECT_EQ(ctx().settings.Online, 0);
    EXPECT_EQ(ctx().log.FilePath(), other);
    EXPECT_EQ(ctx().log.RecordCount(), 3u);
    EXPECT_EQ(ctx().settings.OnlineDisplay, 0);
    EXPECT_EQ(w.RecentFiles().front(), QString::fromStdString(other.string()));

    // Cancelled: nothing asked, nothing changed.
    dialogs.answers = {std::nullopt};
    w.Action("miLogOp")->trigger();
    EXPECT_EQ(ctx().log.FilePath(), other);
}

TEST_F(MainWindowTest, ARefusedLogFileChangesNothingButTheMessage) {
    ctx().channelHooks.sink = &ctx().logSink;
    TTelegram rec{};
    rec.FrameLen = 1;
    for (int i = 0; i < 3; ++i) ctx().log.Store(rec);
    const auto notes = dir / "notes.lg8";
    // Text that is not a log is refused with a single kLogReadError message. Status panel 4, the
    // recent list, the log path, the record count and the display stay as they were, and the
    // file's bytes are left untouched.
    std::ofstream(notes) << "not a log\n";
    TfmMain& w = Window();
    const QString logPanel = PanelText(4);
    const QStringList recent = w.RecentFiles();
    dialogs.answers = {notes};
    w.Action("miLogOp")->trigger();
    ASSERT_EQ(rig.tc.ui.messages.size(), 1u);
    EXPECT_NE(rig.tc.ui.messages[0].text.find(ctx().Txt(txt::kLogReadError)), std::string::npos);
    EXPECT_EQ(PanelText(4), logPanel);
    EXPECT_EQ(w.RecentFiles(), recent);
    EXPECT_EQ(ctx().run.LogFilePath, dir / "Q5Log.lg8");
    EXPECT_EQ(ctx().log.RecordCount(), 3u);
    EXPECT_EQ(ctx().settings.OnlineDisplay, 1);
    const std::vector<std::uint8_t> kept = ReadFileBytes(notes);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "not a log\n");
}

TEST_F(MainWindowTest, ARefusedLogFileIsToldBeforeTheQuestionAndKeepsTheLineOnline) {
    const auto notes = dir / "notes.lg8";
    std::ofstream(notes) << "not a log\n";
    TfmMain& w = Window();
    rig.GoOnline();
    dialogs.answers = {notes};
    w.Action("miLogOp")->trigger();
    // The file is checked before the offline question: only the refusal is shown, and the line
    // stays online with the port open.
    ASSERT_EQ(rig.tc.ui.messages.size(), 1u);  // the refusal only, no "go offline?"
    EXPECT_NE(rig.tc.ui.messages[0].text.find(ctx().Txt(txt::kLogReadError)), std::string::npos);
    EXPECT_EQ(ctx().settings.Online, 1);
    EXPECT_EQ(ctx().emse1.PortOpen, 1);
}

TEST_F(MainWindowTest, AnOpenedLogOfAnotherVariantSetsUpTheStatusTableForIt) {
    const auto other = dir / "monitor.lg8";
    {
        TestContext t2;
        // The log is created under protocol variant 1. Opening it takes that variant over, with a
        // user data offset of 8.
        t2->general.ProtocolVariant = 1;
        ASSERT_TRUE(t2->log.Open(other, false));
    }
    TfmMain& w = Window();
    // The direct variant's table has three rows; after the switch the online display shows four,
    // with row 1 naming the sender.
    ASSERT_EQ(w.StatusTable()->rowCount(), 3);  // the direct variant: both channels
    dialogs.answers = {other};
    w.Action("miLogOp")->trigger();
    ASSERT_EQ(ctx().general.ProtocolVariant, 1);
    EXPECT_EQ(ctx().run.UserDataOffset, 8);
    w.Action("aAusgOnl")->trigger();
    // The monitor device's three lines.
    EXPECT_EQ(w.StatusTable()->rowCount(), 4);
    EXPECT_EQ(w.StatusTable()->CellText(1, 0), "Sender S");
}

TEST_F(MainWindowTest, LogSaveAsCopiesTheLogAndKeepsItOpen) {
    ctx().channelHooks.sink = &ctx().logSink;
    TTelegram rec{};
    rec.FrameLen = 1;
    for (int i = 0; i < 5; ++i) ctx().log.Store(rec);
    TfmMain& w = Window();
    const auto copy = dir / "copy.lg8";
    dialogs.answers = {copy};
    // Save-as writes a copy and leaves the live log open at its own path. A fresh context reading
    // the copy finds all five records.
    w.Action("miLogSav")->trigger();
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(ctx().log.FilePath(), dir / "Q5Log.lg8");
    EXPECT_TRUE(ctx().log.IsOpen());
    TestContext t2;
    ASSERT_TRUE(t2->log.OpenForReading(copy));
    EXPECT_EQ(t2->log.RecordCount(), 5u);
    EXPECT_EQ(w.RecentFiles().front(), QString::fromStdString(copy.string()));
}

TEST_F(MainWindowTest, SendShortcutsFollowTheirOptionFlags) {
    TfmMain& w = Window();
    // Options[5] governs Alt+F1 to F12. With it clear the key does nothing and no message appears;
    // ApplyShortcuts must follow each change.
    ctx().settings.Options[5] = 0;  // Alt+F1..F12 off
    w.ApplyShortcuts();
    Key(Qt::Key_F1, Qt::AltModifier);
    EXPECT_TRUE(rig.tc.ui.messages.empty());
    ctx().settings.Options[5] = 1;
    w.ApplyShortcuts();
    Key(Qt::Key_F1, Qt::AltModifier);
    // Offline: the telegram is not sent, and the user is told so.
    ASSERT_EQ(rig.tc.ui.messages.size(), 1u);
    EXPECT_EQ(rig.tc.ui.messages[0].text, ctx().Txt(txt::kOfflineNoSend));
    rig.GoOnline();
    Key(Qt::Key_F1, Qt::AltModifier);
    // Online, Alt+F1 sets SendState of the first send telegram to 1. miSeStop is enabled only
    // while it is sending, and stopping sets the state back to 0.
    EXPECT_EQ(ctx().sendTelegrams.Items[0].Head.SendState, 1);
    OpenMenu(2);
    EXPECT_TRUE(w.Action("miSeStop")->isEnabled());
    w.Action("miSeStop")->trigger();
    EXPECT_EQ(ctx().sendTelegrams.Items[0].Head.SendState, 0);
    OpenMenu(2);
    EXPECT_FALSE(w.Action("miSeStop")->isEnabled());
}

TEST_F(MainWindowTest, StoredFontSizeOutsideItsRangeStartsAtTen) {
    const struct {
        int stored, expected;
    } cases[] = {{17, 10}, {7, 10}, {8, 8}, {16, 16}, {12, 12}};
    for (const auto& c : cases) {
        ctx().settings.View.FontSize = c.stored;
        TfmMain w(ctx(), rig.engine, descriptions, dialogs);
        EXPECT_EQ(ctx().settings.View.FontSize, c.expected) << c.stored;
    }
}

TEST_F(MainWindowTest, RecentFilesKeepSixAndGoWithPlacementIntoTheSettings) {
    ctx().settings.History[0].assign("/data/a.lg8");
    ctx().settings.HistoryCount = 1;
    TfmMain& w = Window();
    EXPECT_EQ(w.RecentFiles(), QStringList{"/data/a.lg8"});
    // Adding f1 to f7 keeps only the six newest, newest first, so a.lg8 and f1 fall off. Adding f5
    // again moves it to the top without a second entry, which gives f5, f7, f6, f4, f3, f2.
    for (int i = 1; i <= 7; ++i) w.AddRecentFile("/data/f" + std::to_string(i) + ".st8");
    w.AddRecentFile("/data/f5.st8");  // again: moves to the top, no duplicate
    const QStringList expected{"/data/f5.st8", "/data/f7.st8", "/data/f6.st8",
                               "/data/f4.st8", "/data/f3.st8", "/data/f2.st8"};
    EXPECT_EQ(w.RecentFiles(), expected);
    EXPECT_NE(w.findChild<QAction*>("mruFile6"), nullptr);
    EXPECT_EQ(w.findChild<QAction*>("mruFile7"), nullptr);

    bool closedFirst = false;
    // onClose runs before the history is written back, so at that moment HistoryCount still holds
    // the one entry loaded at start.
    w.onClose = [&] { closedFirst = ctx().settings.HistoryCount == 1; };
    w.setGeometry(150, 90, 800, 500);
    // Closing writes the six recent files, a window state of 1 and the window's width and height
    // into the settings.
    w.close();
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(ctx().settings.HistoryCount, 6);
    EXPECT_EQ(ctx().settings.History[0].str(), "/data/f5.st8");
    EXPECT_EQ(ctx().settings.History[5].str(), "/data/f2.st8");
    EXPECT_EQ(ctx().settings.WindowState, 1);
    EXPECT_EQ(ctx().settings.WindowWidth, 800);
    EXPECT_EQ(ctx().settings.WindowHeight, 500);

    // The next start puts the window where it was.
    TfmMain again(ctx(), rig.engine, descriptions, dialogs);
    // RestorePlacement puts the second window at the position and size the first one stored.
    again.RestorePlacement();
    EXPECT_EQ(again.geometry().size(), QSize(800, 500));
    EXPECT_EQ(again.geometry().topLeft(), QPoint(150, 90));
}

TEST_F(MainWindowTest, SendFileLoadAsksBeforeDroppingChangedTelegrams) {
    const auto other = dir / "other.st8";
    ASSERT_TRUE(SaveSendFile(ctx(), other));
    ASSERT_TRUE(SaveSendFile(ctx(), dir / "Q5Send.st8"));  // the file in use again
    TfmMain& w = Window();
    // With the modified flag set, loading asks with Yes, No and Cancel. Cancel keeps the file in
    // use; No loads the other file without saving and updates the title and the recent list.
    ctx().run.SendFileModified = true;
    dialogs.answers = {other};
    rig.tc.ui.answers = {MessageResult::kCancel};
    w.Action("miSeTeLoad")->trigger();
    ASSERT_EQ(rig.tc.ui.messages.size(), 1u);
    EXPECT_EQ(rig.tc.ui.messages[0].buttons, MessageButtons::kYesNoCancel);
    EXPECT_EQ(ctx().run.AuxFilePath, dir / "Q5Send.st8");

    dialogs.answers = {other};
    rig.tc.ui.answers = {MessageResult::kNo};
    w.Action("miSeTeLoad")->trigger();
    EXPECT_EQ(ctx().run.AuxFilePath, other);
    EXPECT_TRUE(w.windowTitle().endsWith("other.st8"));
    EXPECT_EQ(w.RecentFiles().front(), QString::fromStdString(other.string()));
}

TEST_F(MainWindowTest, ClosingShutsThePortsAndTheLogAndSavesChangedTelegramsAndSettings) {
    rig.GoOnline();
    TfmMain& w = Window();
    bool portsOpenAtWindowClose = false;
    w.onClose = [&] { portsOpenAtWindowClose = ctx().emse1.PortOpen == 1; };
    ctx().run.SendFileModified = true;
    // The send file is removed first, so finding it after CloseProgram shows that the changed
    // telegrams were written.
    std::filesystem::remove(dir / "Q5Send.st8");
    w.Action("miExit")->trigger();
    EXPECT_TRUE(
        portsOpenAtWindowClose);  // the window stops only the timer; the program closes the rest

    FakePlatform platform;
    // CloseProgram closes both ports and the log, and hands the data directory to the platform to
    // be stored.
    CloseProgram(ctx(), platform);
    EXPECT_FALSE(rig.port1.IsOpen());
    EXPECT_FALSE(rig.port2.IsOpen());
    EXPECT_FALSE(ctx().log.IsOpen());
    EXPECT_TRUE(std::filesystem::exists(dir / "Q5Send.st8"));
    EXPECT_EQ(platform.storedDataDirectory, dir.path().string());
}

}  // namespace
}  // namespace vadrix::testing
