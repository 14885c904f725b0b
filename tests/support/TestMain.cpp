// The main of every test program: the Qt application object first, then GoogleTest.
// Programs that show windows are built with QST_TEST_GUI and get a QGuiApplication.

#include "devservice/LoopbackService.h"

#include <gtest/gtest.h>

#ifdef QST_TEST_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The fake service's misuses (no request to read, a header sent twice) fail the test.
    qst::dev::LoopbackService::setMisuseReporter([](const std::string& message) { ADD_FAILURE() << message; });
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
