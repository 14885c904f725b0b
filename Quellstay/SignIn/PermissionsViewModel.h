#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace qst {

class PermissionsManager;

// The permissions page's logic: the two cards follow the manager's grants; the button reads "All
// Set" once both hold and then runs `onNext`, and otherwise reads "Grant permission" and asks the
// manager for the grants. Closing the window from its header stops the manager's watch. Main
// thread only.
class PermissionsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The permissions window makes the page's view model")
    Q_PROPERTY(bool isAccessibilityGranted READ isAccessibilityGranted NOTIFY changed)
    Q_PROPERTY(bool isAutomationGranted READ isAutomationGranted NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(QString automationTitle READ automationTitle CONSTANT)
    Q_PROPERTY(QString automationDescription READ automationDescription CONSTANT)
    Q_PROPERTY(QString browserNotice READ browserNotice NOTIFY changed)

public:
    static constexpr const char* kAllSet = "All Set";
    static constexpr const char* kGrantPermission = "Grant permission";

    // `manager` must outlive the view model.
    PermissionsViewModel(PermissionsManager& manager, std::function<void()> onNext, QObject* parent = nullptr);

    bool isAccessibilityGranted() const;
    bool isAutomationGranted() const;
    bool allGranted() const { return isAccessibilityGranted() && isAutomationGranted(); }
    QString buttonTitle() const;
    // The second card: on a Mac the browsers' Automation grant; here, where browsers are read over
    // the accessibility bus like any application and none is controlled, what that means.
    static QString automationTitle();
    static QString automationDescription();
    // The browsers to restart before they can be read, and how; empty while there are none.
    QString browserNotice() const;

    // The button, decided at the moment of the press.
    Q_INVOKABLE void buttonTapped();
    // The header's close button: stops the watch after its current pass.
    Q_INVOKABLE void windowClosed();

signals:
    void changed();

private:
    PermissionsManager& manager_;
    std::function<void()> onNext_;
};

} // namespace qst
