// A stop signal that comes while a modal box is open: the box is cancelled and the main
// window closes as its Exit command closes it, rather than hidden behind a box that waits.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "MainWindowRig.h"
#include "gui/app/ProgramMain.h"
#include "gui/dialogs/Q5InfoF.h"

namespace vadrix::testing {
namespace {

class StopSignalCloseTest : public MainWindowRig {};

TEST_F(StopSignalCloseTest, AnOpenModalBoxIsCancelledAndTheWindowCloses) {
    TfmMain& w = Window();
    bool closed = false;
    w.onClose = [&] { closed = true; };
    bool boxShown = false;
    QTimer::singleShot(50, [&] {
        boxShown = qobject_cast<TfmInfo*>(QApplication::activeModalWidget()) != nullptr;
        CloseOnStopSignal(w);
    });
    // A box left open would hold the test up: the guard closes it and counts it.
    bool boxStayed = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxStayed = true;
            box->close();
        }
    });
    guard.start(5000);

    w.Action("miVersion")->trigger();
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(boxStayed);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace vadrix::testing
