#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace qst {

// An application's icon as the catalogue of installed applications keeps it: the file of its
// picture, read when the picture is shown. A catalogue lists hundreds of applications and shows a
// few of their icons at a time: kept decoded, each would take kilobytes for the life of the
// process.
class AppIcon {
public:
    explicit AppIcon(QString file) : file_(std::move(file)) { }

    const QString& file() const { return file_; }

    // The picture, scaled down to fit in `largest` when it is larger (as it is when `largest` is
    // empty); null when the file cannot be read as a picture.
    QImage image(const QSize& largest = QSize()) const;

    // The same file.
    bool operator==(const AppIcon&) const = default;

private:
    QString file_;
};

} // namespace qst
