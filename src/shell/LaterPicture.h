#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <future>

namespace kivo {

// One of the program's own pictures, read as the PNG it is: asked to tell the format itself, Qt
// would load every image plugin it has to learn which of them reads it.
QImage readPicture(const QString& file);
QPixmap readPixmap(const QString& file);

// A picture file read and decoded on a thread of its own, so that the window that shows it goes on
// being made meanwhile. Where no thread can be had, it is read as it starts, so that taking it
// never reads a file.
class LaterPicture {
public:
    // At once, or on start() for a picture that the window does not show at first.
    enum class Start { Now, Later };

    explicit LaterPicture(const QString& file, Start when = Start::Now);
    // Starts the reading, unless it has started.
    void start();
    // Waits for the picture if it must, or reads it now if it was never started; on the GUI thread
    // alone.
    QPixmap take() const;

private:
    QString file;
    std::shared_future<QImage> image;
};

} // namespace kivo
