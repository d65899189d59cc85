#include "Pictures.h"

#include <chrono>

namespace kivo {

LaterPicture::LaterPicture(const QString& file)
    : image(std::async(std::launch::async | std::launch::deferred, [file] {
          const QImage read(file);
          // Already in the form a pixmap holds, so that taking it converts nothing.
          return read.convertToFormat(read.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
      }))
{
    // With no thread, read now: the first take may come in a timer's tick, which must not wait on a file.
    if (image.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
        image.wait();
}

QPixmap LaterPicture::take() const
{
    return QPixmap::fromImage(image.get());
}

} // namespace kivo
