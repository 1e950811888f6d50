// The settings file rules, the data directory rule and the data file names.

#include <gtest/gtest.h>

#include <random>

#include "app/DataFiles.h"
#include "common/Settings.h"
#include "common/TextIds.h"
#include "support/FakePlatform.h"
#include "support/TempDir.h"
#include "support/TestContext.h"

namespace vadrix {
namespace {

// Copies the record's raw bytes into a vector, so a case can grow, shrink or alter them.
std::vector<std::uint8_t> Bytes(const TSettings& s) {
    const auto b = BytesOf(s);
    return {b.begin(), b.end()};
}

// Texts for the data file names, as a language file would give them.
void LoadFileNameTexts(Context& ctx) {
    // Builds lines of the form "%4d  text" for texts 0 to 1299. The texts that data file names are
    // made of get real values; every other text is "t" plus its number.
    std::string s;
    for (int n = 0; n < 1300; ++n) {
        std::string text = "t" + std::to_string(n);
        if (n == txt::kSettingsFileName) text = "Q5Set";
        if (n == txt::kSettingsFileName + 1) text = ".st8";
        if (n == txt::kLogFileName) text = "Q5Log";
        if (n == txt::kLogFileExt) text = ".lg8";
        if (n == txt::kSendFileName) text = "Q5Par";
        if (n == txt::kSendFileExt) text = ".pa8";
        char head[8];
        std::snprintf(head, sizeof head, "%4d  ", n);
        s += head + text + "\n";
    }
    ASSERT_TRUE(ctx.texts.LoadBytes(s, "texts").ok());
}

// A record is taken only if its size, the bytes at offsets 0 and 4 and the version byte at offset
// 8 all match. One byte more or fewer, a changed byte or an empty file rejects it.
TEST(SettingsFile, OnlyAValidRecordIsTakenOver) {
    TSettings stored;
    stored.DisplayFormat = 7;
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"valid", [](auto&) {}, true},
        {"3793 bytes", [](auto& b) { b.push_back(0); }, false},
        {"3791 bytes", [](auto& b) { b.pop_back(); }, false},
        {"wrong magic", [](auto& b) { b[0] ^= 1; }, false},
        {"wrong record size", [](auto& b) { b[4] ^= 1; }, false},
        {"version 15", [](auto& b) { b[8] = 15; }, false},
        {"empty", [](auto& b) { b.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        std::vector<std::uint8_t> bytes = Bytes(stored);
        c.spoil(bytes);
        TSettings s;
        EXPECT_EQ(ReadSettingsFile(dir.Write("s.st8", bytes), s), c.taken);
        // A rejected file leaves s with its default DisplayFormat of 3, so no part of a bad record
        // is applied.
        EXPECT_EQ(s.DisplayFormat, c.taken ? 7 : 3);
    }
}

// A view block with version 0 is reset to its defaults (FontSize 9, Version 1). The rest, Language
// and the reserved bytes included, is still taken.
TEST(SettingsFile, ViewBlockOfAnotherVersionIsResetAndReservedBytesKept) {
    TSettings stored;
    stored.View.FontSize = 14;
    stored.View.Version = 0;
    stored.reserved116[10] = 0x5A;
    stored.Language = 1;
    TSettings s;
    ASSERT_TRUE(TakeOverSettings(s, Bytes(stored)));
    EXPECT_EQ(s.View.FontSize, 9);
    EXPECT_EQ(s.View.Version, 1);
    EXPECT_EQ(s.Language, 1);
    EXPECT_EQ(s.reserved116[10], 0x5A);  // written back as read

    testing::TempDir dir;
    ASSERT_TRUE(WriteSettingsFile(dir / "s.st8", s));
    // The written file equals the record's bytes, so reserved bytes survive a read and a write.
    EXPECT_EQ(testing::ReadFileBytes(dir / "s.st8"), Bytes(s));
}

// The fixed seed makes the rounds repeatable. Odd rounds resize to 0 to 7999 bytes, and every
// round overwrites 50 random bytes.
TEST(SettingsFile, AnyContentIsIgnoredOrTaken) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes = Bytes(TSettings{});
        if (round % 2) bytes.resize(rng() % 8000);
        for (int k = 0; k < 50; ++k)
            if (!bytes.empty()) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        TSettings s;
        // The result is ignored: whether taken or not, the History string must stay within 255
        // bytes.
        TakeOverSettings(s, bytes);
        EXPECT_TRUE(s.History[0].view().size() <= 255);
    }
}

