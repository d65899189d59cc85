#include "WindowSystem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <memory>

namespace kivo {

namespace {

// A Wayland client knows neither where its window is nor which panels the compositor keeps on the
// screen: Qt's usable area is the whole output. The compositor maximises a window to the area it
// leaves free, and a tiling one (sway) gives that area to a window it does not float, which a
// window of fixed size would be.
class WaylandWindowSystem final : public WindowSystem {
public:
    void prepareToMap(QWidget&, bool, bool) override {}
    QMargins frameExtents(QWidget&) override { return {}; }

    bool fillUsableArea(QWidget& window) override
    {
        window.setMinimumSize(0, 0);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return true;
    }

    // The compositor takes the window up with its first picture, which Qt holds back until the
    // compositor has answered the window's creation. That answer is awaited, briefly, with no
    // timer and no user input handled meanwhile (what is posted already, such as a first paint's
    // handler, runs); then the picture goes out. A tiling compositor (sway) gives the window that
    // is to fill the usable area its size only once it has that picture, and the handler that
    // showed the window is to find that size: it is awaited too.
    void awaitShown(QWidget& window, bool sizedByDesktop) override
    {
        QWindow* handle = window.windowHandle();
        if (!handle)
            return;
        const QSize asked = window.size();
        const QDeadlineTimer deadline(std::chrono::milliseconds(500));
        const auto await = [&](const auto& done) {
            while (!done() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers, 10);
        };
        await([&] { return handle->isExposed(); });
        window.repaint();
        if (sizedByDesktop)
            await([&] { return window.size() != asked; });
        // What the handler at work then repaints, out of step with the compositor's frames, may
        // never reach the screen: the window is drawn whole once more when the handler is over.
        QTimer::singleShot(0, &window, qOverload<>(&QWidget::update));
    }
};

} // namespace

std::unique_ptr<WindowSystem> waylandWindowSystem()
{
    return std::make_unique<WaylandWindowSystem>();
}

} // namespace kivo
