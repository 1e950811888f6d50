// What the program answers before its window: the display it needs, as the environment and
// the toolkit's own -platform option choose it, and --help and --version before all else.

#include "gui/app/EarlyAnswer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vadrix::testing {
namespace {

TEST(EarlyAnswerTest, TheDisplayTheToolkitWillNeed) {
    using Env = std::map<std::string, std::string>;
    const struct {
        std::vector<std::string> args;
        Env env;
        int code;  // -1: the window starts
    } cases[] = {
        {{}, {}, kExitNoDisplay},
        {{"online"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, kExitNoDisplay},
        {{}, {{"DISPLAY", ":0"}}, -1},
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, -1},
        {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, -1},
        {{}, {{"QT_QPA_PLATFORM", ""}}, kExitNoDisplay},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, kExitNoDisplay},
        {{"-display", ":1"}, {{"QT_QPA_PLATFORM", "xcb"}}, -1},
        {{"-platform", "offscreen"}, {}, -1},
        {{"--platform", "vnc"}, {}, -1},
        {{"-platform"}, {}, kExitNoDisplay},
        {{"--demo", "--help"}, {}, 0},
        {{"--version"}, {}, 0},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        for (const auto& [k, v] : c.env) trace += k + "=" + v + " ";
        SCOPED_TRACE(trace);
        const auto answer = AnswerBeforeStart(c.args, [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(answer ? answer->exitCode : -1, c.code);
        if (answer) {
            EXPECT_EQ(answer->toStderr, c.code != 0);
        }
    }
}

}  // namespace
}  // namespace vadrix::testing
