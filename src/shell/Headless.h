#pragma once

#include <QGuiApplication>

namespace kivo {

// The headless platform has no stacking and no size hints, and warns each time it is asked for them.
inline bool isHeadless()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace kivo
