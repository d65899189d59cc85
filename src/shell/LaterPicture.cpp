#include "LaterPicture.h"

#include <QImageReader>

#include <chrono>

namespace kivo {

namespace {

std::shared_future<QImage> reading(const QString& file, std::launch policy)
{
    return std::async(policy, [file] {
        const QImage read = readPicture(file);
        // Already in the form a pixmap holds, so that taking it converts nothing.
        return read.convertToFormat(read.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_RGB32);
    });
}

bool notStarted(const std::shared_future<QImage>& image)
{
    return image.wait_for(std::chrono::seconds(0)) == std::future_status::deferred;
}

} // namespace

QImage readPicture(const QString& file)
{
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QPixmap readPixmap(const QString& file)
{
    return QPixmap::fromImage(readPicture(file));
}

LaterPicture::LaterPicture(const QString& file, Start when) : file(file), image(reading(file, std::launch::deferred))
{
    if (when == Start::Now)
        start();
}

void LaterPicture::start()
{
    if (!notStarted(image))
        return;
    image = reading(file, std::launch::async | std::launch::deferred);
    // With no thread, read now: the first take may come in a timer's tick, which must not wait on a file.
    if (notStarted(image))
        image.wait();
}

QPixmap LaterPicture::take() const
{
    return QPixmap::fromImage(image.get());
}

} // namespace kivo
