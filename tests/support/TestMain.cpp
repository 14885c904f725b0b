// The main of every test program: the Qt application object first, then GoogleTest.
// Programs that show windows are built with QST_TEST_GUI and get a QGuiApplication; those that
// show widgets (tray menus) with QST_TEST_WIDGETS get a QApplication, and so do window programs
// that link Qt Widgets: QtTest's mouse helpers then take the application object for a QApplication.

#include "devservice/LoopbackService.h"

#include <gtest/gtest.h>

#if defined(QST_TEST_WIDGETS) || (defined(QST_TEST_GUI) && defined(QT_WIDGETS_LIB))
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QST_TEST_GUI)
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