// Instance 1 adds no suffix and instance 2 adds "2". With the daily option the log name gains the
// two-digit day after that, so instance 2 on day 5 gives Q5Log205. DataFileBase leaves out the
// instance, the day and the extension.
TEST(DataFileName, InstanceSuffixAndDayOfTheMonth) {
    testing::TestContext t;
    LoadFileNameTexts(*t);
    t->run.DataDirectory = "/data/";
    EXPECT_EQ(DataFileName(*t, txt::kSettingsFileName), "/data/Q5Set.st8");
    EXPECT_EQ(DataFileName(*t, txt::kLogFileName), "/data/Q5Log.lg8");
    t->run.InstanceNumber = 2;
    EXPECT_EQ(DataFileName(*t, txt::kSettingsFileName), "/data/Q5Set2.st8");
    t->settings.Options[TSettings::kOptDailyLog] = 1;
    t.clock.now.day = 5;
    EXPECT_EQ(DataFileName(*t, txt::kLogFileName), "/data/Q5Log205.lg8");
    t->run.InstanceNumber = 1;
    EXPECT_EQ(DataFileName(*t, txt::kLogFileName), "/data/Q5Log05.lg8");
    EXPECT_EQ(DataFileBase(*t, txt::kLogFileName), "/data/Q5Log");
}

// The program directory ends in a slash. The application data folder does not exist until a test's
// call makes it.
class DataDirectoryRule : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadFileNameTexts(*t);
        std::filesystem::create_directories(dir / "prog");
        t->run.ProgramDirectory = dir.path() / "prog/";
        platform.applicationData = dir / "appdata";
    }
    // Always writes the name used by instance 1.
    void WriteSettings(const std::filesystem::path& where, const TSettings& s) {
        ASSERT_TRUE(WriteSettingsFile(where / "Q5Set.st8", s));
    }

    testing::TempDir dir;
    testing::TestContext t;
    testing::FakePlatform platform;
};

// German for a German locale, English for any other and for none.
TEST(SettingsFile, TheLanguageOfANewFileFollowsTheLocale) {
    // German only when the language part is "de", in any case, alone or followed by _, -, . or @.
    // "d", "dex" and "nl_DE", whose country is DE, count as English.
    const std::pair<const char*, int> cases[] = {
        {"de_DE.UTF-8", 0}, {"de_AT", 0},       {"de-CH", 0}, {"de", 0},
        {"DE_de", 0},       {"de@euro", 0},     {"en_US", 1}, {"en_GB.UTF-8", 1},
        {"C", 1},           {"POSIX", 1},       {"", 1},      {"d", 1},
        {"dex", 1},         {"fr_FR.UTF-8", 1}, {"nl_DE", 1}};
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(LanguageOfLocale(locale), language) << locale;
}

// A new file has the keys that view and edit on and the link-test menu, and leaves the keys
// that send on the line off; options 10 to 12 keep their defaults.
TEST(SettingsFile, ANewFileHasTheViewAndEditKeysOnAndTheSendKeysOff) {
    const TSettings s;
    // Options are numbered from 1 here, so option n sits at Options[n - 1].
    for (int option = 1; option <= 16; ++option) {
        const bool on = option <= 5 || option == 7 || option == 9 || (option >= 11 && option <= 13);
        EXPECT_EQ(s.Options[option - 1], on ? 1 : 0) << "option " << option;
    }
}

