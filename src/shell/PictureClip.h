#pragma once

#include "LaterPicture.h"

#include <QPixmap>

#include <optional>

namespace kivo {

// One picture cut into a grid of equal cells, handing out the picture of a cell.
class PictureClip {
public:
    PictureClip(LaterPicture picture, int rows, int cols);

    // Starts reading a picture that was made to wait (LaterPicture::Start::Later).
    void startReading() { later.start(); }
    // Cell `index`, counted from 0 at the top-left, row by row.
    QPixmap GraphicCell(int index) const;
    // Cell edges fall on whole pixels at floor(k * size / count), so the cells tile the picture
    // with no gap and no overlap even when the size does not divide evenly.
    QRect cellRect(int index) const;

private:
    // The picture, taken at the first cell asked for.
    const QPixmap& cells() const;

    LaterPicture later;
    mutable std::optional<QPixmap> picture;
    int rows, cols;
};

} // namespace kivo
