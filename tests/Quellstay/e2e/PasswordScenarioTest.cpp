// A password typed into the sign-in window, as any program on the accessibility bus hears it.

#include "atspi/AtSpiEventRecorder.h"
#include "ScenarioFixture.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

#include <iostream>
#include <map>

namespace qst::test {
namespace {

// A program that listens to the application's events while the person types a password, shows
// it and hides it again hears no character of it: neither in the events' own data (inserted text,
// new names and descriptions) nor by reading their sources (visible or hidden elements, their
// name, description and text).
TEST_F(Scenario, ALoggerOnTheAccessibilityBusHearsNoPasswordTypedShownOrHidden)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    AtSpiEventRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.listen(error)) << error.toStdString();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    press(kButton, QStringLiteral("Sign in"));

    std::optional<AtSpiUiDriver::Element> field;
    waitUntil(
        [&] { return (field = driver->findWithin(QStringLiteral("Password"), QStringLiteral("text"))).has_value(); },
        kHangBound);
    ASSERT_TRUE(field) << "no field in a group named \"Password\"" << failureContext();
    const auto eye = driver->waitFor(kButton, QStringLiteral("Show password"));
    ASSERT_TRUE(eye) << failureContext();

    // Typed one character after another; no two of its characters appear together anywhere else.
    const QString password = QStringLiteral("Kq7#Zx9!mW");
    for (qsizetype typed = 1; typed <= password.size(); ++typed) {
        ASSERT_TRUE(driver->type(*field, password.left(typed))) << driver->lastError().toStdString();
    }
    const auto masked
        = [&](const QString& read) { return read.size() == password.size() && !read.contains(password.front()); };
    EXPECT_PRED1(masked, driver->text(*field));

    // Shown, the field reads as it is seen; hidden again, as masked.
    ASSERT_TRUE(driver->press(*eye)) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Hide password"))) << failureContext();
    EXPECT_EQ(driver->text(*field), password);
    ASSERT_TRUE(driver->press(*eye)) << driver->lastError().toStdString();
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Show password"))) << failureContext();
    EXPECT_PRED1(masked, driver->text(*field));

    // The eye's second change of name is the application's last event: once it is heard, all are.
    const auto eyeRenamed = [&] {
        const auto events = recorder.eventsFrom(field->service);
        return std::count_if(events.begin(), events.end(), [&](const AtSpiEventRecorder::Event& event) {
            return event.path == eye->path && event.member == QLatin1String("PropertyChange")
                && event.kind == QLatin1String("accessible-name");
        }) >= 2;
    };
    ASSERT_TRUE(waitUntil(eyeRenamed, kHangBound)) << "the eye button's renaming was not heard";

    const QString heard = password.left(2);
    std::map<QString, QString> readings;
    const auto reading = [&](const QString& path) -> const QString& {
        auto known = readings.find(path);
        if (known == readings.end()) {
            known = readings.emplace(path, recorder.readingsOf(field->service, path)).first;
        }
        return known->second;
    };
    const auto events = recorder.eventsFrom(field->service);
    int carrying = 0;
    for (const AtSpiEventRecorder::Event& event : events) {
        const bool inData = event.data.contains(heard);
        const bool inSource = reading(event.path).contains(heard);
        const bool inReferenced = !event.referencedPath.isEmpty() && reading(event.referencedPath).contains(heard);
        if (inData || inSource || inReferenced) {
            ++carrying;
            ADD_FAILURE()
                << event.member.toStdString() << " \"" << event.kind.toStdString() << "\" from "
                << event.path.toStdString() << (inData ? " carries " : " whose source reads ")
                << (inData ? event.data : reading(inSource ? event.path : event.referencedPath)).toStdString();
        }
    }
    std::cout << "[ events   ] " << events.size() << " accessibility events from the application, " << carrying
              << " carrying the password" << std::endl;
    EXPECT_GT(events.size(), 0u);
}

} // namespace
} // namespace qst::test
