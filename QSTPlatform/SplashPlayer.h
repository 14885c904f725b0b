#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

namespace qst {

// The player of the splash clip: it loads one clip, says whether it is ready to play and whether
// it plays, and hands out the frame on screen. Main thread only.
class SplashPlayer : public QObject {
    Q_OBJECT
public:
    enum class Status {
        // Still loading.
        unknown,
        readyToPlay,
        // The clip cannot be played (missing decoder, corrupt file...); errorString() says why.
        failed,
    };

    enum class TimeControlStatus {
        paused,
        // Asked to play, but waiting for data (buffering).
        waitingToPlayAtSpecifiedRate,
        playing,
    };

    using QObject::QObject;

    // Starts loading the clip at `source`, replacing an earlier one. Nothing plays yet.
    virtual void load(const QUrl& source) = 0;
    virtual Status status() const = 0;
    virtual TimeControlStatus timeControlStatus() const = 0;
    // Why status() is failed; empty otherwise.
    virtual QString errorString() const = 0;
    virtual void play() = 0;
    // Stops and lets go of the clip and its decoder; the last frame stays.
    virtual void unload() = 0;
    // The frame on screen; a null image before the first.
    virtual QImage currentFrame() const = 0;

signals:
    void frameChanged();
    // The clip has played to its end.
    void didPlayToEndTime();
};

} // namespace qst
