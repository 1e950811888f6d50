/*
 * Turns SIGINT, SIGTERM and SIGHUP into event-loop calls through a self-pipe. The signal handler
 * only writes the signal number as one byte into a nonblocking pipe. A QSocketNotifier on the read
 * end, created by Connect, then calls ReadPipe, which passes each byte to the stored handler. The
 * constructor saves the previous actions and the destructor restores them. A second signal after
 * the first restores the default action and re-raises it.
 */
#include "runtime/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <csignal>

namespace vadrix {
namespace {

constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP};

// Only what a signal handler may touch: the pipe's ends and a count.
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t caught = 0;
std::array<struct sigaction, kSignals.size()> previous{};

extern "C" void OnStopSignal(int sig) {
    if (caught > 0) {
        // The close asked for is under way, or stuck, and a signal came again: end as if
        // uncaught.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    caught = 1;
    const char b = static_cast<char>(sig);
    // Nonblocking, so the handler cannot block on a full pipe; the write's result is ignored.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
}

}  // namespace

StopSignals::StopSignals() {
    // If the pipe cannot be made, no handlers are installed and Connect only stores the handler.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    caught = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    ::sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal continue.
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &sa, &previous[i]);
    catching_ = true;
}

StopSignals::~StopSignals() {
    if (!catching_) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    // The notifier goes away before the descriptor it watches is closed.
    notifier_.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void StopSignals::Connect(std::function<void(int)> handler) {
    handler_ = std::move(handler);
    // The notifier is made only once; a later Connect only replaces the handler.
    if (!catching_ || notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadPipe(); });
}

void StopSignals::ReadPipe() {
    char b = 0;
    // Drains the pipe until read fails on the empty nonblocking end.
    while (::read(signalPipe[0], &b, 1) == 1)
        if (handler_) handler_(static_cast<unsigned char>(b));
}

}  // namespace vadrix
