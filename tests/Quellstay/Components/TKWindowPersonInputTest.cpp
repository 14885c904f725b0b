#include "Quellstay/Components/TKWindow.h"

#include "QSTToolKit/PersonInput.h"

#include "Async.h"
#include "OffscreenByDefault.h"

#include <QFile>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qst {
namespace {

// A page whose button and whose Return key act: each renames the page, and what runs on that
// records the request that it answers, and leaves work for later that records its own.
class TKWindowPersonInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile file(dir.filePath(QStringLiteral("Page.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(
            import QtQuick
            import QtQuick.Templates as T
            Rectangle {
                property int acts: 0
                color: "white"
                focus: true
                Keys.onReturnPressed: objectName = "acted " + ++acts
                T.Button { x: 200; y: 200; width: 100; height: 40; onClicked: parent.objectName = "acted " + ++parent.acts }
            })");
        file.close();
        window.setSource(QUrl::fromLocalFile(file.fileName()));
        ASSERT_EQ(window.status(), QQuickView::Ready);
        QObject::connect(window.rootObject(), &QObject::objectNameChanged, &recorder, [this] {
            answered.push_back(PersonInput::current());
            // Work that the page's handler leaves for later: a timer, a queued call.
            QTimer::singleShot(0, &recorder, [this] { later.push_back(PersonInput::current()); });
            QMetaObject::invokeMethod(
                &recorder, [this] { later.push_back(PersonInput::current()); }, Qt::QueuedConnection);
        });
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QTemporaryDir dir;
    TKWindow window;
    QObject recorder;
    // What the page's handlers answered, in order.
    std::vector<PersonRequest> answered;
    // What the work they left for later answered.
    std::vector<PersonRequest> later;
};

// What a key or a click of the person's leads to answers them while the window handles it, at the
// input's time; what runs after it, even before the event loop turns again (a timer, an answer of
// the service, a queued call), is the application's own, and so is an event that the application
// sends itself.
TEST_F(TKWindowPersonInput, AKeyOrClickAnswersThePersonOnlyWhileTheWindowHandlesIt)
{
    // As the window system delivers a key (QTest's own turns the event loop after it).
    qt_handleKeyEvent(&window, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_TRUE(answered[0].isPersons());
    // Return acts on its press: the request is that press, the person's last input here.
    EXPECT_EQ(answered[0].time(), PersonInput::lastInputTime());
    // Right after it, in the same turn of the event loop.
    EXPECT_FALSE(PersonInput::current().isPersons());
    qt_handleKeyEvent(&window, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);

    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(250, 220));
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_TRUE(answered[1].isPersons());
    EXPECT_FALSE(PersonInput::current().isPersons());

    // The application's own key.
    QKeyEvent sent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &sent);
    ASSERT_EQ(answered.size(), 3u);
    EXPECT_FALSE(answered[2].isPersons());

    ASSERT_TRUE(test::waitUntil([&] { return later.size() == 6; }));
    for (const PersonRequest& request : later) {
        EXPECT_FALSE(request.isPersons());
    }
}

} // namespace
} // namespace qst
