#pragma once

#include <QString>

#include <functional>

namespace qst {

// Tells the person once that what the application keeps cannot be written to the disk (a full
// disk, a disk that refuses writes): one warning in the log and, for what matters to them, one
// desktop notice; not again for each write that fails after it, only once writes have worked
// again and then failed again. Main thread only.
class WriteFailureNotice {
public:
    // Shows a desktop notice: its title and its text.
    using Notify = std::function<void(const QString& summary, const QString& body)>;

    struct Words {
        // The warning, with "{}" where the failure goes.
        QString warning;
        // What the log says once writes work again.
        QString recovered;
        // The desktop notice; none without a title.
        QString summary;
        QString body;
        // Logged as an error rather than a warning.
        bool asError = false;
    };

    // `notify` shows the desktop notice; without it only the log is told.
    explicit WriteFailureNotice(Words words, Notify notify = {});

    // A write failed for `problem`: the first time since writes worked, the person is told, with
    // `body` as the notice's text where one is given (a text that says what is so for this
    // failure), else the text of the words.
    void failed(const QString& problem, const QString& body = {});
    // A write worked: after a failure, the log says so and the next failure is told again.
    void worked();
    // Whether the last write failed.
    bool failing() const { return failing_; }

private:
    Words words_;
    Notify notify_;
    bool failing_ = false;
};

} // namespace qst
