// The main timer's tick: the stored online state applied after start, the measured tick
// period, going offline on a log write error or a raised fault, the online command, and the
// daily log at midnight.

#include "app/Engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/DataFiles.h"
#include "common/TextIds.h"
#include "log/LogFileLayout.h"
#include "support/EngineRig.h"
#include "support/TempDir.h"

namespace vadrix {
namespace {

using testing::EngineRig;

// Fixture for the tick tests, using the tc, engine, port1, port2, sink, Tick, Ticks, GoOnline and
// Configure that EngineRig provides, with a temporary folder as the data directory.
class EngineTick : public ::testing::Test, public EngineRig {
  protected:
    // Loads the English texts so that expected messages such as kLogWriteError are real text. It
    // then points the data directory at the temporary folder and sets four ring blocks, all before
    // Configure runs.
    void SetUp() override {
        ASSERT_TRUE(tc->texts.LoadFile(std::string(VADRIX_SOURCE_DIR) + "/lang/Q5Text.usa").ok());
        tc->run.DataDirectory = dir.path();
        tc->log.SetRingBlocks(4);
        Configure();
    }
    // Ticks until the tick count's next check (count mod 32 = 5 after the tick).
    void TickToCheck() {
        // The do-while always ticks at least once, so a count already at 5 goes on to the next
        // check. For example, from a count of 5 it ticks 32 times to 37.
        do Tick();
        while (tc->run.TickCount % 32 != 5);
    }
    // Returns an empty string when no message has been shown, so a test can compare without
    // indexing an empty vector.
    std::string LastMessage() const {
        return tc.ui.messages.empty() ? std::string() : tc.ui.messages.back().text;
    }

