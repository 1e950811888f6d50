/*
 * Runs a SimDevice on a SerialPort inside the Qt event loop. Incoming bytes are handed to Receive,
 * and a precise timer calls Tick every kTickMs with the QtClock millisecond counter. SIGINT and
 * SIGTERM become a quit through a self-pipe that a QSocketNotifier watches. CatchStopSignals may
 * run earlier, from WatchParent, and again here; the pipe is made only once. After the loop ends,
 * ticking stops, the device is stopped, queued output is drained, and only then is the data
 * handler removed.
 */
#include "SimRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <memory>
#include <vector>

#include "SimLog.h"
#include "runtime/QtClock.h"

namespace vadrix::sim {
namespace {

// A signal handler may only write to a pipe; the event loop reads the other end.
int stopPipe[2] = {-1, -1};

// The handler only writes one byte. The pipe is non-blocking, so a full pipe never blocks the
// handler, and the write's result is ignored.
extern "C" void OnStopSignal(int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &b, 1);
}

// What the device still has queued goes out, for at most half a second.
void DrainOutput(SerialPort& port) {
    // processEvents keeps the port's event-driven writing going while it waits. The wait ends when
    // nothing is pending or after 500 ms, whichever comes first.
    QElapsedTimer waited;
    waited.start();
    while (port.OutputPending() > 0 && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

void CatchStopSignals() {
    // The pipe is created once, and a later call only reinstalls the handlers. If pipe2 fails, no
    // handler is installed and both signals keep their default action.
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

int RunDevice(SerialPort& port, SimDevice& device) {
    CatchStopSignals();
    port.SetDataHandler([&port, &device](std::size_t) {
        // The buffer is sized to what is available, but Read may return fewer bytes, so only the
        // first got bytes are passed on.
        std::vector<std::uint8_t> buf(port.Available());
        const std::size_t got = port.Read(buf);
        if (got > 0) device.Receive(std::span<const std::uint8_t>(buf.data(), got));
    });

    QtClock clock;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] { device.Tick(clock.MsCounter()); });
    tick.start(kTickMs);

    std::unique_ptr<QSocketNotifier> stop;
    // With no pipe there is no notifier; the loop then ends only through a quit from elsewhere,
    // such as the parent watch.
    if (stopPipe[0] >= 0) {
        stop = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
        QObject::connect(stop.get(), &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    }

    QCoreApplication::exec();
    // Ticking stops before Stop, so Tick never runs on a stopped device. The handler stays
    // attached during the drain, so bytes that arrive meanwhile still reach the device.
    tick.stop();
    SimLog("stopping");
    device.Stop();
    DrainOutput(port);
    port.SetDataHandler({});
    return 0;
}

}  // namespace vadrix::sim
