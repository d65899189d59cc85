#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <future>

namespace kivo {

// A picture file read and decoded on a thread of its own from the moment it is named, so that the
// window that shows it goes on being made meanwhile. Where no thread can be had, it is read at once,
// so that taking it never reads a file.
class LaterPicture {
public:
    explicit LaterPicture(const QString& file);
    // Waits for the picture if it must; on the GUI thread alone.
    QPixmap take() const;

private:
    std::shared_future<QImage> image;
};

} // namespace kivo
