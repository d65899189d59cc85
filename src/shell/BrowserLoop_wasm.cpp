#include "BrowserLoop.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <emscripten/emscripten.h>

#include <deque>
#include <memory>

namespace {

// The next frame, or a tenth of a second where the browser draws none, as in a hidden tab.
// JavaScript, which clang-format would break ("=>" apart).
// clang-format off
EM_ASYNC_JS(void, kivoNextFrame, (), {
    await new Promise(resolve => {
        requestAnimationFrame(resolve);
        setTimeout(resolve, 100);
    });
});
// clang-format on

} // namespace

namespace kivo::browserLoop {

namespace {

// The browser hands the platform's input to the windows at once, even while a handler waits.
// Between the platform and the windows it is kept here, a copy of each event, and handed on once
// the handler has returned: keys again through the platform's entry, so that shortcuts are
// looked up then; the mouse's events as they were, since the application has already counted
// their clicks.
class HeldInput final : public QObject {
public:
    static HeldInput& instance()
    {
        static HeldInput held;
        return held;
    }

    // For as long as one lives, input is held.
    class During {
    public:
        During() { ++instance().waits; }
        ~During() { instance().waitOver(); }
        During(const During&) = delete;
        During& operator=(const During&) = delete;
    };

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!event->spontaneous() || !watched->isWindowType() || !holding(event->type()))
            return false;
        switch (event->type()) {
        // Overridden, so that no shortcut runs now: it is looked up when its key is handed on.
        case QEvent::ShortcutOverride:
            event->accept();
            return true;
        // Touches the program's widgets leave to the application, which makes mouse events of
        // them, held in their turn.
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            event->ignore();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::Close:
            held.push_back({static_cast<QWindow*>(watched), std::unique_ptr<QEvent>(event->clone())});
            return true;
        default:
            return false;
        }
    }

private:
    HeldInput() { QCoreApplication::instance()->installEventFilter(this); }

    // While a handler waits; and, after it, whatever comes before what was held is handed on, except
    // a close, which may be the program's own.
    bool holding(QEvent::Type type) const
    {
        return waits > 0 || (!replaying && !held.empty() && type != QEvent::Close);
    }

    void waitOver()
    {
        if (--waits == 0 && !held.empty() && !replayDue) {
            replayDue = true;
            QMetaObject::invokeMethod(
                this, [this] { replay(); }, Qt::QueuedConnection);
        }
    }

    // From the event loop; a wait that runs it leaves it to the wait's own end.
    void replay()
    {
        replayDue = false;
        while (waits == 0 && !held.empty()) {
            const Held next = std::move(held.front());
            held.pop_front();
            if (!next.window)
                continue;
            replaying = true;
            if (next.event->type() == QEvent::KeyPress || next.event->type() == QEvent::KeyRelease) {
                const auto* key = static_cast<const QKeyEvent*>(next.event.get());
                QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
                    next.window, static_cast<ulong>(key->timestamp()), key->type(), key->key(), key->modifiers(),
                    key->text(), key->isAutoRepeat(), static_cast<ushort>(key->count()));
            } else {
                QCoreApplication::sendEvent(next.window, next.event.get());
            }
            replaying = false;
        }
    }

    struct Held {
        QPointer<QWindow> window;
        std::unique_ptr<QEvent> event;
    };
    std::deque<Held> held;
    int waits = 0;
    bool replaying = false;
    bool replayDue = false;
};

} // namespace

void sleepFor(std::chrono::milliseconds time)
{
    const HeldInput::During held;
    emscripten_sleep(static_cast<unsigned>(time.count()));
}

void awaitFrame()
{
    const HeldInput::During held;
    kivoNextFrame();
}

} // namespace kivo::browserLoop
