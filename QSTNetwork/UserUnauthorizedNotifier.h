#pragma once

#include <QObject>

namespace qst {

// The process-wide "userUnauthorized" notification: posted on the main thread, some time after a
// service call whose error body carried status code 401 has failed.
class UserUnauthorizedNotifier : public QObject {
    Q_OBJECT

public:
    static UserUnauthorizedNotifier& instance();

    // Emits userUnauthorized() later, from the event loop of the main thread.
    void post();

signals:
    void userUnauthorized();

private:
    UserUnauthorizedNotifier() = default;
};

} // namespace qst
