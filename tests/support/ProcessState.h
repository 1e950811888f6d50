#pragma once
// Another process as /proc shows it (Linux), for tests that must see a process end which is
// not their child, such as a simulator whose parent they killed.

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace vadrix::testing {

struct ProcessState {
    std::string name;  // the program's name, at most 15 characters
    char state = '?';  // R, S, Z, ...
    long parent = 0;
};

// nullopt when there is no such process.
inline std::optional<ProcessState> ReadProcessState(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    ProcessState p;
    p.name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    if (!(rest >> p.state >> p.parent)) return {};
    return p;
}

// Gone, or a zombie that nobody has reaped yet: either way it has ended.
inline bool ProcessEnded(long pid) {
    const auto p = ReadProcessState(pid);
    return !p || p->state == 'Z' || p->state == 'X';
}

// Kills a process left behind by a failed test, by its id and only when it still runs the
// program named.
inline void KillLeftover(long pid, const std::string& name) {
    const auto p = ReadProcessState(pid);
    if (pid > 0 && p && p->name == name && !ProcessEnded(pid))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace vadrix::testing
