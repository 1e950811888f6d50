// The program as a user starts it, as a process: the answers it gives without a window, the
// close on a stop signal, and the demo's simulators, which end with the window however the
// window ends.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <string>

#include "common/Settings.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

namespace vadrix::testing {
namespace {

constexpr int kStartMs = 60000;  // a sanitized build starts slowly on a busy machine
constexpr int kEndMs = 30000;

// Every folder of the program's own in dir, no display, and no leak report at the end: the
// program's memory is checked by the tests that drive its windows in this process.
QProcessEnvironment Environment(const TempDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((dir / "data").string()));
    const std::filesystem::path runtime = dir / "run";  // the instance slots
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    return env;
}

// Bounded wait for a condition that another process makes true.
template <typename Condition>
bool WaitFor(Condition done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QThread::msleep(50);
    }
    return true;
}

// The simulator the demo started under parent; 0 while there is none.
long SimulatorOf(long parent) {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (!number) continue;
        const auto p = ReadProcessState(pid);
        if (p && p->parent == parent && p->name == "vadrix-sim" && !ProcessEnded(pid)) return pid;
    }
    return 0;
}

struct Outcome {
    int code;
    QString out;
    QString err;
};

Outcome RunToEnd(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(VADRIX_APP, args);
    if (!p.waitForFinished(kEndMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, "did not end"};
    }
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return {code, p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(ProgramProcessTest, WithoutADisplayItSaysSoInOneLineAndExits2) {
    TempDir dir;
    for (const QStringList& args : {QStringList{}, QStringList{"--demo"}}) {
        const Outcome o = RunToEnd(args, Environment(dir));
        EXPECT_EQ(o.code, 2) << o.err.toStdString();
        EXPECT_TRUE(o.out.isEmpty());
        EXPECT_EQ(o.err.count('\n'), 1) << o.err.toStdString();
        for (const char* word : {"no display", "vadrix-cli run", "xvfb-run"})
            EXPECT_TRUE(o.err.contains(word)) << word << ": " << o.err.toStdString();
    }
    // Nothing was started or made: no demo folder, no settings.
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
    EXPECT_FALSE(std::filesystem::exists(dir / "config"));
}

TEST(ProgramProcessTest, HelpAndVersionAnswerWithoutAWindow) {
    TempDir dir;
    const struct {
        QStringList args;
        const char* begins;
        const char* holds;
    } cases[] = {
        {{"--help"}, "usage: vadrix", "--demo [direct | monitor]"},
        {{"plant.st8", "--help"}, "usage: vadrix", "SIGTERM"},
        {{"--version"}, "vadrix " VADRIX_VERSION " (", ")\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome o = RunToEnd(c.args, Environment(dir));
        EXPECT_EQ(o.code, 0) << o.err.toStdString();
        EXPECT_TRUE(o.out.startsWith(c.begins)) << o.out.toStdString();
        EXPECT_TRUE(o.out.contains(c.holds)) << o.out.toStdString();
        EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

// The window on the offscreen platform, started and waited for until it is up.
class Window {
  public:
    Window(const TempDir& dir, const QStringList& args) {
        QProcessEnvironment env = Environment(dir);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(VADRIX_APP, args);
    }
    ~Window() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kEndMs);
        }
    }
    long Pid() const { return static_cast<long>(process_.processId()); }
    bool Signal(int sig) const { return ::kill(static_cast<pid_t>(Pid()), sig) == 0; }
    // The exit code; -1 for an end by a signal or none in time.
    int WaitForEnd() {
        if (!process_.waitForFinished(kEndMs)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

  private:
    QProcess process_;
};

// Up: the live log exists in the program's data folder, made after the stop signals are
// caught and before the window shows.
bool LiveLogMade(const std::filesystem::path& dataFolder) {
    return std::filesystem::exists(dataFolder / "Q5Log.lg8");
}

TEST(ProgramProcessTest, EachStopSignalClosesTheWindowAsExitDoes) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        const std::filesystem::path data = dir / "data/Tavrel/DemoQ5";
        Window window(dir, {});
        ASSERT_TRUE(WaitFor([&] { return LiveLogMade(data); }, kStartMs));
        // The settings are written only by the close, the configuration file names the
        // data folder.
        EXPECT_FALSE(std::filesystem::exists(data / "Q5Setup.cfg"));
        ASSERT_TRUE(window.Signal(sig));
        EXPECT_EQ(window.WaitForEnd(), 0);
        EXPECT_TRUE(std::filesystem::exists(data / "Q5Setup.cfg"));
        EXPECT_TRUE(std::filesystem::exists(dir / "config/Tavrel/DemoQ5.conf"));
    }
}

// The demo's simulator ends with the window: by the window's close on SIGTERM, and by
// itself when the window is killed and cannot close.
TEST(ProgramProcessTest, TheDemosSimulatorEndsWithTheWindowHoweverItEnds) {
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        Window window(dir, {"--demo"});
        long sim = 0;
        ASSERT_TRUE(WaitFor([&] { return (sim = SimulatorOf(window.Pid())) != 0; }, kStartMs));
        ASSERT_TRUE(WaitFor(
            [&] { return LiveLogMade(dir / "data/vadrix-demo/data/Tavrel/DemoQ5"); }, kStartMs));
        ASSERT_TRUE(window.Signal(sig));
        const int code = window.WaitForEnd();
        if (sig == SIGTERM) {
            EXPECT_EQ(code, 0);
        }
        EXPECT_TRUE(WaitFor([&] { return ProcessEnded(sim); }, 10000)) << "simulator " << sim;
        EXPECT_FALSE(std::filesystem::is_symlink(dir / "data/vadrix-demo/line1"));
        KillLeftover(sim, "vadrix-sim");
    }
}

// The monitor demo keeps its settings and log apart from the direct demo's and opens in the
// online display, also when it was left in the log display the time before.
TEST(ProgramProcessTest, TheMonitorDemoStartsInTheOnlineDisplayWithALogOfItsOwn) {
    TempDir dir;
    const std::filesystem::path data = dir / "data/vadrix-demo/monitor/data/Tavrel/DemoQ5";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 2) {  // left in the log display
            TSettings s;
            ASSERT_TRUE(ReadSettingsFile(data / "Q5Setup.cfg", s));
            s.OnlineDisplay = 0;
            ASSERT_TRUE(WriteSettingsFile(data / "Q5Setup.cfg", s));
            std::filesystem::remove(data / "Q5Log.lg8");  // so that its making shows the start
        }
        Window window(dir, {"--demo", "monitor"});
        ASSERT_TRUE(WaitFor([&] { return LiveLogMade(data); }, kStartMs));
        ASSERT_TRUE(window.Signal(SIGTERM));
        EXPECT_EQ(window.WaitForEnd(), 0);
        TSettings s;
        ASSERT_TRUE(ReadSettingsFile(data / "Q5Setup.cfg", s));
        EXPECT_EQ(s.OnlineDisplay, 1);
        EXPECT_FALSE(std::filesystem::exists(dir / "data/vadrix-demo/data"));
    }
}

}  // namespace
}  // namespace vadrix::testing