// Without a stored file the program starts with the defaults of a new file in the language of
// the locale; a stored file keeps its values whatever the locale, wherever it lies.
TEST_F(DataDirectoryRule, ANewFileSpeaksTheLocalesLanguageAStoredOneKeepsItsOwn) {
    std::filesystem::create_directories(dir / "mine");
    struct Case {
        const char* where;  // "mine": the stored directory; "prog": the program directory
        bool stored;
        const char* locale;
        int language;
    };
    const Case cases[] = {{"mine", false, "de_DE.UTF-8", 0}, {"mine", false, "en_US.UTF-8", 1},
                          {"prog", false, "de_AT", 0},       {"prog", false, "C", 1},
                          {"mine", true, "de_DE.UTF-8", 1},  {"prog", true, "en_US", 0}};
    // "prog" cases store no directory, so the settings are looked for in the program directory.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + (c.stored ? " stored " : " new ") + c.locale);
        // Both files are removed each round, so an earlier case's file is never found.
        std::filesystem::remove(dir / "mine/Q5Set.st8");
        std::filesystem::remove(dir / "prog/Q5Set.st8");
        platform.storedDataDirectory =
            c.where == std::string("mine") ? (dir / "mine").string() : "";
        platform.locale = c.locale;
        TSettings stored;
        stored.Language = c.language;
        stored.Options[0] = 0;  // F8 off, as a user may have chosen
        if (c.stored) WriteSettings(dir / c.where, stored);
        // A new context each round, so no settings carry over between cases.
        testing::TestContext fresh;
        LoadFileNameTexts(*fresh);
        fresh->run.ProgramDirectory = t->run.ProgramDirectory;
        LoadSettingsAndDataDir(*fresh, platform);
        EXPECT_EQ(fresh->settings.Language, c.language);
        // Only a stored file carries the F8 key off; a new file has it on.
        EXPECT_EQ(fresh->settings.Options[0], c.stored ? 0 : 1);
    }
}

TEST_F(DataDirectoryRule, AStoredDirectoryThatExistsIsUsed) {
    std::filesystem::create_directories(dir / "mine");
    TSettings s;
    s.DisplayFormat = 5;
    WriteSettings(dir / "mine", s);
    platform.storedDataDirectory = (dir / "mine").string();
    LoadSettingsAndDataDir(*t, platform);
    // The stored directory is used with a trailing slash added.
    EXPECT_EQ(t->run.DataDirectory, dir.path() / "mine/");
    EXPECT_EQ(t->settings.DisplayFormat, 5);
}

// A stored directory that no longer exists leads to a folder below applicationData. The log and
// send file paths point there, and the 7-byte old log is copied from the program directory.
TEST_F(DataDirectoryRule, AVanishedDirectoryLeadsToTheUsersDataFolderAndCopiesTheOldFiles) {
    platform.storedDataDirectory = (dir / "gone").string();
    dir.Write("prog/Q5Log.lg8", "old log");
    LoadSettingsAndDataDir(*t, platform);
    const auto own = dir.path() / "appdata/Tavrel/DemoQ5/";
    EXPECT_EQ(t->run.DataDirectory, own);
    EXPECT_EQ(t->run.LogFilePath, own / "Q5Log.lg8");
    EXPECT_EQ(t->run.AuxFilePath, own / "Q5Par.pa8");
    EXPECT_EQ(t->settings.AuxFileName.str(), (own / "Q5Par.pa8").string());
    EXPECT_EQ(testing::ReadFileBytes(own / "Q5Log.lg8").size(), 7u);

    // A second first run never overwrites what the data folder holds already.
    dir.Write("appdata/Tavrel/DemoQ5/Q5Log.lg8", "newer log!");
    LoadSettingsAndDataDir(*t, platform);
    // The 10-byte file already in the data folder is left as it was.
    EXPECT_EQ(testing::ReadFileBytes(own / "Q5Log.lg8").size(), 10u);
}

TEST_F(DataDirectoryRule, AHintInTheProgramDirectoryIsFollowedUnlessItLiesInProgramFolders) {
    std::filesystem::create_directories(dir / "hinted");
    TSettings s;
    s.DataDirHint.assign((dir / "hinted/").string());
    WriteSettings(dir / "prog", s);
    LoadSettingsAndDataDir(*t, platform);
    EXPECT_EQ(t->run.DataDirectory, dir.path() / "hinted/");

    // Once the temporary root counts as a program folder, the hinted folder lies inside it and is
    // passed over.
    platform.programFolders = {dir.path().string()};
    LoadSettingsAndDataDir(*t, platform);
    EXPECT_EQ(t->run.DataDirectory, dir.path() / "appdata/Tavrel/DemoQ5/");
}

TEST_F(DataDirectoryRule, ADataFolderThatCannotBeCreatedFallsBackToTheProgramDirectory) {
    // A plain file named appdata blocks making the folder, so the program directory is used.
    dir.Write("appdata", "a file where the folder should be");
    LoadSettingsAndDataDir(*t, platform);
    EXPECT_EQ(t->run.DataDirectory, t->run.ProgramDirectory);
}

