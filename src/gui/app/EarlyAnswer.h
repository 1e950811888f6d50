#pragma once
// What the program answers before it makes its application object, and so before any
// language file is loaded: --help, --version, and a missing display, which the toolkit would
// answer with an abort and the advice to reinstall.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vadrix {

struct EarlyAnswer {
    int exitCode = 0;
    std::string text;       // whole lines
    bool toStderr = false;  // standard error rather than standard output
};

// getenv, or a table in the tests; nullptr for a variable that is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

inline constexpr int kExitNoDisplay = 2;

// args: the command line after the program's name, as given. nullopt: start the window.
std::optional<EarlyAnswer> AnswerBeforeStart(const std::vector<std::string>& args,
                                             const EnvironmentLookup& env);

}  // namespace vadrix
