#pragma once
// SIGINT, SIGTERM and SIGHUP as a request to close, handled on the event loop. The signal
// handler only writes the signal's number to a pipe; a socket notifier reads it on the main
// thread, where the program may close as its Exit command does. A second signal ends the
// process at once, as if none had been caught, so that a close that hangs can still be
// ended. One object at a time.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vadrix {

class StopSignals {
  public:
    // Catches the signals from now on; until Connect they wait in the pipe.
    StopSignals();
    // Restores the handlers that were there before.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The handler runs on the event loop with the signal caught, also with one caught before.
    void Connect(std::function<void(int)> handler);
    // False when the pipe could not be made: the signals then keep their usual effect.
    bool Catching() const { return catching_; }

  private:
    void ReadPipe();

    std::function<void(int)> handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool catching_ = false;
};

}  // namespace vadrix
