#pragma once

#include <QList>
#include <QRect>

// Where a window's frame may lie when the desktop spans several monitors: the union of their areas
// has holes and edges that no monitor shows, where a title bar could be neither seen nor dragged.
namespace kivo::monitors {

// The usable area of each monitor (without the panels that the window manager keeps), and which one
// is the primary.
struct Desktop {
    QList<QRect> areas;
    qsizetype primary = 0;
};

// The desktop the application runs on now.
Desktop current();

// The monitor whose usable area holds the most of `frame`; the primary one where it holds none.
qsizetype mostlyOn(const QRect& frame, const Desktop& desktop);

// The frame where it is when it lies whole inside one monitor's usable area; otherwise moved the
// least distance that puts it whole inside the monitor it mostly lies on, its top-left corner first
// where it is the larger.
QRect keepOnMonitor(const QRect& frame, const Desktop& desktop);

} // namespace kivo::monitors
