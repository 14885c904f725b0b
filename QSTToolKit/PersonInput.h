#pragma once

#include <QObject>

namespace qst {

// Whether what the application does now answers the person: a key, click or touch of theirs that
// reached one of its windows (or its tray icon or menu) is being handled, until the event loop
// turns once more after it; or the person asked by another road (the tray's menu or icon where
// the panel tells of the click over D-Bus, a second start, an accessibility action) and a Request
// is alive. A window opened then may take the keys; one that the application opens by itself (a
// timer, an answer of the service) leaves them where the window manager's rules put them. Main
// thread only.
class PersonInput final : public QObject {
    Q_OBJECT
public:
    // Starts watching the application's input; later calls do nothing. Needs the application.
    static void watch();

    static bool isBeingAnswered();

    // What runs while it lives answers the person's own request.
    class Request {
    public:
        Request();
        ~Request();
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PersonInput(QObject* parent);

    // An input event of the person's is being handled (until the next turn of the event loop).
    bool handling_ = false;
    static inline PersonInput* instance_ = nullptr;
    static inline int requests_ = 0;
};

} // namespace qst
