/*
 * Runs the program with its window from the common start to the close. RunProgram builds the
 * clock, event loop, platform and context, runs the common start, then reads the command line and
 * opens the start files. Next it loads the port table, binds two serial ports to the two channels
 * and lets an engine driver tick the engine while the main window's event loop runs. The window
 * lives in an inner scope, so it is destroyed before CloseProgram writes the rest.
 * WindowUserInterface routes messages to the dialogs and indicators to the window, and falls back
 * to standard error while no window exists.
 */
#include "gui/app/ProgramMain.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "app/DataFiles.h"
#include "app/Engine.h"
#include "app/ProgramStart.h"
#include "app/Startup.h"
#include "channel/Channel.h"
#include "gui/app/Q5MainF.h"
#include "gui/app/Q5StatusTable.h"
#include "gui/app/ScreenGrab.h"
#include "gui/common/QtDialogs.h"
#include "interpret/Descriptions.h"
#include "runtime/DesktopPlatform.h"
#include "runtime/EngineDriver.h"
#include "runtime/PortScan.h"
#include "runtime/QtClock.h"
#include "runtime/QtEventLoop.h"
#include "runtime/StopSignals.h"
#include "runtime/TermiosSerialPort.h"

namespace vadrix {
namespace {

// The user interface seam of the program: message boxes below the status table, the rest
// to the main window once it exists. The boxes need the context's texts, so they come after
// the context; until then messages go to standard error.
class WindowUserInterface : public UserInterface {
  public:
    // While there is no window the message also goes to standard error. A box is still shown if
    // the dialogs already exist.
    MessageResult ShowMessage(std::string_view text, MessageKind kind,
                              MessageButtons buttons) override {
        if (!window) std::fprintf(stderr, "vadrix: %s\n", Cp1252ToUtf8(text).c_str());
        // Without dialogs nobody can answer: an OK-only message counts as OK, and any question
        // counts as refused.
        if (!dialogs)
            return buttons == MessageButtons::kOk ? MessageResult::kOk : MessageResult::kNo;
        return dialogs->Message(text, kind, buttons);
    }
    void SetIndicator(Indicator which, int state) override {
        if (window) window->SetIndicator(which, state);
    }
    void RequestRedraw() override {
        if (window) window->Redraw();
    }
    // Override cursors stack in the toolkit, so each call with on must be matched by one with off.
    void SetWaitCursor(bool on) override {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

    QtDialogs* dialogs = nullptr;
    // A QPointer becomes null when the window is destroyed, so indicator and redraw calls after
    // that do nothing.
    QPointer<TfmMain> window;
};

// Only the folders given in the options replace the platform's defaults.
void ApplyFolders(DesktopPlatform& platform, const ProgramOptions& o) {
    if (o.configHome) platform.configHome = *o.configHome;
    if (o.dataHome) platform.dataHome = *o.dataHome;
    if (o.lockDirectory) platform.lockDirectory = *o.lockDirectory;
}

}  // namespace

// Bounded, in case a box refuses to close.
void CloseOnStopSignal(QWidget& window) {
    // Closes at most 16 modal boxes, the topmost first. The loop stops as soon as none is left or
    // the active modal widget is the window itself.
    for (int i = 0; i < 16; ++i) {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == &window) break;
        box->close();
    }
    window.close();
}

int RunProgram(const ProgramOptions& options) {
    QtClock clock;
    QtEventLoop loop;
    DesktopPlatform platform;
    ApplyFolders(platform, options);
    WindowUserInterface ui;
    // The context lives on the heap and is made before the dialogs, because the dialogs need its
    // texts.
    auto ctx = std::make_unique<Context>(clock, loop, ui);
    QtDialogs dialogs(*ctx);
    ui.dialogs = &dialogs;

    // Only kRun goes on. The other outcomes leave before any port or window exists.
    switch (InitCommon(*ctx, platform)) {
        case StartOutcome::kTextTableFailed:
            return kExitTextTable;
        case StartOutcome::kNoInstance:
            return 0;  // two copies run already: no window
        case StartOutcome::kRun:
            break;
    }
    // The option overrides the stored setting. It is applied before the command line is read, so
    // the command line's online word can still change the online state.
    if (options.onlineDisplay) ctx->settings.OnlineDisplay = 1;
    const ProgramArguments line = ReadCommandLine(*ctx, options.words);
    Descriptions descriptions;
    Engine engine(*ctx);
    OpenStartFiles(*ctx, line, descriptions);

    PortTable table;
    std::string error;
    // A table that fails to load is only reported; the run goes on with whatever the table holds.
    if (!LoadPortTable(ctx->run.DataDirectory, table, error))
        std::fprintf(stderr, "vadrix: %s\n", error.c_str());
    // Devices given in the options replace the table's entries for this run only.
    for (const auto& [port, path] : options.ports) table.Override(port, path);
    TermiosSerialPort port1(table);
    TermiosSerialPort port2(table);
    BindChannel(*ctx, ctx->emse1, port1);
    BindChannel(*ctx, ctx->emse2, port2);
    // Data from each port goes to its own channel. The lambdas capture by reference, so the ports
    // must not outlive this function's locals.
    port1.SetDataHandler([&](std::size_t n) { OnPortData(*ctx, ctx->emse1, n); });
    port2.SetDataHandler([&](std::size_t n) { OnPortData(*ctx, ctx->emse2, n); });
    // Shows the wait cursor while the ports are probed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ctx->run.PresentPorts = ScanPorts(table, {});
    QApplication::restoreOverrideCursor();
    CheckConfiguredPorts(*ctx, ctx->run.PresentPorts);

    EngineDriver driver(engine);
    driver.AddPort(port1);
    driver.AddPort(port2);
    {
        // The window, and every hook that captures it, exist only inside this scope.
        TfmMain window(*ctx, engine, descriptions, dialogs);
        dialogs.SetAnchors(&window, window.StatusTable());
        window.SetPortTable(&table);
        // Settings are saved through the platform; the general parameters dialog uses this hook.
        window.saveSettings = [&] { SaveSettings(*ctx, platform); };
        ui.window = &window;
        engine.hooks.portError = [&](const std::string& e) {
            ctx->ui.ShowMessage(e, MessageKind::kError, MessageButtons::kOk);
        };
        // After each engine tick the window lets its log view draw what has arrived.
        driver.afterTick = [&] { window.AfterTick(); };
        // Closing the window stops the driver first, so no tick runs during the window's own
        // closing steps.
        window.onClose = [&] { driver.Stop(); };
        window.RestorePlacement();
        window.show();
        if (options.stopSignals)
            options.stopSignals->Connect([&window](int) { CloseOnStopSignal(window); });
        driver.Start();
        // Screenshots are scheduled only when the grab directory variable names a non-empty path.
        if (const QString grab = qEnvironmentVariable(kGrabDirVariable); !grab.isEmpty())
            ScheduleGrabs(*ctx, window, grab);
        // For measuring the start: closes as soon as the window has been shown.
        if (qEnvironmentVariableIsSet("VADRIX_QUIT_WHEN_SHOWN"))
            QTimer::singleShot(0, &window, &QWidget::close);
        QApplication::exec();
        // The signal handler and the port error hook are cleared, and ui.window reset, before the
        // window is destroyed at the end of the scope.
        if (options.stopSignals) options.stopSignals->Connect({});
        driver.Stop();
        ui.window = nullptr;
        engine.hooks.portError = nullptr;
    }
    // The log, send file and settings are closed only after the window and its hooks are gone.
    CloseProgram(*ctx, platform);
    // dialogs is destroyed before ui and the context, so the pointer is cleared here and later
    // messages fall back to standard error.
    ui.dialogs = nullptr;
    return 0;
}

}  // namespace vadrix
