#include "Pictures.h"

namespace kivo {

LaterPicture::LaterPicture(const QString& file)
    : image(std::async(std::launch::async | std::launch::deferred, [file] {
          const QImage read(file);
          // Already in the form a pixmap holds, so that taking it converts nothing.
          return read.convertToFormat(read.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
      }))
{
}

QPixmap LaterPicture::take() const
{
    return QPixmap::fromImage(image.get());
}

} // namespace kivo
