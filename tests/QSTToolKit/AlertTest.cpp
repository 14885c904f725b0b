#include "QSTNetwork/SessionError.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"
#include "QSTToolKit/Extensions/LocalizedAlertError.h"
#include "QSTToolKit/QmlModuleImportPath.h"

#include "Async.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qst {
namespace {

// A localized error that gives only a recovery suggestion.
struct SuggestingError : std::runtime_error, LocalizedError {
    SuggestingError() : std::runtime_error("Could not reach the service") { }
    std::optional<std::string> recoverySuggestion() const override { return "Check your connection."; }
};

// A localized error that is no exception and says nothing of itself.
struct SilentError : LocalizedError { };

struct AlertCase {
    const char* name;
    std::exception_ptr error;
    bool wrapped;
    std::string title;
    std::string message;
};

class AlertErrors : public ::testing::TestWithParam<AlertCase> { };

TEST_P(AlertErrors, WrapLocalizedErrorsOnly)
{
    const AlertCase& c = GetParam();
    const auto wrapper = LocalizedAlertError::from(c.error);
    ASSERT_EQ(wrapper.has_value(), c.wrapped);
    ErrorAlertPresenter presenter;
    presenter.setError(c.error);
    EXPECT_EQ(presenter.isPresented(), c.wrapped);
    EXPECT_EQ(presenter.title().toStdString(), c.title);
    EXPECT_EQ(presenter.message().toStdString(), c.message);
    if (wrapper) {
        EXPECT_EQ(wrapper->underlyingError(), c.error);
        EXPECT_FALSE(wrapper->failureReason());
        EXPECT_FALSE(wrapper->helpAnchor());
    }
}

INSTANTIATE_TEST_SUITE_P(Errors, AlertErrors,
    ::testing::Values(AlertCase { "None", nullptr, false, "", "" },
        AlertCase { "PlainException", std::make_exception_ptr(std::runtime_error("disk full")), false, "", "" },
        AlertCase { "SessionErrorShowsItsMessageAlone",
            std::make_exception_ptr(SessionError::genericError("Please enter a message")), true,
            "Please enter a message", "" },
        AlertCase { "WithoutADescriptionTheGeneralDescriptionIsTheTitle", std::make_exception_ptr(SuggestingError()),
            true, "Could not reach the service", "Check your connection." },
        AlertCase { "NoExceptionAndNoDescription", std::make_exception_ptr(SilentError()), true,
            "The operation couldn’t be completed.", "" }),
    [](const ::testing::TestParamInfo<AlertCase>& info) { return std::string(info.param.name); });

TEST(ErrorAlertPresenter, AnErrorThatIsNotLocalizedClearsTheOneShown)
{
    ErrorAlertPresenter presenter;
    QSignalSpy changed(&presenter, &ErrorAlertPresenter::errorChanged);
    presenter.setError(std::make_exception_ptr(SessionError::serverError("Oops something happened")));
    ASSERT_TRUE(presenter.isPresented());
    presenter.setError(std::make_exception_ptr(std::logic_error("not for users")));
    EXPECT_FALSE(presenter.isPresented());
    EXPECT_EQ(changed.count(), 2);
}

TEST(ErrorAlert, IsUpWhileTheErrorIsHeldAndItsButtonClearsIt)
{
    test::QmlScene scene(QSize(480, 320));
    addQmlModuleImportPath(scene.engine);
    ErrorAlertPresenter presenter;
    QQuickItem* root = scene.load(R"(
        import QtQuick
        import QSTToolKit
        Item {
            width: 480; height: 320
            property alias alert: alert
            ErrorAlert { id: alert; objectName: "alert"; buttonTitle: "OK" }
        })");
    ASSERT_TRUE(root);
    QObject* alert = root->property("alert").value<QObject*>();
    ASSERT_TRUE(alert);
    alert->setProperty("presenter", QVariant::fromValue(&presenter));
    EXPECT_FALSE(alert->property("visible").toBool());

    presenter.setError(std::make_exception_ptr(SuggestingError()));
    ASSERT_TRUE(test::waitUntil([&] { return alert->property("opened").toBool(); }));
    scene.settle();
    EXPECT_EQ(scene.find("alertTitle")->property("text").toString(), QStringLiteral("Could not reach the service"));
    EXPECT_EQ(scene.find("alertMessage")->property("text").toString(), QStringLiteral("Check your connection."));

    // Clicking outside does not close it.
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(presenter.isPresented());
    EXPECT_TRUE(alert->property("visible").toBool());

    QQuickItem* button = scene.find("alertButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("OK"));
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(button));
    EXPECT_FALSE(presenter.isPresented());
    EXPECT_TRUE(test::waitUntil([&] { return !alert->property("visible").toBool(); }));
}

} // namespace
} // namespace qst