TEST_F(DataDirectoryRule, SavingWritesTheRecordAndTheStoredDirectory) {
    t->run.DataDirectory = dir.path() / "prog/";
    t->run.AuxFilePath = "/x/Q5Par.pa8";
    t->settings.DataDirHint.assign("/somewhere/");
    // Saving stores the data directory with the platform and writes the record there, with
    // DataDirHint cleared and AuxFileName taken from run.AuxFilePath.
    ASSERT_TRUE(SaveSettings(*t, platform));
    EXPECT_EQ(platform.storedDataDirectory, (dir.path() / "prog/").string());
    TSettings back;
    ASSERT_TRUE(ReadSettingsFile(dir / "prog/Q5Set.st8", back));
    EXPECT_TRUE(back.DataDirHint.empty());
    EXPECT_EQ(back.AuxFileName.str(), "/x/Q5Par.pa8");
}

TEST_F(DataDirectoryRule, ALongNameIsSavedCutAtAWholeCharacter) {
    t->run.DataDirectory = dir.path() / "prog/";
    // 253 bytes, then a three-byte character that would end at byte 256 of a 255-byte field.
    const std::string folder = "/" + std::string(251, 'd') + "/";
    t->run.AuxFilePath = folder + "\xE2\x82\xAC.pa8";
    ASSERT_TRUE(SaveSettings(*t, platform));
    TSettings back;
    ASSERT_TRUE(ReadSettingsFile(dir / "prog/Q5Set.st8", back));
    // Cutting drops the whole character and the ".pa8" after it, so the stored name ends at the
    // folder and stays valid UTF-8.
    EXPECT_EQ(back.AuxFileName.str(), folder);
    EXPECT_TRUE(IsUtf8(back.AuxFileName.view()));
    EXPECT_EQ(StoredFileName(back.AuxFileName), folder);
}

TEST(StoredFileNames, UnicodeNamesAreKeptWholeOrCutBeforeACharacter) {
    struct Case {
        std::string name;
        std::string stored;
    };
    // Full names of n bytes, as the settings keep them.
    const auto full = [](std::size_t n, char c) { return "/" + std::string(n - 1, c); };
    // full(n, c) makes an n-byte name beginning with "/".
    const std::string a254 = full(254, 'a');
    // 254 + 2 bytes exceeds the 255-byte field, so the character goes; 253 + 2 fits exactly; 252 +
    // 4 loses the four-byte character; plain ASCII is cut at byte 255.
    const Case cases[] = {
        {"/data/Q\xC3\xBC"
         "e.pa8",
         "/data/Q\xC3\xBC"
         "e.pa8"},                  // kept as UTF-8
        {a254 + "\xC3\xA9", a254},  // 256 bytes: the character goes
        {full(253, 'a') + "\xC3\xA9", full(253, 'a') + "\xC3\xA9"},
        {full(252, 'a') + "\xF0\x9F\x98\x80", full(252, 'a')},
        {full(300, 'b'), full(255, 'b')},
    };
    for (const Case& c : cases) {
        PString<256> field;
        StoreFileName(field, c.name);
        EXPECT_EQ(field.str(), c.stored) << c.name.size();
        EXPECT_EQ(StoredFileName(field), c.stored);
    }
    // A name from a settings file with CP1252 names reads as the same characters.
    PString<256> legacy;
    // The lone byte 0xFC is not valid UTF-8, so it is read as CP1252 and returned as its two-byte
    // UTF-8 form.
    legacy.assign("/daten/M\xFCll.pa8");
    EXPECT_EQ(StoredFileName(legacy), "/daten/M\xC3\xBCll.pa8");
}

// A folder matches only as a prefix, ignoring case. "/home/u/usr/" has "usr" only inside it, and
// "/us" is shorter than "/usr/".
TEST(ProgramFolders, ComparedWithoutRegardToCase) {
    const std::vector<std::string> folders{"/usr/", "/opt/"};
    EXPECT_TRUE(InsideProgramFolders("/usr/share/x/", folders));
    EXPECT_TRUE(InsideProgramFolders("/OPT/vadrix/", folders));
    EXPECT_FALSE(InsideProgramFolders("/home/u/usr/", folders));
    EXPECT_FALSE(InsideProgramFolders("/us", folders));
}

}  // namespace
}  // namespace vadrix
