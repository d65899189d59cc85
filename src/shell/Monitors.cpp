/*
 * Takes a snapshot of the monitors' usable areas and does rectangle arithmetic on it. Only
 * current() asks Qt; the other functions work on whatever Desktop they are given.
 */
#include "Monitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace kivo::monitors {

Desktop current()
{
    Desktop desktop;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        desktop.areas.append(screen->availableGeometry());
    // With no primary screen indexOf gives -1, raised here to 0.
    desktop.primary = std::max<qsizetype>(0, screens.indexOf(QGuiApplication::primaryScreen()));
    return desktop;
}

qsizetype mostlyOn(const QRect& frame, const Desktop& desktop)
{
    qsizetype best = desktop.primary;
    qint64 bestShare = 0;
    for (qsizetype i = 0; i < desktop.areas.size(); ++i) {
        const QRect shared = frame.intersected(desktop.areas[i]);
        // Disjoint rectangles share 0, which never beats bestShare, and on a tie the earlier
        // monitor stays.
        const qint64 share = qint64(shared.width()) * shared.height();
        if (share > bestShare) {
            best = i;
            bestShare = share;
        }
    }
    return best;
}

QRect keepOnMonitor(const QRect& frame, const Desktop& desktop)
{
    if (desktop.areas.isEmpty() || std::any_of(desktop.areas.begin(), desktop.areas.end(),
                                               [&](const QRect& area) { return area.contains(frame); }))
        return frame;
    const QRect area = desktop.areas[mostlyOn(frame, desktop)];
    // Clamped against the far edge first, so that a frame too large for the area keeps its title
    // bar and its left edge on it.
    const int left = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    // bottom() is top + height - 1, hence the + 1: in an area from 0 to 1039, a frame 300 high at
    // 900 moves to 740.
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return QRect(QPoint(left, top), frame.size());
}

} // namespace kivo::monitors
