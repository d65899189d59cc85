/*
 * Turns stored colour numbers into QColor for drawing, and back. System colours are looked up in
 * the application palette through systemRole; the others are unpacked byte by byte.
 */
#include "Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace kivo::colors {

namespace {

QPalette::ColorRole systemRole(int index)
{
    switch (index) {
    case 5:
        return QPalette::Base; // window background
    case 7:
        return QPalette::WindowText; // menu text
    case 8:
        return QPalette::Text; // window text
    case 13:
        return QPalette::Highlight;
    case 14:
        return QPalette::HighlightedText;
    case 15:
        return QPalette::Button; // button face
    case 16:
        return QPalette::Dark; // button shadow
    case 17:
        return QPalette::PlaceholderText; // grey text
    case 18:
        return QPalette::ButtonText;
    case 20:
        return QPalette::Light; // button highlight
    case 21:
        return QPalette::Shadow;
    case 22:
        return QPalette::Midlight;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    default:
        // An index without its own case, such as 0, takes the window colour.
        return QPalette::Window;
    }
}

} // namespace

QColor resolve(std::int32_t color)
{
    if (isSystemColor(color))
        return QGuiApplication::palette().color(systemRole(color & 0xFF));
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Drops alpha; a system colour that went through resolve comes back as a fixed number.
std::int32_t fromQColor(const QColor& color)
{
    return rgb(color.red(), color.green(), color.blue());
}

} // namespace kivo::colors
