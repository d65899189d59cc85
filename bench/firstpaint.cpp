// Preloaded into a program whose start-up is measured, so the program itself stays as shipped.
// When the top-level widget named by FIRSTPAINT_WIDGET has painted for the first time and the X
// server has taken that paint, it writes the monotonic clock in nanoseconds to the descriptor
// FIRSTPAINT_FD and ends the process.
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

class FirstPaint : public QObject {
public:
    FirstPaint(QString widget, int fd) : QObject(QCoreApplication::instance()), widget(std::move(widget)), fd(fd) {}

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Paint && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->isWindow() && receiver->objectName() == widget) {
            seen = true;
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
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        dprintf(fd, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        _exit(0);
    }

    QString widget;
    int fd;
    bool seen = false;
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
