#include "QSTPlatform/linux/ImageSequenceSplashPlayer.h"

#include <QImageReader>

#include <algorithm>

namespace qst {

namespace {

// The file behind a clip's URL: ":/..." for a resource, the local path for a file URL.
QString fileOf(const QUrl& source)
{
    if (source.scheme() == QLatin1String("qrc")) {
        return QLatin1Char(':') + source.path();
    }
    return source.isLocalFile() ? source.toLocalFile() : QString();
}

// A frame without a delay of its own (or with a nonsensical one) stays this long, 25 frames a
// second, as the clip was made.
constexpr int kDefaultFrameDelayMs = 40;
constexpr int kLongestFrameDelayMs = 10'000;

} // namespace

ImageSequenceSplashPlayer::ImageSequenceSplashPlayer(QObject* parent) : SplashPlayer(parent)
{
    next_.setSingleShot(true);
    next_.setTimerType(Qt::PreciseTimer);
    connect(&next_, &QTimer::timeout, this, &ImageSequenceSplashPlayer::showNextFrame);
}

ImageSequenceSplashPlayer::~ImageSequenceSplashPlayer() = default;

void ImageSequenceSplashPlayer::load(const QUrl& source)
{
    next_.stop();
    playing_ = false;
    shown_ = 0;
    error_.clear();
    status_ = Status::unknown;
    const QString file = fileOf(source);
    if (file.isEmpty()) {
        fail(QStringLiteral("the clip %1 is not a local file").arg(source.toString()));
        return;
    }
    reader_ = std::make_unique<QImageReader>(file);
    if (!reader_->canRead()) {
        fail(QStringLiteral("the clip cannot be played: %1").arg(reader_->errorString()));
        return;
    }
    status_ = Status::readyToPlay;
}

SplashPlayer::TimeControlStatus ImageSequenceSplashPlayer::timeControlStatus() const
{
    return playing_ ? TimeControlStatus::playing : TimeControlStatus::paused;
}

void ImageSequenceSplashPlayer::play()
{
    if (playing_ || status_ != Status::readyToPlay || !reader_) {
        return;
    }
    playing_ = true;
    showNextFrame();
}

void ImageSequenceSplashPlayer::unload()
{
    next_.stop();
    playing_ = false;
    reader_.reset();
    // The last frame stays on screen.
}

void ImageSequenceSplashPlayer::showNextFrame()
{
    if (!reader_ || !playing_) {
        return;
    }
    // The reader says whether another frame follows only once it has read one: it is asked for
    // the next until it has none.
    QImage frame;
    if (!reader_->read(&frame)) {
        playing_ = false;
        if (shown_ == 0) {
            fail(QStringLiteral("the clip cannot be played: %1").arg(reader_->errorString()));
            return;
        }
        reader_.reset();
        emit didPlayToEndTime();
        return;
    }
    frame_ = std::move(frame);
    ++shown_;
    const int delay = reader_->nextImageDelay();
    next_.start(delay > 0 ? std::min(delay, kLongestFrameDelayMs) : kDefaultFrameDelayMs);
    emit frameChanged();
}

void ImageSequenceSplashPlayer::fail(const QString& why)
{
    next_.stop();
    playing_ = false;
    reader_.reset();
    status_ = Status::failed;
    error_ = why;
}

} // namespace qst
