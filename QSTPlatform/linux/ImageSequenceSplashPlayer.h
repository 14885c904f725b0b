#pragma once

#include "QSTPlatform/SplashPlayer.h"

#include <QImage>
#include <QString>
#include <QTimer>

#include <memory>

class QImageReader;

namespace qst {

// The splash player over an animated image (the clip's frames, decoded once into a GIF when the
// artwork is made), read frame by frame with Qt's own image reader: no media framework and no
// video decoder is loaded into the application, which lives on long after its splash. Each frame
// stays on screen for the delay the image gives it; the clip plays once. Main thread only.
class ImageSequenceSplashPlayer final : public SplashPlayer {
    Q_OBJECT
public:
    explicit ImageSequenceSplashPlayer(QObject* parent = nullptr);
    ~ImageSequenceSplashPlayer() override;

    void load(const QUrl& source) override;
    Status status() const override { return status_; }
    TimeControlStatus timeControlStatus() const override;
    QString errorString() const override { return error_; }
    void play() override;
    void unload() override;
    QImage currentFrame() const override { return frame_; }

    // How many frames were shown since the last load.
    int shownFrameCount() const { return shown_; }

private:
    void showNextFrame();
    void fail(const QString& why);

    std::unique_ptr<QImageReader> reader_;
    QTimer next_;
    QImage frame_;
    Status status_ = Status::unknown;
    QString error_;
    bool playing_ = false;
    int shown_ = 0;
};

} // namespace qst
