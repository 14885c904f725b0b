#pragma once

#include "QSTPlatform/SplashPlayer.h"

#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace qst {

// The splash player over Qt Multimedia (GStreamer on Linux). Frames go to a video sink rather
// than a video surface, so that the software scene graph can draw them.
class MediaSplashPlayer final : public SplashPlayer {
    Q_OBJECT
public:
    explicit MediaSplashPlayer(QObject* parent = nullptr);
    ~MediaSplashPlayer() override;

    void load(const QUrl& source) override;
    Status status() const override;
    TimeControlStatus timeControlStatus() const override;
    QString errorString() const override;
    void play() override;
    void unload() override;
    QImage currentFrame() const override;

private:
    void frameArrived(const QVideoFrame& frame);

    QMediaPlayer player_;
    QVideoSink sink_;
    QVideoFrame frame_;
    mutable QImage image_;
    mutable bool imageStale_ = false;
};

} // namespace qst
