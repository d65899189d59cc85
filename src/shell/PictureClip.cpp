/*
 * Computes cell edges in whole pixels and copies cells out of a pixmap that is converted once and
 * then kept.
 */
#include "PictureClip.h"

namespace kivo {

PictureClip::PictureClip(LaterPicture picture, int rows, int cols) : later(std::move(picture)), rows(rows), cols(cols)
{
}

const QPixmap& PictureClip::cells() const
{
    if (!picture)
        picture = later.take();
    return *picture;
}

QRect PictureClip::cellRect(int index) const
{
    const int row = index / cols;
    const int col = index % cols;
    const int w = cells().width();
    const int h = cells().height();
    // Multiplying before dividing spreads the remainder: 10 pixels in 3 columns give edges 0, 3, 6
    // and 10.
    const int left = col * w / cols;
    const int right = (col + 1) * w / cols;
    const int top = row * h / rows;
    const int bottom = (row + 1) * h / rows;
    return QRect(left, top, right - left, bottom - top);
}

QPixmap PictureClip::GraphicCell(int index) const
{
    return cells().copy(cellRect(index));
}

} // namespace kivo
