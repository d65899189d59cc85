/*
 * Checks how a window's frame is fitted onto a set of monitors, with plain rectangles and no real
 * screens. Each Desktop constant holds the monitors' areas and the index of the primary one. The
 * data functions fill tables of frames, and the test functions pass each row to keepOnMonitor or
 * mostlyOn and compare the result.
 */
#include "shell/Monitors.h"

#include <QTest>

using kivo::monitors::Desktop;

// Lets a QVariant carry a Desktop, which addColumn and QFETCH need. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Desktop)

namespace {

// A laptop beside a taller screen, their bottoms aligned; the taller one is the primary.
const Desktop Stepped{{QRect(0, 256, 1024, 768), QRect(1024, 0, 1536, 1024)}, 1};
// The same with a panel along the bottom of each.
const Desktop SteppedWithPanels{{QRect(0, 256, 1024, 740), QRect(1024, 0, 1536, 996)}, 1};
const Desktop Single{{QRect(0, 0, 1280, 1024)}, 0};

} // namespace

// Where a window's frame goes on the monitors: where it is, or the least move onto one of them.
class TestMonitors : public QObject {
    Q_OBJECT
private slots:
    void aFrameStaysWholeOnOneMonitor_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("on the one monitor: stays") << Single << QRect(222, 109, 432, 458) << QRect(222, 109, 432, 458);
        QTest::newRow("whole on the taller monitor: stays")
            << Stepped << QRect(1100, 10, 432, 458) << QRect(1100, 10, 432, 458);
        QTest::newRow("above the laptop: down to its top")
            << Stepped << QRect(222, 109, 432, 458) << QRect(222, 256, 432, 458);
        QTest::newRow("above the laptop with a panel: down to its top")
            << SteppedWithPanels << QRect(136, 125, 429, 412) << QRect(136, 256, 429, 412);
        // The frame spans x 800 to 1200: 224 pixels on the laptop, 176 on the other. Its right
        // edge moves to 1024, so x becomes 1024 - 400 = 624.
        QTest::newRow("astride, mostly on the laptop: left, onto it")
            << Stepped << QRect(800, 300, 400, 300) << QRect(624, 300, 400, 300);
        QTest::newRow("astride, mostly on the taller one: right, onto it")
            << Stepped << QRect(900, 300, 400, 300) << QRect(1024, 300, 400, 300);
        // The laptop's free area ends at 256 + 740 = 996, so the frame's top goes to 996 - 300 =
        // 696.
        QTest::newRow("below the laptop's panel: up above it")
            << SteppedWithPanels << QRect(100, 800, 400, 300) << QRect(100, 696, 400, 300);
        QTest::newRow("on no monitor: onto the primary")
            << Stepped << QRect(-900, -900, 400, 300) << QRect(1024, 0, 400, 300);
        // The size is kept even when it cannot fit; the frame then runs past the right and bottom
        // edges.
        QTest::newRow("larger than its monitor: its top-left corner on it")
            << Stepped << QRect(-50, 200, 1200, 900) << QRect(0, 256, 1200, 900);
    }
    void aFrameStaysWholeOnOneMonitor()
    {
        QFETCH(Desktop, desktop);
        QFETCH(QRect, frame);
        QFETCH(QRect, placed);
        QCOMPARE(kivo::monitors::keepOnMonitor(frame, desktop), placed);
    }

    void aWindowBelongsToTheMonitorItMostlyLiesOn_data()
    {
        QTest::addColumn<QRect>("frame");
        // The rows must stream exactly this type, hence qsizetype(0) and not a bare 0, which would
        // be an int.
        QTest::addColumn<qsizetype>("monitor");
        QTest::newRow("the wizard's restored place: the laptop") << QRect(62, 92, 712, 401) << qsizetype(0);
        QTest::newRow("the laptop's whole area: the laptop") << QRect(0, 256, 1024, 768) << qsizetype(0);
        QTest::newRow("more on the taller one") << QRect(1000, 300, 400, 300) << qsizetype(1);
        // The frame ends at y 200 and the laptop starts at 256, so it touches neither monitor.
        QTest::newRow("on neither: the primary") << QRect(0, 0, 300, 200) << qsizetype(1);
    }
    void aWindowBelongsToTheMonitorItMostlyLiesOn()
    {
        QFETCH(QRect, frame);
        QFETCH(qsizetype, monitor);
        QCOMPARE(kivo::monitors::mostlyOn(frame, Stepped), monitor);
    }
};

QTEST_APPLESS_MAIN(TestMonitors)
#include "test_monitors.moc"
