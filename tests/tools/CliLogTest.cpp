// vadrix-cli on logs made by the tests: info, dump in several formats, copy, filters, and
// the errors with their exit codes. The log the tool reads is never changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "LogFixtures.h"
#include "app/Engine.h"
#include "app/GeneralChange.h"
#include "filters/Filter.h"
#include "output/Output.h"

namespace vadrix::testing {
namespace {

// getline splits on newlines, so a final newline adds no empty line and empty text gives no lines;
// lines.back() is then the last written line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class CliLogTest : public ::testing::Test {
  protected:
    // Each test gets its own TempDir holding the tool, its texts and mixed.lg8; without language
    // files the test is skipped before anything is placed.
    void SetUp() override {
        if (!HaveLanguageFiles()) GTEST_SKIP() << "no language files";
        PlaceCliWithTexts(dir);
        MakeMixedLog(dir / "mixed.lg8");
    }
    // The tool runs in dir, so relative file names in args are the files the tests then read as
    // dir / name.
    CliRun Run(const std::string& args) { return RunCli(dir, args, false); }

    TempDir dir;
};

TEST_F(CliLogTest, InfoShowsDirectoryTimesAndTheRecordedSetUp) {
    const CliRun r = Run("info mixed.lg8");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // Only these first seven lines are compared exactly; the channel lines after them are looked
    // for anywhere. The first and last record lie on either side of midnight.
    const std::string expected =
        "file:            mixed.lg8\n"
        "header:          2000 bytes, length in use 34896\n"
        "blocks:          2 in the ring, oldest 0, current 0, 1 in use\n"
        "records:         15 (numbers 1 to 15)\n"
        "first:           10.12.2026 23:59:58.000\n"
        "last:            11.12.2026 00:00:05.000\n"
        "protocol:        variant 2, traffic kind 0, data sync 1, log size 1\n";
    EXPECT_EQ(r.output.substr(0, expected.size()), expected) << r.output;
    EXPECT_NE(r.output.find("channel 2:       port 2, baud 9600, 8-E-1, function 0"),
              std::string::npos)
        << r.output;
}

TEST_F(CliLogTest, TheLogReadIsNeverChangedEvenWhenUnfinished) {
    // The same records as mixed.lg8, left unfinished; every command below must succeed on it and
    // leave its bytes as they were.
    MakeMixedLog(dir / "open.lg8", false);  // as a running program leaves it
    const auto before = ReadFileBytes(dir / "open.lg8");
    for (const char* args : {"info open.lg8", "dump open.lg8 -f 6 -o out.txt", "dump open.lg8",
                             "copy open.lg8 copy.lg8"})
        EXPECT_EQ(Run(args).exitCode, 0) << args;
    EXPECT_EQ(ReadFileBytes(dir / "open.lg8"), before);
    const CliRun info = Run("info open.lg8");
    EXPECT_NE(info.output.find("(not finished)"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("records:         15"), std::string::npos) << info.output;
    // No private copy is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find("vadrix-cli-"), std::string::npos) << e.path();
}

TEST_F(CliLogTest, DumpWritesHeadingDateLineAndEndInEachFormat) {
    // Formats 2 to 8 are all the values --format accepts; 9 is rejected in the error cases below.
    for (int format = 2; format <= 8; ++format) {
        const CliRun r = Run("dump mixed.lg8 --lang usa -f " + std::to_string(format));
        ASSERT_EQ(r.exitCode, 0) << format << r.errors;
        const auto lines = Lines(r.output);
        ASSERT_GE(lines.size(), 3u) << format;
        // Format 7 begins with a column heading; every other format begins with the file name, and
        // its heading carries the date and page 1.
        if (format == 7) {
            EXPECT_EQ(lines[0], "No;Source;;Date;Time;ms;Kind;Status;Data");
        } else {
            EXPECT_EQ(lines[0].rfind("mixed.lg8", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("Date 12/10/2026 Page   1"), std::string::npos) << lines[0];
        }
        // The records run from just before midnight to just after it, so exactly one line with the
        // new day's date must appear.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "12/11/2026"), 1) << format;
        EXPECT_EQ(lines.back(), "*** End of output ***");
    }
}

TEST_F(CliLogTest, DumpToAFileEqualsDumpToStandardOutput) {
    for (const std::string args : {"-f 5 --time --lang usa", "-f 8 --json --lang ger"}) {
        const CliRun out = Run("dump mixed.lg8 " + args);
        ASSERT_EQ(out.exitCode, 0) << args << out.errors;
        ASSERT_EQ(Run("dump mixed.lg8 " + args + " -o dump.txt").exitCode, 0) << args;
        EXPECT_EQ(ReadText(dir / "dump.txt"), out.output) << args;
    }
    const CliRun out = Run("dump mixed.lg8 -f 5 --time --lang usa");
    EXPECT_NE(out.output.find("hex/BCD, with time"), std::string::npos) << out.output;
    // JSON Lines: one object for each of the 15 records, nothing else.
    const auto lines = Lines(Run("dump mixed.lg8 --json").output);
    ASSERT_EQ(lines.size(), 15u);
    // rfind at position 0 can only match at the start, so this is a starts-with check.
    for (const std::string& l : lines) EXPECT_EQ(l.rfind("{\"seq\":", 0), 0u) << l;
}

TEST_F(CliLogTest, ACopyDumpsLikeItsOriginal) {
    const CliRun c = Run("copy mixed.lg8 copied");
    ASSERT_EQ(c.exitCode, 0) << c.errors;
    // copy adds the .lg8 extension to a NEW name given without one and prints the name it wrote.
    EXPECT_EQ(c.output, "copied.lg8\n");
    EXPECT_EQ(LogStatuses(dir / "copied.lg8"), LogStatuses(dir / "mixed.lg8"));
    for (const char* f : {"3", "6", "7"}) {
        auto a = Lines(Run(std::string("dump mixed.lg8 -f ") + f).output);
        auto b = Lines(Run(std::string("dump copied.lg8 -f ") + f).output);
        // Equal line counts are required first, so a missing or extra record fails here rather
        // than in the element comparison.
        ASSERT_EQ(a.size(), b.size()) << f;
        ASSERT_FALSE(a.empty());
        // The heading names the file; everything else is the same.
        EXPECT_EQ(std::vector(a.begin() + 1, a.end()), std::vector(b.begin() + 1, b.end())) << f;
    }
}

TEST_F(CliLogTest, AFilterFileSelectsTheRecordsOfDumpAndCopy) {
    TFilterRecord f;
    f.SourceMask = 1;  // E1 only; the event passes as events do
    PrepareFilter(f);
    ASSERT_TRUE(SaveFilterFile(dir / "e1.flt", f));
    ASSERT_EQ(Run("copy mixed.lg8 e1.lg8 --filter e1.flt").exitCode, 0);
    // Seven records stay: the one event, status 48, and six E1 telegrams with status 40; the rest
    // of the 15 are dropped.
    EXPECT_EQ(LogStatuses(dir / "e1.lg8"), (std::vector<int>{48, 40, 40, 40, 40, 40, 40}));
    const CliRun r = Run("dump mixed.lg8 --filter e1.flt --lang usa");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("Log display, filtered"), std::string::npos) << r.output;
}

TEST_F(CliLogTest, ErrorsGiveAMessageAndAnExitCode) {
    dir.Write("text.lg8", "this is no log\n");
    dir.Write("empty.lg8", "");
    // A file with content, but not one the filter reader accepts.
    dir.Write("bad.flt", std::string(211, '\0'));
    struct Case {
        std::string args;
        int exitCode;
        std::string message;
    };
    // Exit code 2 is for the form of the command line: unknown command or option, a missing value,
    // the wrong count of files, --format out of range, clashing options. Exit code 1 is for files
    // and values the tool cannot use, --lang included.
    const Case cases[] = {
        {"dump missing.lg8", 1, "missing.lg8: no such file"},
        {"info text.lg8", 1, "text.lg8: not a log file"},
        {"dump empty.lg8", 1, "empty.lg8: not a log file"},
        {"copy . new.lg8", 1, ".: not a log file"},
        {"dump mixed.lg8 -f 9", 2, "--format takes a number from 2 to 8"},
        {"dump mixed.lg8 --colour", 2, "unknown option '--colour'"},
        {"dump mixed.lg8 -o", 2, "option '-o' needs a value"},
        {"dump", 2, "dump takes one LOG"},
        {"copy mixed.lg8", 2, "copy takes LOG and NEW"},
        {"dump mixed.lg8 --lang fra", 1, "--lang takes ger or usa"},
        {"dump mixed.lg8 --filter bad.flt", 1, "bad.flt: not a filter file"},
        {"dump mixed.lg8 --descriptions none.txt", 1, "none.txt: cannot read"},
        {"dump mixed.lg8 -o no/such/dir/out.txt", 1, "out.txt: cannot be created"},
        {"dump mixed.lg8 --pdf no/such/dir/out.pdf", 1, "out.pdf: cannot be created"},
        {"dump mixed.lg8 --pdf a.pdf --json", 2, "--pdf goes with neither --output nor --json"},
        {"dump mixed.lg8 --lang usa --pdf mixed.lg8", 1, "cannot be the target"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
    };
    for (const Case& c : cases) {
        const CliRun r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.errors;
        // The message is looked for anywhere in standard error, so text around it, such as a path
        // before a file name, does not matter.
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.args << "\n" << r.errors;
    }
}

// The scale is changed while the log is written: the program's output and the dump of the
// file both read the records from then on with the new scale.
TEST_F(CliLogTest, DumpReadsALogWithTheParametersOfItsLastGeneralChange) {
    const auto file = dir / "scaled.lg8";
    const auto paper = dir / "paper.txt";
    {
        // FixtureRecorder writes records into scaled.lg8 with its own context; the block ends with
        // Finish after the program's own text output is written.
        FixtureRecorder r(file);
        Context& ctx = *r.tc;
        ctx.settings.Language = 1;
        ASSERT_TRUE(ctx.texts.LoadFile((dir / "Q5Text.usa").string()).ok());
        TGeneralParams edited = ctx.general;
        edited.Scale8 = 100;  // 250 before
        {
            // The change goes through ApplyGeneralParams as in the program, with an engine that
            // exists only for that call; the record below is received after it.
            Engine engine(ctx);
            ApplyGeneralParams(ctx, engine, edited, {}, {});
        }
        r.Receive(ctx.emse1, Variable(LongPayload(1, 1, 1, 600, 50, false, 3)));
        OutputOptions o;
        // The text output takes its settings from the log, in afMW without the time line, which
        // must match -f 4 without --time below.
        o.interpret = SettingsFromLog(ctx);
        o.interpret.format = DisplayFormat::afMW;
        o.interpret.timeLine = false;
        ASSERT_EQ(WriteLog(ctx, paper, OutputKind::kTextFile, o), OutputResult::kDone);
        r.Finish();
    }
    const CliRun r = Run("dump scaled.lg8 --lang usa -f 4");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.output.find("50=50"), std::string::npos) << r.output;
    // Equality with paper.txt shows the tool read the record with the scale of the last change,
    // not the 250 the context began with.
    EXPECT_EQ(r.output, ReadText(paper));
}

// The printer's pages, headless: a PDF whose text is the heading and the lines of the dump.
TEST_F(CliLogTest, DumpIntoAPdfGivesThePrintedPages) {
    const CliRun r = Run("dump mixed.lg8 --lang usa -f 3 --pdf report.pdf");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const std::string pdf = ReadFileText(dir / "report.pdf");
    // The PDF signature is checked before the skip, so a missing pdftotext still leaves a check
    // that a PDF was written.
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    if (std::system("command -v pdftotext > /dev/null") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string text = (dir / "report.txt").string();
    // Paths are wrapped in single quotes for the shell; -layout keeps the physical layout of the
    // page in the extracted text.
    ASSERT_EQ(
        std::system(
            ("pdftotext -layout '" + (dir / "report.pdf").string() + "' '" + text + "'").c_str()),
        0);
    const std::string pages = ReadFileText(text);
    // The first word of each line of the same dump as text must appear in the PDF text; lines
    // holding Page are skipped. For '  abc', word is 2 and find(' ', 2) is npos, so substr takes
    // the rest, abc.
    for (const std::string& line : Lines(Run("dump mixed.lg8 --lang usa -f 3").output)) {
        const auto word = line.find_first_not_of(' ');
        if (word == std::string::npos || line.find("Page") != std::string::npos) continue;
        const std::string first = line.substr(word, line.find(' ', word) - word);
        EXPECT_NE(pages.find(first), std::string::npos) << first;
    }
    EXPECT_NE(pages.find("mixed.lg8"), std::string::npos) << pages;
}

TEST_F(CliLogTest, TheLogReadIsNeverTheTarget) {
    // Four ways to name the log as output: the same name for dump and copy, ./mixed which copy
    // completes to mixed.lg8, and MIXED.lg8. Only MIXED.lg8 may succeed, and the log's bytes must
    // be unchanged after all four.
    const auto before = ReadFileBytes(dir / "mixed.lg8");
    for (const char* args :
         {"dump mixed.lg8 --lang usa -o mixed.lg8", "copy mixed.lg8 mixed.lg8 --lang usa",
          "copy mixed.lg8 ./mixed --lang usa", "dump mixed.lg8 -o MIXED.lg8"}) {
        const CliRun r = Run(args);
        if (std::string(args).find("MIXED") != std::string::npos) {
            // Another name on a file system that tells case apart: allowed, a new file.
            EXPECT_EQ(r.exitCode, 0) << args;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << args;
        EXPECT_NE(r.errors.find("cannot be the target"), std::string::npos) << r.errors;
    }
    EXPECT_EQ(ReadFileBytes(dir / "mixed.lg8"), before);
}

TEST_F(CliLogTest, HelpDescribesEveryCommand) {
    // Each of the five commands must appear in the general help and have its own help beginning
    // with its usage line; no arguments at all is a usage error, exit code 2.
    const CliRun all = Run("--help");
    EXPECT_EQ(all.exitCode, 0);
    for (const char* command : {"dump", "copy", "info", "import", "status"}) {
        EXPECT_NE(all.output.find(command), std::string::npos) << command;
        const CliRun r = Run(std::string(command) + " --help");
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_EQ(r.output.rfind(std::string("usage: vadrix-cli ") + command, 0), 0u) << r.output;
    }
    EXPECT_EQ(Run("").exitCode, 2);
}

}  // namespace
}  // namespace vadrix::testing

namespace vadrix::testing {
namespace {

// The whole text of dump for the mixed log, and its JSON lines, against files kept beside
// the tests. With
// VADRIX_UPDATE_GOLDEN set the files are written instead, to be read and committed.
TEST_F(CliLogTest, DumpMatchesItsGoldenText) {
    // VADRIX_SOURCE_DIR comes from the build, so the golden files are read from the source tree,
    // not the build directory.
    const std::filesystem::path golden =
        std::filesystem::path(VADRIX_SOURCE_DIR) / "tests/tools/golden";
    for (const char* args : {"-f 3 --lang usa", "-f 6 --lang usa --time", "-f 7 --lang ger",
                             "-f 3 --lang ger --json"}) {
        const CliRun r = Run(std::string("dump mixed.lg8 ") + args);
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        // The name is built from the options: '-f 3 --lang usa' gives 'mixed-f_3_--lang_usa.txt'.
        std::string name = std::string("mixed") + args + ".txt";
        std::replace(name.begin(), name.end(), ' ', '_');
        // When updating, each output is written and its comparison skipped, so that run passes
        // whatever the output; binary mode keeps the bytes as printed.
        if (std::getenv("VADRIX_UPDATE_GOLDEN") != nullptr) {
            std::filesystem::create_directories(golden);
            std::ofstream(golden / name, std::ios::binary) << r.output;
            continue;
        }
        EXPECT_EQ(r.output, ReadText(golden / name)) << name;
    }
}

// 0xFF written over the middle of a log made by the program: dump and copy leave out every
// record that fails its checks (the record whose tail lies under the damage too, which was
// shown with the damage as its frame), a line marks the gap with the number of records lost,
// and both end with exit status 1 as for a log cut short.
TEST_F(CliLogTest, ADamagedLogLosesNoRecordWithoutAWord) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(dir / "mixed.lg8");
    // Starts at the first record of the first block; each record holds its length as a
    // little-endian 16-bit value at offset 2, so five steps land on the sixth record.
    std::size_t pos = kLogBlocksStart + kBlockRecordsStart;
    for (int i = 0; i < 5; ++i) pos += ReadLe<std::uint16_t>(bytes, pos + 2);  // the 6th record
    // 100 bytes of 0xFF from offset 20 into the sixth record; records 1 to 5 stay intact.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(pos) + 20, 100, 0xFF);
    dir.Write("damaged.lg8", std::string(bytes.begin(), bytes.end()));

    // With --json the records go to standard output, which the warning names; the exit status is 1
    // though records were printed.
    const CliRun json = Run("dump damaged.lg8 --json");
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.errors.find("standard output: holds only what could be read of the log"),
              std::string::npos)
        << json.errors;
    std::vector<int> seqs;
    int lost = 0;
    // Each line is one JSON object: a record with seq, or a single gap marker whose unreadable
    // value counts the records lost.
    for (const std::string& l : Lines(json.output)) {
        const auto j = nlohmann::json::parse(l);
        if (j.contains("unreadable")) {
            EXPECT_EQ(lost, 0) << "one gap";
            lost = j["unreadable"].get<int>();
            EXPECT_EQ(seqs, (std::vector<int>{1, 2, 3, 4, 5})) << "before the gap";
        } else {
            seqs.push_back(j["seq"].get<int>());
        }
    }
    ASSERT_GE(lost, 3);
    // Every record is either shown or counted as lost. With lost 3, for example, the sixth shown
    // record must be seq 9, the first after the gap.
    EXPECT_EQ(static_cast<int>(seqs.size()) + lost, 15);
    EXPECT_EQ(seqs.at(5), 5 + lost + 1) << "the records behind the damage are all shown";
    EXPECT_EQ(seqs.back(), 15);

    const CliRun text = Run("dump damaged.lg8 --lang usa -o damaged.txt");
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.errors.find("damaged.txt: holds only what could be read"), std::string::npos);
    const auto lines = Lines(ReadText(dir / "damaged.txt"));
    ASSERT_FALSE(lines.empty()) << "the file holds what could be read";
    // The text dump names the same count in exactly one gap line and still ends with the end line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "*** Records that could not be read: " + std::to_string(lost) + " ***"),
              1);
    EXPECT_EQ(lines.back(), "*** End of output ***");

    const CliRun copy = Run("copy damaged.lg8 copied");
    EXPECT_EQ(copy.exitCode, 1);
    // The copy holds exactly the records the JSON dump showed, and it too ends with status 1.
    EXPECT_EQ(LogRecords(dir / "copied.lg8").size(), seqs.size());
}

}  // namespace
}  // namespace vadrix::testing
