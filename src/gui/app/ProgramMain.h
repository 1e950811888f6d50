#pragma once
// The program with its window: the common start, the command line, the engine on the main
// timer, the main window, and the close in its order.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace vadrix {

class StopSignals;

struct ProgramOptions {
    std::vector<std::string> words;  // the command line after the program's name
    // Other folders for the configuration, the data and the instance slots (the demo and
    // the screenshots use their own).
    std::optional<std::filesystem::path> configHome;
    std::optional<std::filesystem::path> dataHome;
    std::optional<std::filesystem::path> lockDirectory;
    std::vector<std::pair<int, std::string>> ports;  // port number -> device, this run only
    bool onlineDisplay = false;  // start in the online display whatever the settings say
    // When given, SIGINT, SIGTERM and SIGHUP close the window as its Exit command does.
    StopSignals* stopSignals = nullptr;
};

// A stop signal closes the window as its Exit command does. An open modal box is cancelled
// first: the program's close runs only once the box's own loop has returned.
void CloseOnStopSignal(QWidget& window);

// Needs a QApplication; returns the exit code (99 without a language table).
int RunProgram(const ProgramOptions& options);

}  // namespace vadrix
