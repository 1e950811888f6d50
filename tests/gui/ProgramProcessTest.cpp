// The program as a user starts it, as a process: the answers it gives without a window.

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace vadrix::testing {
namespace {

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

}  // namespace
}  // namespace vadrix::testing
