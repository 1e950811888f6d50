/*
 * Starts the demo setup. It creates config, data and lock folders under the demo root (the monitor
 * demo under root/monitor) and starts a simulator process. The simulator publishes its
 * pseudo-terminal as a link, and the start waits for that link. It then runs the command-line
 * tool's setup with the XDG variables pointed at the demo folders, and fills DemoLaunch with the
 * setup file, the "online" word and port 1 mapped to the link. If the setup fails, the simulator
 * already started is stopped. Stop, which the destructor also calls, first terminates each
 * simulator and kills it after a grace period.
 */
#include "runtime/Demo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <system_error>

namespace vadrix {
namespace {

// Limit on both the process start and the wait for the link; the setup run gets twice this value,
// 10000 ms.
constexpr int kStartTimeoutMs = 5000;
constexpr int kStopGraceMs = 2000;
// The port number that out.ports maps to the simulator's line; both setups give channel 1 this
// number (emse1.ComNumber=1).
constexpr int kLinePort = 1;

QString Q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The simulators and the set-up: stations 5, 7 and 9 polled by channel 1 in the direct
// variant, or the monitor device's built-in scenario in variant 1. A simulator ends with the
// program however the program ends, also when it is killed.
QStringList SimulatorArguments(DemoMode mode, const std::filesystem::path& link) {
    // The simulator receives this program's PID with --parent.
    QStringList args = mode == DemoMode::kMonitor
                           ? QStringList{"monitor"}
                           : QStringList{"station", "--address", "5,7,9", "--interval", "400"};
    args << "--pty"
         << "--link" << Q(link) << "--parent"
         << QString::number(QCoreApplication::applicationPid());
    return args;
}

QStringList SetupArguments(DemoMode mode, const std::filesystem::path& file) {
    // The monitor variant sets only the protocol variant and the ports: channel 1 on port 1 and
    // channel 2 on 0.
    if (mode == DemoMode::kMonitor)
        return {"setup", Q(file), "general.ProtocolVariant=1", "emse1.ComNumber=1",
                "emse2.ComNumber=0"};
    return {"setup",
            Q(file),
            "general.ProtocolVariant=2",
            "general.TrafficKind=1",
            "emse1.ComNumber=1",
            "emse1.Function=1",
            "emse1.StationAddr=5,7,9",
            "emse1.StationCount=3",
            "emse2.ComNumber=0"};
}

}  // namespace

std::optional<DemoMode> ParseDemoMode(std::string_view word) {
    // An empty word selects the direct variant, just as "direct" does.
    if (word.empty() || word == "direct") return DemoMode::kDirect;
    if (word == "monitor") return DemoMode::kMonitor;
    return std::nullopt;
}

std::filesystem::path DefaultDemoRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; a relative value such as "data" falls back to HOME,
    // and without HOME to /tmp.
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "vadrix-demo";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/tmp") / ".local/share/vadrix-demo";
}

DemoLine::~DemoLine() {
    Stop();
}

bool DemoLine::Running() const {
    // True as long as any simulator has not reached NotRunning.
    for (const auto& p : simulators_)
        if (p->state() != QProcess::NotRunning) return true;
    return false;
}

bool DemoLine::StartSimulator(const std::filesystem::path& sim, const QStringList& args,
                              const std::filesystem::path& link, std::string& error) {
    std::error_code ec;
    // Removes an old link first, so the existence check below only sees a link made by this
    // simulator.
    std::filesystem::remove(link, ec);
    auto p = std::make_unique<QProcess>();
    // The simulator's stderr reaches the terminal, and its stdout is discarded.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(Q(sim), args);
    if (!p->waitForStarted(kStartTimeoutMs)) {
        error =
            "the simulator " + sim.string() + " did not start: " + p->errorString().toStdString();
        return false;
    }
    // The simulator makes the link once its pseudo-terminal is open.
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms and gives up when the process ends or kStartTimeoutMs passes.
    while (!std::filesystem::exists(link, ec)) {
        if (p->state() == QProcess::NotRunning || clock.elapsed() > kStartTimeoutMs) {
            error = "the simulator " + sim.string() + " did not open its line " + link.string();
            p->kill();
            p->waitForFinished(kStopGraceMs);
            return false;
        }
        QThread::msleep(20);
    }
    // Only a simulator whose link exists is kept, and only kept simulators are ended by Stop.
    simulators_.push_back(std::move(p));
    return true;
}

bool DemoLine::Start(DemoMode mode, const std::filesystem::path& toolsDir,
                     const std::filesystem::path& demoRoot, DemoLaunch& out, std::string& error) {
    std::error_code ec;
    // The monitor demo keeps settings and log apart from the direct one: it starts with a
    // settings file of its own, in the online display, and its log holds only its traffic.
    const std::filesystem::path root = mode == DemoMode::kMonitor ? demoRoot / "monitor" : demoRoot;
    out.configHome = root / "config";
    out.dataHome = root / "data";
    out.lockDirectory = root / "locks";
    for (const auto& dir : {out.configHome, out.dataHome, out.lockDirectory}) {
        // Existing folders cause no error; the first folder that cannot be made ends the start
        // with its message.
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            error = "cannot make the demo folder " + dir.string() + ": " + ec.message();
            return false;
        }
    }
    const std::filesystem::path line = root / "line1";
    if (!StartSimulator(toolsDir / "vadrix-sim", SimulatorArguments(mode, line), line, error))
        return false;

    // The set-up is made by the same code as `vadrix-cli setup`, in the demo's folders.
    const std::filesystem::path setup =
        root / (mode == DemoMode::kMonitor ? "monitor.st8" : "direct.st8");
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The setup tool then writes into the demo's configuration and data, not the user's.
    env.insert("XDG_CONFIG_HOME", Q(out.configHome));
    env.insert("XDG_DATA_HOME", Q(out.dataHome));
    cli.setProcessEnvironment(env);
    // Merged channels put both stdout and stderr of the tool into the error text below.
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(Q(toolsDir / "vadrix-cli"), SetupArguments(mode, setup));
    // A timeout, a crash and a nonzero exit code all count as failure.
    if (!cli.waitForFinished(kStartTimeoutMs * 2) || cli.exitStatus() != QProcess::NormalExit ||
        cli.exitCode() != 0) {
        error = "vadrix-cli setup failed: " + cli.readAll().trimmed().toStdString();
        // Ends the simulator that was already started, so a failed start leaves no process
        // running.
        Stop();
        return false;
    }
    out.words = {setup.string(), "online"};
    out.ports = {{kLinePort, line.string()}};
    return true;
}

void DemoLine::Stop() {
    for (auto& p : simulators_) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(kStopGraceMs)) {
            p->kill();
            p->waitForFinished(kStopGraceMs);
        }
    }
    // Clearing the vector destroys the QProcess objects; after that, Running returns false.
    simulators_.clear();
}

}  // namespace vadrix