    testing::TempDir dir;
};

// With Online stored as 1, the ports stay closed through six ticks after Start and open on the
// seventh. The 300 ticks after that show that the stored state is applied only once.
TEST_F(EngineTick, TheStoredOnlineStateIsAppliedAtTheSeventhTick) {
    tc->settings.Online = 1;
    engine.Start();
    Ticks(6);
    EXPECT_FALSE(port1.IsOpen());
    Tick();
    EXPECT_TRUE(port1.IsOpen());
    EXPECT_TRUE(port2.IsOpen());
    Ticks(300);
    EXPECT_EQ(port1.openCount, 1) << "applied once";
}

// The test context's default leaves Online at 0, so ten ticks open no port and show no message.
TEST_F(EngineTick, AStoredOfflineStateLeavesThePortsClosed) {
    engine.Start();
    Ticks(10);
    EXPECT_FALSE(port1.IsOpen());
    EXPECT_TRUE(tc.ui.messages.empty());
}

// msPerTick is how far the fake clock moves each tick; period is the TickPeriodMs expected after
// 256 such ticks.
struct PeriodCase {
    std::uint32_t msPerTick;
    std::uint32_t period;
};

// Parameterised over PeriodCase, reusing EngineTick's SetUp.
class TickPeriod : public EngineTick, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(TickPeriod, IsTheMeanOfTheLast256TicksWithin45To70) {
    // With autoStep 0, only Advance moves the clock, so each measured interval is exactly
    // msPerTick.
    tc.clock.autoStep = 0;  // time passes by the tick only
    tc.clock.Advance(GetParam().msPerTick);
    engine.Tick();
    EXPECT_EQ(tc->run.TickPeriodMs, 60u) << "the first measurement only takes the time";
    // The 256 further ticks complete a measurement whose mean step is msPerTick before the clamp
    // is applied. For example, 20 ms gives 45, 500 ms gives 70, and 54 ms stays 54.
    for (int i = 1; i <= 256; ++i) {
        tc.clock.Advance(GetParam().msPerTick);
        engine.Tick();
    }
    EXPECT_EQ(tc->run.TickPeriodMs, GetParam().period);
}

// Two cases fall below the 45 floor, two lie inside the range and two exceed the 70 ceiling.
INSTANTIATE_TEST_SUITE_P(Measured, TickPeriod,
                         ::testing::Values(PeriodCase{20, 45}, PeriodCase{44, 45},
                                           PeriodCase{54, 54}, PeriodCase{63, 63},
                                           PeriodCase{71, 70}, PeriodCase{500, 70}));

// The first 256 ticks of 50 ms run up to midnight. The clock then jumps to 00:00:07.800 of the
// next day. The tick across the day change leaves TickPeriodMs at 60, as a first measurement does,
// and the following 256 ticks measure 50 again.
TEST_F(EngineTick, AMeasurementAcrossMidnightOnlyTakesTheTime) {
    tc.clock.autoStep = 0;
    tc.clock.now = {2026, 12, 10, 23, 59, 55, 0};
    for (int i = 0; i < 256; ++i) {
        tc.clock.Advance(50);
        engine.Tick();
    }
    tc.clock.now = {2026, 12, 11, 0, 0, 7, 800};  // the fake clock keeps the day; set it
    engine.Tick();
    EXPECT_EQ(tc->run.TickPeriodMs, 60u);
    for (int i = 0; i < 256; ++i) {
        tc.clock.Advance(50);
        engine.Tick();
    }
    EXPECT_EQ(tc->run.TickPeriodMs, 50u);
}

// The log error is acted on only at a check tick (count mod 32 = 5), so going offline takes at
// most 32 ticks. The cap of 40 ends the loop if it never happens.
TEST_F(EngineTick, ALogWriteErrorTakesTheProgramOfflineAtTheNextCheck) {
    GoOnline();
    tc->run.LogErrorFlag = true;
    int ticks = 0;
    while (tc->settings.Online != 0 && ticks < 40) {
        Tick();
        ++ticks;
    }
    EXPECT_LE(ticks, 32);
    EXPECT_EQ(tc->run.TickCount % 32, 5u);
    EXPECT_FALSE(port1.IsOpen());
    EXPECT_FALSE(port2.IsOpen());
    // Handling the error clears the flag, so it is reported once.
    EXPECT_FALSE(tc->run.LogErrorFlag);
    EXPECT_EQ(LastMessage(), tc->Txt(txt::kLogWriteError));
    // This guards the equality above, which would also pass if the text were missing and no
    // message had been shown.
    EXPECT_FALSE(LastMessage().empty());
}

// 40 ticks pass at least one check, yet while offline the error shows no message.
TEST_F(EngineTick, ALogWriteErrorWhileOfflineShowsNothing) {
    tc->run.LogErrorFlag = true;
    Ticks(40);
    EXPECT_TRUE(tc.ui.messages.empty());
}

// Each check clears A and B, counts one retry and lowers RetryAllowance by one while the allowance
// lasts. The third fault, raised after the allowance has dropped to 1, takes the program offline
// and clears FaultFlag.
TEST_F(EngineTick, AFaultIsForgivenWhileTheAllowanceLastsThenTakesTheProgramOffline) {
    GoOnline();
    // A reference, so the later writes to f change the record the engine reads.
    TFaultRecord& f = tc->run.FaultRecord;
    f = {0x1234, 2, 3, 3, 0, 0xAB};
    TickToCheck();
    EXPECT_EQ(f.A, 0u);
    EXPECT_EQ(f.B, 0u);
    EXPECT_EQ(f.RetryAllowance, 2u);
    EXPECT_EQ(f.RetryCount, 1u);
    EXPECT_EQ(tc->settings.Online, 1);

    // The check cleared A and B, so they are set again to raise the fault anew.
    f.A = 0x1234;
    f.B = 2;
    TickToCheck();
    EXPECT_EQ(f.RetryAllowance, 1u);
    EXPECT_EQ(tc->settings.Online, 1);

    f.A = 0x1234;
    f.B = 2;
    TickToCheck();
    EXPECT_EQ(tc->settings.Online, 0);
    EXPECT_FALSE(port1.IsOpen());
    EXPECT_FALSE(tc->run.FaultFlag);
    EXPECT_EQ(tc->Txt(txt::kFaultText), "12.2.3.1.ab");
    tc.loop.ProcessPending();  // the message comes through the main loop
    EXPECT_EQ(LastMessage(), "12.2.3.1.ab" + std::string(tc->Txt(txt::kFaultMessage)));
}

// With three retries already counted, the large allowance in the record does not keep the program
// online.
TEST_F(EngineTick, AFaultAfterThreeRetriesIsNotForgiven) {
    GoOnline();
    tc->run.FaultRecord = {0x100, 0, 0, 10, 3, 0};
    TickToCheck();
    EXPECT_EQ(tc->settings.Online, 0);
    EXPECT_EQ(tc->Txt(txt::kFaultText), "1.0.0.10.0");
}

// The live log is named first, so going online uses it. GoOffline while already offline leaves
// Online at 0.
TEST_F(EngineTick, TheOnlineCommandToggles) {
    tc->run.LogFilePath = DataFileName(*tc, txt::kLogFileName);
    engine.ToggleOnline();
    EXPECT_EQ(tc->settings.Online, 1);
    EXPECT_TRUE(port1.IsOpen());
    engine.ToggleOnline();
    EXPECT_EQ(tc->settings.Online, 0);
    EXPECT_FALSE(port1.IsOpen());
    engine.GoOffline();
    EXPECT_EQ(tc->settings.Online, 0);
}

// Going online replaces another open log with today's live log by DataFileName, and creates that
// file.
TEST_F(EngineTick, GoingOnlineTakesTheLiveLogOfToday) {
    tc->run.LogFilePath = dir / "other.lg8";
    ASSERT_TRUE(tc->log.Create());
    engine.ToggleOnline();
    EXPECT_EQ(tc->run.LogFilePath, DataFileName(*tc, txt::kLogFileName));
    EXPECT_TRUE(std::filesystem::exists(tc->run.LogFilePath));
}

// The main timer writes the log through about once a second: a record stored a second ago is
// in the file, as a reader of it (or a program killed now and started again) finds it.
TEST_F(EngineTick, TheLogReachesItsFileWithinASecond) {
    tc->run.LogFilePath = dir / "live.lg8";
    ASSERT_TRUE(tc->log.Create());
    // Reads the log directory just after the header, and the first record of block 0, straight
    // from the file. It returns the directory's newest sequence number and that record's SeqNo.
    const auto onDisk = [&] {
        TLogDirectory d{};
        TTelegram first{};
        std::ifstream f(tc->run.LogFilePath, std::ios::binary);
        f.seekg(kLogHeaderSize);
        f.read(reinterpret_cast<char*>(&d), sizeof d);
        f.seekg(static_cast<std::streamoff>(LogBlockOffset(0) + kBlockRecordsStart));
        f.read(reinterpret_cast<char*>(&first), sizeof first);
        return std::pair{d.NewestSeqNo, first.SeqNo};
    };
    TTelegram rec{};
    rec.Source = source::kE1;
    rec.Status = status::kGood;
    rec.Kind = kind::kVariable;
    rec.FrameLen = 6;
    ASSERT_TRUE(tc->log.Store(rec));
    Tick();
    // After one tick, the stored record is not in the file yet.
    EXPECT_EQ(onDisk(), (std::pair<std::uint32_t, std::int32_t>{0, 0})) << "written at once";
    // One more tick than a second's worth covers the rounding down of the division.
    Ticks(1000 / static_cast<int>(kTickMs) + 1);
    EXPECT_EQ(onDisk(), (std::pair<std::uint32_t, std::int32_t>{1, 1}));
    EXPECT_FALSE(tc->run.LogErrorFlag);
}

// The reset command's text marks the log as a whole: it names no port, so the log shows it
// under the source of no port rather than as sent on channel 1.
TEST_F(EngineTick, TheResetCommandMarksTheLogWithATextOfNoPortAndClearsTheCounters) {
    tc->run.LogFilePath = dir / "live.lg8";
    ASSERT_TRUE(tc->log.Create());
    TTelegram received{};
    received.Source = source::kE1;
    received.Status = status::kGood;
    received.Kind = kind::kVariable;
    received.FrameLen = 6;
    ASSERT_TRUE(tc->log.Store(received));
    ASSERT_EQ(tc->log.TelegramCount(source::kE1), 1u);

    engine.ResetCounters();
    ASSERT_EQ(sink.entries.size(), 1u);
    const TTelegram& mark = sink.entries[0].rec;
    const std::string text(tc->Txt(txt::kCountersResetText));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(mark.Source, source::kNone);
    EXPECT_EQ(mark.Kind, kind::kEvent);
    EXPECT_EQ(mark.Status, status::kFreeText);
    // Frame[0] holds the text's length and the text follows it, so FrameLen is the text's size
    // plus one.
    EXPECT_EQ(mark.FrameLen, static_cast<std::int16_t>(text.size() + 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mark.Frame + 1), mark.Frame[0]), text);
    // The reset also brings the telegram count of E1 from 1 back to 0.
    EXPECT_EQ(tc->log.TelegramCount(source::kE1), 0u);
}

// Counts calls to the online display hook and starts the clock at 23:59:30 on day 10, with another
// log in use.
class DailyLog : public EngineTick {
  protected:
    void SetUp() override {
        EngineTick::SetUp();
        engine.hooks.showOnlineDisplay = [this] { ++shown; };
        tc->run.LogFilePath = dir / "before.lg8";
        tc.clock.now = {2026, 12, 10, 23, 59, 30, 0};
    }
    // The last minute of the day passes into the first of the next.
    void PassMidnight() {
        // Two ticks before midnight, then the clock is set just past 00:00 on day 11, then four
        // ticks in the new day.
        GoOnline();
        Ticks(2);
        tc.clock.now = {2026, 12, 11, 0, 0, 0, 100};
        Ticks(4);
    }
    int shown = 0;
};

TEST_F(DailyLog, BeginsANewLogAtMidnightWhenChosen) {
    tc->settings.Options[TSettings::kOptDailyLog] = 1;
    PassMidnight();
    // Day 11 is appended to the log's name; instance 1 adds no digit.
    EXPECT_EQ(tc->run.LogFilePath, dir / "Q5Log11.lg8");
    EXPECT_TRUE(std::filesystem::exists(tc->run.LogFilePath));
    EXPECT_EQ(shown, 1);
    // At 00:01 no further new log is begun and the display is not shown again.
    tc.clock.now.minute = 1;
    Ticks(4);
    EXPECT_EQ(shown, 1) << "only at 00:00";
}

// Without the daily option, midnight keeps the log in use and never calls the hook.
TEST_F(DailyLog, KeepsTheLogWithoutTheOption) {
    PassMidnight();
    EXPECT_EQ(tc->run.LogFilePath, dir / "before.lg8");
    EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace vadrix
