/*
 * Opens the simulator's line from the command-line options: an existing device through a termios
 * port at a fixed slot of the port table, or a new pseudo-terminal whose slave path becomes the
 * device. It can also add a symbolic link to that device. Open sets up the parent watch before any
 * device is opened, so an invalid or already-ended parent is refused first. The destructor closes
 * the port and removes the link made here. WatchParent uses the Linux death signal and a polling
 * timer, and either one ends the run that RunDevice drives.
 */
#include "SimLine.h"

#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "PtyMasterPort.h"
#include "SimLog.h"
#include "SimRun.h"
#include "runtime/TermiosSerialPort.h"

namespace vadrix::sim {
namespace {

// The --tty path is put into this slot of table_, and the termios port opens the slot.
// kParentCheckMs is how often the timer polls the parent id.
constexpr int kTtyPort = 1;
constexpr int kParentCheckMs = 200;

// If LINK is an existing regular file, it is not removed, so symlink fails and the error names it.
// Errors from is_symlink and remove land in ec and are ignored, which leaves symlink to report the
// failure.
bool MakeLink(const std::string& link, const std::string& target, std::string& error) {
    std::error_code ec;
    // Replace only an old link, never a file of the user's.
    if (std::filesystem::is_symlink(link, ec)) std::filesystem::remove(link, ec);
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        error = "cannot make the link " + link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

std::vector<cli::OptionSpec> LineOptions() {
    return {
        {"--tty", "", true},    {"--pty", "", false},     {"--link", "", true},
        {"--parent", "", true}, {"--quiet", "-q", false},
    };
}

// The simulator stops as on SIGTERM when its parent ends. Linux sends that signal at once;
// elsewhere the parent's id changes when the orphan is handed to another process, which a
// timer watches. A parent already gone before the watch began is refused at the start.
bool SimLine::WatchParent(const std::string& word, std::string& error) {
    // The whole word must be consumed, must not overflow, and must be at least 1. For example,
    // "12x", "0" and "" are all refused.
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno != 0 || pid < 1) {
        error = "--parent " + word + ": not a process id";
        return false;
    }
    // Handlers go in before PR_SET_PDEATHSIG, so the SIGTERM sent on the parent's death goes
    // through the stop pipe and does not kill the process at once. The getppid check comes after
    // prctl, so a parent that died before prctl took effect still shows up as a changed id.
    CatchStopSignals();
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    if (static_cast<long>(::getppid()) != pid) {
        error = "--parent " + word + ": not the process that started it, or it has ended";
        return false;
    }
    parentWatch_ = std::make_unique<QTimer>();
    // The timer runs on Linux too. Quitting the event loop makes RunDevice's exec return, which
    // lets it stop the device cleanly.
    QObject::connect(parentWatch_.get(), &QTimer::timeout, [pid] {
        if (static_cast<long>(::getppid()) == pid) return;
        SimLog("process %ld that started it has ended", pid);
        QCoreApplication::quit();
    });
    parentWatch_->start(kParentCheckMs);
    return true;
}

// link_ is set only after MakeLink succeeds, so a link made by someone else is never unlinked
// here.
SimLine::~SimLine() {
    if (port_) port_->Close();
    if (!link_.empty()) ::unlink(link_.c_str());
}

bool SimLine::Open(const cli::CommandLine& args, const SerialSettings& settings,
                   std::string& error) {
    SetQuiet(args.Has("--quiet"));
    if (const auto parent = args.Value("--parent"))
        if (!WatchParent(*parent, error)) return false;
    const auto tty = args.Value("--tty");
    const bool pty = args.Has("--pty");
    // Exactly one of the two is needed; giving both, or neither, is refused.
    if (tty.has_value() == pty) {
        error = "give either --tty PATH or --pty";
        return false;
    }
    if (pty) {
        auto master = std::make_unique<PtyMasterPort>();
        if (!master->Create(error)) return false;
        // The settings are applied before the slave path is published, so the program never opens
        // a pty that still has the wrong format.
        master->Apply(settings);
        device_ = master->SlavePath();
        port_ = std::move(master);
    } else {
        table_.Override(kTtyPort, *tty);
        auto port = std::make_unique<TermiosSerialPort>(table_);
        if (!port->Open(kTtyPort, settings, error)) return false;
        device_ = *tty;
        port_ = std::move(port);
    }
    if (const auto link = args.Value("--link")) {
        if (!MakeLink(*link, device_, error)) return false;
        link_ = *link;
    }
    // The line is flushed at once because standard output to a pipe is fully buffered, and the
    // starting program waits for this line.
    if (pty) {
        std::printf("pty: %s\n", device_.c_str());
        std::fflush(stdout);
    }
    SimLog("line %s%s%s", device_.c_str(), link_.empty() ? "" : " as ", link_.c_str());
    return true;
}

}  // namespace vadrix::sim
