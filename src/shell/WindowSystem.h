#pragma once

#include <QEvent>
#include <QMargins>
#include <QPoint>
#include <QWindow>

#include <memory>

class QWidget;

namespace kivo {

// What the forms need of the desktop that Qt has no call for. On X11, Xwayland included, it goes
// through the connection Qt already holds, on Windows through Qt's own Win32 windows, on a native
// Wayland desktop through Qt's window states; on the other platforms there is nothing to do.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Called once the window's native window exists and before it first maps, so that the window
    // manager knows from the start: the user cannot resize the window, nor move it unless `movable`
    // (where the manager lets the client say so), and unless `inTaskbar` no task bar or pager lists
    // it.
    virtual void prepareToMap(QWidget& window, bool inTaskbar, bool movable) = 0;

    // The frame the window manager puts around the window, asked for before it maps if need be;
    // none where no manager draws one, or where it will not tell.
    virtual QMargins frameExtents(QWidget& window) = 0;

    // Asks the desktop to give the window the usable area of its monitor, where only the desktop
    // knows that area; false where the program reckons the area and fills it itself.
    virtual bool fillUsableArea(QWidget& /*window*/) { return false; }

    // Returns once the desktop shows the window just shown, drawn at the size it was shown with,
    // or at the one the desktop gives where it is `sizedByDesktop` (fillUsableArea). A compositor
    // that places windows itself places one where its first picture fits: a handler that resized
    // the window before that picture had it placed for another size.
    virtual void awaitShown(QWidget& /*window*/, bool /*sizedByDesktop*/) {}

    // Puts the window's frame at `place`, whatever frame is drawn around it now.
    virtual void placeFrame(QWindow& window, QPoint place) { window.setFramePosition(place); }

    // A window kept off the task bar and pager comes into them (and into the window switcher of the
    // managers that leave such windows out), or goes off them again.
    virtual void listInTaskbar(QWidget& /*window*/, bool /*listed*/) {}

    // What the program has just repainted at once is on the screen when this returns. A desktop
    // shows a repaint as it is made; a page's is shown with the browser's next frame, which it draws
    // only when it has its event loop back.
    virtual void showRepaints() {}

    // Posted to a window when the window manager changes the frame around it.
    static QEvent::Type frameChangeEvent()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // The one for the platform the application runs on.
    static std::unique_ptr<WindowSystem> forPlatform();
};

// The native Wayland desktops' one, which forPlatform gives where Qt runs on Wayland.
std::unique_ptr<WindowSystem> waylandWindowSystem();

} // namespace kivo
