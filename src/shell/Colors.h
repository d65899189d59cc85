#pragma once

#include <QColor>

#include <cstdint>

// Colours are 32-bit numbers: 0x00BBGGRR, or a system colour when the top bit is set. They are
// stored and copied as these numbers and resolved to the palette only when drawn.
namespace kivo::colors {

constexpr std::int32_t WindowBackground = static_cast<std::int32_t>(0x80000005u);
constexpr std::int32_t WindowText = static_cast<std::int32_t>(0x80000008u);
constexpr std::int32_t ButtonFace = static_cast<std::int32_t>(0x8000000Fu);

constexpr std::int32_t rgb(int r, int g, int b)
{
    return static_cast<std::int32_t>((b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF));
}

constexpr bool isSystemColor(std::int32_t color)
{
    return color < 0;
}

QColor resolve(std::int32_t color);
std::int32_t fromQColor(const QColor& color);

} // namespace kivo::colors
