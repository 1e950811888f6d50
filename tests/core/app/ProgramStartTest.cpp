// The program's start after the common services: the command line's words and files, the
// send telegram file, the log and the object descriptions in their order, the clock, and the
// port check.

#include <gtest/gtest.h>

#include <memory>

#include "app/DataFiles.h"
#include "app/Engine.h"
#include "app/ProgramStart.h"
#include "app/TimeBase.h"
#include "common/TextIds.h"
#include "interpret/Descriptions.h"
#include "log/SendFile.h"
#include "support/TempDir.h"
#include "support/TestContext.h"

namespace vadrix::testing {
namespace {

constexpr int kToday = 10;  // the fake clock's day of December 2026

// A context in English over a data folder of its own, the fake clock on today at noon.
struct StartRig {
    StartRig() {
        tc.clock.autoStep = 1;  // the clock's start-up wait sees the clock move
        EXPECT_TRUE(tc->texts.LoadFile(std::string(VADRIX_SOURCE_DIR) + "/lang/Q5Text.usa").ok());
        tc->run.DataDirectory = dir.path();
    }

    std::filesystem::path LiveLog() { return DataFileName(*tc, txt::kLogFileName); }

    // A log of one record stored on the given day, whose header carries scale as Scale8.
    void WriteLog(const std::filesystem::path& file, int scale, int day) {
        TestContext w;
        w.clock.now.day = day;
        w->general.Scale8 = scale;
        w->run.LogFilePath = file;
        w->log.SetRingBlocks(4);
        ASSERT_TRUE(w->log.Create());
        TTelegram rec{};
        rec.Status = status::kGood;
        rec.Kind = kind::kVariable;
        rec.Source = source::kE1;
        rec.FrameLen = 1;
        ASSERT_TRUE(w->log.Store(rec));
        w->log.Close();
    }
    // A send telegram file whose header carries scale as Scale8.
    void WriteSendFile(const std::filesystem::path& file, int scale) {
        TestContext w;
        w->general.Scale8 = scale;
        ASSERT_TRUE(SaveSendFile(*w, file));
    }

    ProgramArguments Start(const std::vector<std::string>& words) {
        const ProgramArguments line = ReadCommandLine(*tc, words);
        OpenStartFiles(*tc, line, descriptions);
        return line;
    }

