#include "app/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

// Each case runs in a process of its own (a death test) that sends itself the signal.

namespace {

// A window that will not close, as the library window while it imports.
class StubbornWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

// With its main loop free, the program ends the normal way: the loop returns and the closing
// code after it runs, also while a window refuses to close.
TEST(TerminationSignalsTest, ASignalEndsTheMainLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {
                StubbornWindow window;
                window.show();
                TerminationSignals termination(nullptr, 60'000);
                ::raise(SIGTERM);
                QCoreApplication::exec();
            }
            std::_Exit(7);
        },
        testing::ExitedWithCode(7), "");
}

// A main thread that does not come back to its loop (a long import, a closing that waits for work
// that does not stop) still ends soon after the signal; and a second signal ends it at once.
TEST(TerminationSignalsTest, ABusyMainThreadIsEndedAfterTheGraceTime)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminationSignals termination(nullptr, 300);
            ::raise(SIGTERM);
            for (;;)
                ::pause();
        },
        testing::ExitedWithCode(TerminationSignals::kForcedExitStatus), "");
    EXPECT_EXIT(
        {
            TerminationSignals termination(nullptr, 600'000);
            ::raise(SIGTERM);
            ::raise(SIGINT);
            for (;;)
                ::pause();
        },
        testing::ExitedWithCode(TerminationSignals::kForcedExitStatus), "");
}
