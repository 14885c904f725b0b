#pragma once

#include <QString>

#include <optional>

namespace qst {

// Where a browser window's address bar says its tab is, as the browser shows it while nobody edits
// the bar: what the bar held, without the keyboard focus, when the window came to show what it
// shows (its title and page), kept while the person edits the bar and while text typed there and
// not entered is left in it (a click in the page takes the focus and leaves the text). The bar
// follows the window's title a moment later: after a change, what it holds at first may still be
// the tab or page before, and what it comes to show next, without having had the focus since the
// change, is where the tab is.
class CommittedBar {
public:
    // The tab's address, given what the window shows now (`shown`), the bar's address and
    // whether the bar has the keyboard focus; none while it cannot be told.
    std::optional<QString> read(const QString& shown, const std::optional<QString>& address, bool focused);
    // The bar has been edited since the window came to show what it shows.
    bool edited() const { return edited_; }

private:
    std::optional<QString> shown_;
    std::optional<QString> committed_;
    bool edited_ = false;
    // What is committed is what the bar held at the first read after a change, and it has not
    // had the focus nor shown anything else since.
    bool provisional_ = false;
};

} // namespace qst
