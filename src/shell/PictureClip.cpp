#include "PictureClip.h"

namespace kivo {

PictureClip::PictureClip(QPixmap picture, int rows, int cols) : picture(std::move(picture)), rows(rows), cols(cols) {}

QRect PictureClip::cellRect(int index) const
{
    const int row = index / cols;
    const int col = index % cols;
    const int w = picture.width();
    const int h = picture.height();
    const int left = col * w / cols;
    const int right = (col + 1) * w / cols;
    const int top = row * h / rows;
    const int bottom = (row + 1) * h / rows;
    return QRect(left, top, right - left, bottom - top);
}

QPixmap PictureClip::GraphicCell(int index) const
{
    return picture.copy(cellRect(index));
}

} // namespace kivo
