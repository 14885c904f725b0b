#include "QSTPlatform/linux/MediaSplashPlayer.h"

namespace qst {

MediaSplashPlayer::MediaSplashPlayer(QObject* parent) : SplashPlayer(parent)
{
    player_.setVideoSink(&sink_);
    connect(&sink_, &QVideoSink::videoFrameChanged, this, &MediaSplashPlayer::frameArrived);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) {
            emit didPlayToEndTime();
        }
    });
}

MediaSplashPlayer::~MediaSplashPlayer()
{
    player_.stop();
}

void MediaSplashPlayer::load(const QUrl& source)
{
    player_.setSource(source);
}

SplashPlayer::Status MediaSplashPlayer::status() const
{
    if (player_.error() != QMediaPlayer::NoError) {
        return Status::failed;
    }
    switch (player_.mediaStatus()) {
    case QMediaPlayer::InvalidMedia:
        return Status::failed;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::EndOfMedia:
        return Status::readyToPlay;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
        break;
    }
    return Status::unknown;
}

SplashPlayer::TimeControlStatus MediaSplashPlayer::timeControlStatus() const
{
    if (player_.playbackState() != QMediaPlayer::PlayingState) {
        return TimeControlStatus::paused;
    }
    switch (player_.mediaStatus()) {
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::StalledMedia:
        return TimeControlStatus::waitingToPlayAtSpecifiedRate;
    default:
        return TimeControlStatus::playing;
    }
}

QString MediaSplashPlayer::errorString() const
{
    if (player_.error() != QMediaPlayer::NoError) {
        return player_.errorString();
    }
    if (player_.mediaStatus() == QMediaPlayer::InvalidMedia) {
        return QStringLiteral("the clip cannot be played");
    }
    return {};
}

void MediaSplashPlayer::play()
{
    player_.play();
}

void MediaSplashPlayer::unload()
{
    player_.stop();
    player_.setSource(QUrl());
}

QImage MediaSplashPlayer::currentFrame() const
{
    // Frames are converted when drawn, not as they arrive: a frame that nobody draws costs nothing.
    if (imageStale_) {
        image_ = frame_.toImage();
        imageStale_ = false;
    }
    return image_;
}

void MediaSplashPlayer::frameArrived(const QVideoFrame& frame)
{
    if (!frame.isValid()) {
        return;
    }
    frame_ = frame;
    imageStale_ = true;
    emit frameChanged();
}

} // namespace qst
