#include "WindowSystem.h"

#include "Application.h"
#include "BrowserLoop.h"

#include <QApplication>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QWindow>
#include <private/qwindow_p.h>

#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <string>

namespace kivo {

namespace {

// The page has no fonts that Qt can read: the metric stand-ins of the desktop come in the program,
// added before the application looks for them.
void addStandIns()
{
    for (const char* face :
         {"LiberationSans-Regular", "LiberationSans-Bold", "LiberationSerif-Regular", "LiberationSerif-Bold"})
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(QLatin1String(face)));
}
Q_COREAPP_STARTUP_FUNCTION(addStandIns)

QJsonArray rect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// The program's windows as the page sees them, on the page's screen in Qt's pixels: each shown
// window by its form's name, with its title, its frame, and each named widget within it, those
// shown and those hidden apart.
std::string shownWindows()
{
    QJsonArray shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QJsonObject controls;
        QJsonObject hidden;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (!child->objectName().isEmpty())
                (child->isVisible() ? controls : hidden)[child->objectName()] =
                    rect(QRect(child->mapToGlobal(QPoint()), child->size()));
        }
        shown.append(QJsonObject{{QStringLiteral("name"), window->objectName()},
                                 {QStringLiteral("title"), window->windowTitle()},
                                 {QStringLiteral("frame"), rect(window->frameGeometry())},
                                 {QStringLiteral("client"), rect(QRect(window->mapToGlobal(QPoint()), window->size()))},
                                 {QStringLiteral("active"), window->isActiveWindow()},
                                 {QStringLiteral("controls"), controls},
                                 {QStringLiteral("hidden"), hidden}});
    }
    return QJsonDocument(shown).toJson(QJsonDocument::Compact).toStdString();
}

// The browser's platform draws the windows itself, frames included, on the page's screen. It has no
// task bar, and lets no window of fixed size be resized. The page hears of each window's paints,
// for its first frame.
class BrowserWindowSystem final : public QObject, public WindowSystem {
public:
    BrowserWindowSystem() { QCoreApplication::instance()->installEventFilter(this); }
    ~BrowserWindowSystem() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Qt shows every window full screen in a page unless told otherwise; a form keeps the place and
    // size of its layout, as on a desktop.
    void prepareToMap(QWidget& window, bool, bool) override
    {
        window.setWindowState(window.windowState() & ~Qt::WindowFullScreen);
    }

    QMargins frameExtents(QWidget& window) override
    {
        const QWindow* handle = window.windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }

    // Qt's browser platform puts the client area where the frame was asked to go, and tells the
    // window only later: the client area goes at once where the frame puts it.
    void placeFrame(QWindow& window, QPoint place) override
    {
        const QMargins frame = window.frameMargins();
        window.setPosition(place + QPoint(frame.left(), frame.top()));
    }

    void showRepaints() override { browserLoop::awaitFrame(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt's browser platform puts the client area where the frame was asked to go; the window
        // moves on by its frame, once, to where the frame was meant to be.
        if (event->type() == QEvent::Move && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            if (QWindowPrivate::get(window)->positionPolicy == QWindowPrivate::WindowFrameInclusive) {
                const QMargins frame = window->frameMargins();
                window->setPosition(window->position() + QPoint(frame.left(), frame.top()));
            }
        }
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            const emscripten::val painted = emscripten::val::module_property("kivoPainted");
            if (painted.typeOf().as<std::string>() == "function")
                painted(watched->objectName().toStdString());
        }
        return false;
    }
};

} // namespace

void choosePlatform() {}

std::unique_ptr<WindowSystem> WindowSystem::forPlatform()
{
    return std::make_unique<BrowserWindowSystem>();
}

} // namespace kivo

// For the page's script, as JSON in UTF-8, kept until the next call. A plain export, which the page
// can call while a dialog waits: the bindings' calls would answer only once it has closed.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kivoWindows()
{
    static std::string json;
    json = kivo::shownWindows();
    return json.c_str();
}