    TempDir dir;
    TestContext tc;
    Descriptions descriptions;
};

TEST(ProgramStart, TheWordsSetTheOnlineStateAndTheSwitches) {
    struct Case {
        std::vector<std::string> words;
        std::uint8_t storedOnline;
        std::uint8_t online;
        bool onlineWord;
        bool testMode;
        bool displayTiming;
        std::vector<std::string> ignored;
    };
    const Case cases[] = {
        {{"OFFLINE"}, 1, 0, true, false, false, {}},
        {{"online"}, 0, 1, true, false, false, {}},
        {{"Offline", "Online"}, 0, 1, true, false, false, {}},  // the last word counts
        {{"-T", "/t2"}, 1, 1, false, true, true, {}},
        {{"plain", "-x", "t"}, 1, 1, false, false, false, {"plain", "-x", "t"}},
    };
    for (const Case& c : cases) {
        StartRig rig;
        rig.tc->settings.Online = c.storedOnline;
        const ProgramArguments line = ReadCommandLine(*rig.tc, c.words);
        const std::string what = ::testing::PrintToString(c.words);
        EXPECT_EQ(rig.tc->settings.Online, c.online) << what;
        EXPECT_EQ(line.onlineWord, c.onlineWord) << what;
        EXPECT_EQ(rig.tc->run.TestMode, c.testMode) << what;
        EXPECT_EQ(rig.tc->run.DisplayTiming, c.displayTiming) << what;
        EXPECT_EQ(line.ignored, c.ignored) << what;
        EXPECT_EQ(rig.tc->run.LogFilePath, rig.LiveLog()) << what;
        EXPECT_FALSE(rig.tc->run.LogFromFile) << what;
    }
}

// Which file's settings win, which log is in use and what is left of it. The live log holds
// scale 1, the named log scale 2 (both with one record), the send telegram file scale 3.
TEST(ProgramStart, TheNamedFilesAreOpenedInTheirOrder) {
    struct Case {
        std::vector<std::string> words;
        bool dailyLog;
        int liveLogDay;
        int scale;            // whose settings won
        const char* logFile;  // nullptr: the live log
        std::uint32_t records;
        const char* sendFile;  // nullptr: none loaded
        const char* what;
    };
    const int kDefaultScale = TGeneralParams{}.Scale8;  // a new log takes nothing over
    const Case cases[] = {
        {{}, false, kToday, 1, nullptr, 1, nullptr, "nothing named"},
        {{"line.st8"}, false, kToday, 3, nullptr, 1, "line.st8", "send file wins over log"},
        {{"old.lg8", "line.st8"}, false, kToday, 2, "old.lg8", 1, "line.st8", "log wins"},
        {{}, true, kToday - 3, kDefaultScale, nullptr, 0, nullptr, "old live log begins anew"},
        {{"old.lg8"}, true, kToday, 2, "old.lg8", 1, nullptr, "old named log is kept"},
        {{"line.st8", "old.lg8"}, true, kToday, 2, "old.lg8", 1, "line.st8", "both, daily"},
    };
    for (const Case& c : cases) {
        StartRig rig;
        rig.tc->settings.Options[TSettings::kOptDailyLog] = c.dailyLog ? 1 : 0;
        rig.WriteLog(rig.LiveLog(), 1, c.liveLogDay);
        rig.WriteLog(rig.dir / "old.lg8", 2, kToday - 3);
        rig.WriteSendFile(rig.dir / "line.st8", 3);
        std::vector<std::string> words;
        for (const std::string& w : c.words) words.push_back((rig.dir / w).string());

        rig.Start(words);
        const std::filesystem::path log = c.logFile ? rig.dir / c.logFile : rig.LiveLog();
        EXPECT_EQ(rig.tc->general.Scale8, c.scale) << c.what;
        EXPECT_EQ(rig.tc->run.LogFilePath, log) << c.what;
        EXPECT_EQ(rig.tc->log.FilePath(), log) << c.what;
        EXPECT_EQ(rig.tc->run.LogFromFile, c.logFile != nullptr) << c.what;
        EXPECT_EQ(rig.tc->log.RecordCount(), c.records) << c.what;
        EXPECT_EQ(rig.tc->run.AuxFilePath,
                  c.sendFile ? rig.dir / c.sendFile : std::filesystem::path())
            << c.what;
        EXPECT_TRUE(rig.tc.ui.messages.empty()) << c.what;
        rig.tc->log.Close();
    }
}

TEST(ProgramStart, ADescriptionFileThatCannotBeLoadedIsForgotten) {
    StartRig rig;
    const auto good = rig.dir.Write("plant.txt", "");
    rig.Start({good.string()});
    EXPECT_EQ(StoredFileName(rig.tc->settings.DescriptionFile), good);

    StartRig again;
    StoreFileName(again.tc->settings.DescriptionFile, good);
    again.Start({(again.dir / "missing.txt").string()});
    EXPECT_EQ(again.tc->settings.DescriptionFile.str(), "");
}

TEST(ProgramStart, NamesAreTakenWithTheirFullNames) {
    StartRig rig;
    const ProgramArguments line =
        ReadCommandLine(*rig.tc, {"rec.lg8", "sub/line.st8", "../plant.txt"});
    const std::filesystem::path here = std::filesystem::current_path();
    EXPECT_EQ(line.logFile, here / "rec.lg8");
    EXPECT_EQ(rig.tc->run.LogFilePath, here / "rec.lg8");
    EXPECT_EQ(line.sendFile, here / "sub/line.st8");
    EXPECT_EQ(line.descriptionFile, (here / "../plant.txt").lexically_normal());

    // Whatever reaches the settings is a full name, so another folder finds it next time.
    StoreFileName(rig.tc->settings.AuxFileName, "line.st8");
    EXPECT_EQ(StoredFileName(rig.tc->settings.AuxFileName), here / "line.st8");
}

TEST(ProgramStart, TheClockTellsTheTimeOfDayFromTheStartOn) {
    StartRig rig;
    rig.tc.clock.ms = 5 * 3600 * 1000;  // five hours since the machine started
    rig.Start({});
    EXPECT_NEAR(TimeOfDay(*rig.tc), 0.5, 0.001);  // noon, offline

    // The reset marker carries that time too.
    Engine engine(*rig.tc);
    engine.ResetCounters();
    ASSERT_TRUE(rig.tc->log.OpenView());
    rig.tc->log.ViewToEnd();
    EXPECT_NEAR(rig.tc->log.ViewRecord().Time, DateSerial(2026, 12, kToday) + 0.5, 0.001);
}

TEST(ProgramStart, AConfiguredPortThatIsAbsentKeepsTheProgramOffline) {
    struct Case {
        std::uint32_t com1, com2;
        std::vector<int> present;
        std::uint8_t online;
    };
    const Case cases[] = {
        {1, 2, {1, 2, 3}, 1},
        {1, 2, {1}, 0},
        {4, 0, {4}, 1},  // no port is no missing port
        {4, 0, {}, 0},
    };
    for (const Case& c : cases) {
        StartRig rig;
        rig.tc->settings.Online = 1;
        rig.tc->emse1.P.ComNumber = c.com1;
        rig.tc->emse2.P.ComNumber = c.com2;
        CheckConfiguredPorts(*rig.tc, c.present);
        EXPECT_EQ(rig.tc->settings.Online, c.online) << c.com1 << "," << c.com2;
    }
}

// Going online leaves a log named on the command line in use, records and all; once the open
// command has taken its place (and cleared the mark), going online takes the live log.
TEST(ProgramStart, TheOnlineSwitchKeepsALogFromTheCommandLine) {
    for (const bool fromCommandLine : {true, false}) {
        StartRig rig;
        rig.tc->settings.Options[TSettings::kOptDailyLog] = 1;
        const std::filesystem::path named = rig.dir / "old.lg8";
        rig.WriteLog(named, 2, kToday - 3);
        rig.Start({named.string()});
        Engine engine(*rig.tc);
        rig.tc->run.LogFromFile = fromCommandLine;
        engine.ToggleOnline();
        const std::filesystem::path expected = fromCommandLine ? named : rig.LiveLog();
        EXPECT_EQ(rig.tc->run.LogFilePath, expected) << fromCommandLine;
        EXPECT_EQ(rig.tc->log.FilePath(), expected) << fromCommandLine;
        EXPECT_EQ(rig.tc->log.RecordCount(), fromCommandLine ? 1u : 0u);
        rig.tc->log.Close();
    }
}

}  // namespace
}  // namespace vadrix::testing
