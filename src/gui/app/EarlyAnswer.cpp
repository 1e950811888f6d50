/*
 * Decides from the command line and the environment whether the program answers and exits before
 * the window starts. AnswerBeforeStart tries help, then version, then a missing display, and the
 * first match wins. So "--help" on a machine without a display still prints the help to standard
 * output with exit code 0. The display check runs only on non-Apple Unix builds. On any other
 * system, or when nothing matches, nullopt lets the caller go on and start the window.
 */
#include "gui/app/EarlyAnswer.h"

#include <algorithm>

#include "gui/dialogs/Version.h"

namespace vadrix {
namespace {

constexpr const char* kHelp =
    "usage: vadrix [FILE ...] [online | offline] [-t] [-t2]\n"
    "       vadrix --demo [direct | monitor] [WORDS ...]\n"
    "       vadrix --help | --version\n"
    "The window of Vadrix, monitor and simulator of a bit-serial telecontrol protocol on two\n"
    "serial channels. The words of its command line, in any order:\n"
    "  LOG.lg8        show this log file instead of the live log\n"
    "  FILE.st8       the send telegram file with the set-up to work with\n"
    "  FILE.txt       the object descriptions to load\n"
    "  online         start online (the ports open); offline: start offline; the words\n"
    "                 of the language in use, in any case\n"
    "  -t             test mode: envelope records are kept, transfer files can be sent\n"
    "  -t2            display timing output\n"
    "                 (switches may also begin with '/' and are matched in any case)\n"
    "  --demo [MODE]  the window on a simulated line, in a data folder of its own:\n"
    "                 stations polled in the direct variant (direct, the default) or\n"
    "                 the monitor device (monitor); the words after it are the command\n"
    "                 line as above\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "The toolkit's own options are taken too (-platform NAME, ...).\n"
    "SIGINT, SIGTERM and SIGHUP close the window as its Exit command does.\n"
    "Without a display, 'vadrix-cli run' records a line without a window, and\n"
    "'xvfb-run vadrix' starts the window on a virtual display.\n";

constexpr const char* kNoDisplay =
    "vadrix: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); use 'vadrix-cli run' "
    "for a recorder without a window, or start the window with 'xvfb-run vadrix'\n";

// Only whole, exact words match: "--HELP" or "/help" are not taken here, unlike the program's own
// switches.
bool Has(const std::vector<std::string>& args, const char* word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}

// A variable set to an empty string counts as not set, the same as one that getenv does not know.
bool IsSet(const EnvironmentLookup& env, const char* name) {
    const char* value = env(name);
    return value != nullptr && value[0] != '\0';
}

// The platform the toolkit will take: its -platform option (one or two dashes), else
// QT_QPA_PLATFORM; empty for its default.
std::string ChosenPlatform(const std::vector<std::string>& args, const EnvironmentLookup& env) {
    // The bound i + 1 < size keeps args[i + 1] in range, so a trailing "-platform" with no name is
    // ignored and the environment decides. The first option found wins.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-platform" || args[i] == "--platform") return args[i + 1];
    const char* platform = env("QT_QPA_PLATFORM");
    // An unset QT_QPA_PLATFORM gives the empty string, which the caller reads as the toolkit's
    // default platform.
    return platform ? platform : "";
}

// On X11 and Wayland systems the default platform needs one of the two displays; other
// systems, and a platform chosen by name, are left to the toolkit.
bool DisplayMissing(const std::vector<std::string>& args, const EnvironmentLookup& env) {
#if defined(__unix__) && !defined(__APPLE__)
    const std::string platform = ChosenPlatform(args, env);
    // Example: no platform named, DISPLAY unset and WAYLAND_DISPLAY empty gives true, so the
    // program exits with code 2 and the advice on standard error.
    if (platform.empty()) return !IsSet(env, "DISPLAY") && !IsSet(env, "WAYLAND_DISPLAY");
    // The X11 platform needs DISPLAY, unless the display is given on the command line with
    // "-display".
    if (platform == "xcb") return !IsSet(env, "DISPLAY") && !Has(args, "-display");
    // Any other platform named explicitly is left to the toolkit, even one that needs a display.
    return false;
#else
    (void)args;
    (void)env;
    return false;
#endif
}

// One whole line ending in a newline, as EarlyAnswer's text requires.
std::string VersionText() {
    return std::string("vadrix ") + version::kProductVersion + " (" + version::kBuildDate + ", " +
           version::kCommit + ")\n";
}

}  // namespace

std::optional<EarlyAnswer> AnswerBeforeStart(const std::vector<std::string>& args,
                                             const EnvironmentLookup& env) {
    // Help is checked before the version, so a line with both prints the help.
    if (Has(args, "--help") || Has(args, "-h")) return EarlyAnswer{0, kHelp, false};
    if (Has(args, "--version")) return EarlyAnswer{0, VersionText(), false};
    if (DisplayMissing(args, env)) return EarlyAnswer{kExitNoDisplay, kNoDisplay, true};
    return std::nullopt;
}

}  // namespace vadrix
