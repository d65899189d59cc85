/*
 * Keeps the families of the last count, so indexes hold until the next one.
 */
#include "ScreenFonts.h"

#include <QFontDatabase>

namespace kivo {

int QtScreenFonts::FontCount()
{
    families = QFontDatabase::families();
    return static_cast<int>(families.size());
}

QString QtScreenFonts::Fonts(int index)
{
    if (families.isEmpty())
        FontCount();
    return families.value(index);
}

} // namespace kivo
