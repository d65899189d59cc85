#include "Clock.h"

#include <QCoreApplication>
#include <QEvent>

#include <emscripten/emscripten.h>

namespace kivo {

namespace {

// While a handler waits, what a person does is kept from the program's windows, as the desktop
// keeps it while a handler runs: keys, the mouse, touches and the close boxes. The browser hands
// them over as they come, so they are dropped rather than left waiting.
class InputHeldBack : public QObject {
public:
    InputHeldBack() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputHeldBack() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            event->ignore();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
        }
    }
};

// A page's script that does not return to the browser freezes the tab and draws nothing: a wait
// hands the browser back its event loop, where its timers run and its frames are drawn, and comes
// back into the handler when it is over. Qt's own nested event loop would not wait while a window
// closed by the handler waits to be deleted.
class BrowserClock : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    void sleepUntil(TimePoint due) override
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now());
        if (left.count() <= 0)
            return;
        const InputHeldBack held;
        emscripten_sleep(static_cast<unsigned>(left.count()));
    }
};

} // namespace

Clock& Clock::steady()
{
    static BrowserClock clock;
    return clock;
}

} // namespace kivo
