// Preloaded into a program whose start-up is measured, so the program itself stays as shipped.
// When the top-level widget named by FIRSTPAINT_WIDGET has painted for the first time and the X
// server has taken that paint, it writes to the descriptor FIRSTPAINT_FD the monotonic clock in
// nanoseconds at each phase of the start-up, and ends the process. The phases: the libraries
// loaded, the application object made, the window shown, its first paint, the paint on screen.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Preloaded libraries are set up after the program's own, just before its main.
long long loaded = 0;
__attribute__((constructor)) void markLoaded()
{
    loaded = monotonicNs();
}

class FirstPaint : public QObject {
public:
    FirstPaint(QString widget, int fd)
        : QObject(QCoreApplication::instance()), widget(std::move(widget)), fd(fd), application(monotonicNs())
    {
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (painted || !receiver->isWidgetType() || !static_cast<QWidget*>(receiver)->isWindow() ||
            receiver->objectName() != widget)
            return false;
        if (event->type() == QEvent::Show && !shown)
            shown = monotonicNs();
        if (event->type() == QEvent::Paint) {
            painted = monotonicNs();
            // Runs once the whole window, children included, has painted and its backing store
            // has gone out to the display.
            QTimer::singleShot(0, this, &FirstPaint::report);
        }
        return false;
    }

private:
    void report()
    {
        // A round trip: the server has handled every request sent before it, the picture included.
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* connection = x11->connection();
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        }
        dprintf(fd, "%lld %lld %lld %lld %lld\n", loaded, application, shown, painted, monotonicNs());
        _exit(0);
    }

    QString widget;
    int fd;
    long long application;
    long long shown = 0;
    long long painted = 0;
};

void install()
{
    const char* widget = std::getenv("FIRSTPAINT_WIDGET");
    const char* fd = std::getenv("FIRSTPAINT_FD");
    if (!widget || !fd)
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaint(QString::fromUtf8(widget), std::atoi(fd)));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
