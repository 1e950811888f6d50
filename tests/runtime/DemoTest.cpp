// The demo line: both modes start their simulator and a set-up on which the headless program
// goes online and shows decoded traffic; stopping leaves no simulator behind.

#include "runtime/Demo.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <vector>

#include "support/QtApp.h"
#include "support/TempDir.h"

namespace vadrix::testing {
namespace {

// An empty word means direct; the words are case-sensitive, so "Monitor" is rejected like any
// unknown word.
TEST(DemoTest, ModeWords) {
    EXPECT_EQ(ParseDemoMode(""), DemoMode::kDirect);
    EXPECT_EQ(ParseDemoMode("direct"), DemoMode::kDirect);
    EXPECT_EQ(ParseDemoMode("monitor"), DemoMode::kMonitor);
    EXPECT_EQ(ParseDemoMode("Monitor"), std::nullopt);
    EXPECT_EQ(ParseDemoMode("--help"), std::nullopt);
}

TEST(DemoTest, EachModeGoesOnlineWithLiveTrafficAndStopsItsSimulators) {
    // DemoLine and QProcess both need a Qt application to exist.
    EnsureQtApplication();
    // Both demos under one root: each has its own settings and its own live log.
    TempDir root;
    std::vector<std::filesystem::path> liveLogs;
    // Both modes run under one root, each in a folder of its own, so their settings and live logs
    // stay apart.
    for (const DemoMode mode : {DemoMode::kDirect, DemoMode::kMonitor}) {
        SCOPED_TRACE(mode == DemoMode::kDirect ? "direct" : "monitor");
        DemoLine demo;
        DemoLaunch launch;
        std::string error;
        // Start fills launch with the two start words, the description file and "online", and a
        // single port 1 mapped to the device path of its simulator.
        ASSERT_TRUE(demo.Start(mode, VADRIX_BIN_DIR, root.path(), launch, error)) << error;
        EXPECT_TRUE(demo.Running());
        ASSERT_EQ(launch.words.size(), 2u);
        EXPECT_TRUE(std::filesystem::exists(launch.words[0]));
        EXPECT_EQ(launch.words[1], "online");
        ASSERT_EQ(launch.ports.size(), 1u);
        EXPECT_EQ(launch.ports[0].first, 1);
        EXPECT_TRUE(std::filesystem::exists(launch.ports[0].second));

        // The headless program on the demo's set-up and folders shows records.
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing the XDG folders at the demo's ones makes the program read the demo's settings
        // and write its log there.
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(launch.configHome.string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString(launch.dataHome.string()));
        run.setProcessEnvironment(env);
        // The port argument links port 1 to the simulator's device; the program runs four seconds
        // and prints records as JSON.
        run.start(QString(VADRIX_BIN_DIR) + "/vadrix-cli",
                  {"run", QString::fromStdString(launch.words[0]), "--port",
                   QString("1=%1").arg(QString::fromStdString(launch.ports[0].second)),
                   "--duration", "4", "--json", "--lang", "usa"});
        ASSERT_TRUE(run.waitForFinished(30000));
        const QByteArray out = run.readAllStandardOutput();
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        // At least three output lines show that decoded traffic arrived during those four seconds.
        EXPECT_GE(out.count('\n'), 3) << out.toStdString();
        liveLogs.push_back(launch.dataHome / "Tavrel/DemoQ5/Q5Log.lg8");
        EXPECT_TRUE(std::filesystem::exists(liveLogs.back())) << liveLogs.back();

        // Stop must end the simulators, or the next mode's run would find them still holding its
        // ports.
        demo.Stop();
        EXPECT_FALSE(demo.Running());
    }
    ASSERT_EQ(liveLogs.size(), 2u);
    EXPECT_NE(liveLogs[0], liveLogs[1]);
    // The monitor demo's log lies under a folder named "monitor" directly below the root.
    EXPECT_EQ(liveLogs[1].lexically_relative(root.path()).begin()->string(), "monitor");
}

TEST(DemoTest, AMissingSimulatorIsNamedInTheError) {
    EnsureQtApplication();
    TempDir root;
    DemoLine demo;
    DemoLaunch launch;
    std::string error;
    // The root stands in as the binary folder, where no simulator program exists, so Start fails
    // and must name the simulator it looked for.
    EXPECT_FALSE(demo.Start(DemoMode::kDirect, root.path(), root.path(), launch, error));
    EXPECT_NE(error.find("vadrix-sim"), std::string::npos) << error;
    EXPECT_FALSE(demo.Running());
}

}  // namespace
}  // namespace vadrix::testing
