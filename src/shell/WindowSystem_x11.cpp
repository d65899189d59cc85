#include "WindowSystem.h"

#include "Application.h"
#include "LatinTitle.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <thread>
#include <vector>

namespace kivo {

namespace {

class NoWindowSystem final : public WindowSystem {
public:
    void prepareToMap(QWidget&, bool, bool) override {}
    QMargins frameExtents(QWidget&) override { return {}; }
};

class X11WindowSystem final : public QObject, public WindowSystem, public QAbstractNativeEventFilter {
public:
    explicit X11WindowSystem(xcb_connection_t* connection) : connection(connection)
    {
        askForAtoms();
        QCoreApplication::instance()->installNativeEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~X11WindowSystem() override
    {
        if (atoms.empty()) {
            for (const auto& cookie : atomCookies)
                xcb_discard_reply(connection, cookie.sequence);
        }
        QCoreApplication::instance()->removeEventFilter(this);
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    // Every window's title, the dialogs' too, once Qt has written it: a window about to map, or
    // one whose title changed, or whose unsaved mark came or went, since Qt writes the title again.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::WindowTitleChange || type == QEvent::ModifiedChange) &&
            watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->testAttribute(Qt::WA_WState_Created) && widget->windowHandle())
                writeLatinName(static_cast<xcb_window_t>(widget->winId()), widget->windowHandle()->title());
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            redrawOnceSettled(static_cast<const xcb_configure_notify_event_t*>(message)->window);
            return false;
        }
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->atom == atom("_NET_FRAME_EXTENTS")) {
            if (QWidget* window = QWidget::find(change->window))
                QCoreApplication::postEvent(window, new QEvent(frameChangeEvent()));
        }
        return false;
    }

    void prepareToMap(QWidget& window, bool inTaskbar, bool movable) override
    {
        const auto target = static_cast<xcb_window_t>(window.winId());
        // Both properties are asked for before either answer is awaited: one round trip for two.
        const auto hints = askProperty(target, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"));
        const auto states = askProperty(target, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        takeAwayFunctions(target, answer<std::uint32_t>(hints), Resize | (movable ? 0U : Move), ResizeHandles);
        const auto current = answer<xcb_atom_t>(states);
        if (!inTaskbar)
            writeSkipStates(target, current, true);
        listed[target] = inTaskbar;
        xcb_flush(connection);
    }

    void listInTaskbar(QWidget& window, bool listed) override
    {
        const auto target = static_cast<xcb_window_t>(window.winId());
        // Asked again with what it already has, a manager does nothing: the request is spared.
        if (const auto known = this->listed.find(target); known != this->listed.end() && known->second == listed)
            return;
        this->listed[target] = listed;
        if (window.isVisible() && managerSupports("_NET_WM_STATE")) {
            // Once the window is managed, its states are the manager's, changed on request: remove
            // (0) or add (1) both, asked by an application (1).
            askManager(target, "_NET_WM_STATE",
                       {listed ? 0U : 1U, atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER"), 1U});
        } else {
            writeSkipStates(target, property<xcb_atom_t>(target, atom("_NET_WM_STATE"), XCB_ATOM_ATOM), !listed);
        }
        xcb_flush(connection);
    }

    QMargins frameExtents(QWidget& window) override
    {
        const auto target = static_cast<xcb_window_t>(window.winId());
        const xcb_atom_t frameExtentsAtom = atom("_NET_FRAME_EXTENTS");
        std::vector<std::uint32_t> frame = property<std::uint32_t>(target, frameExtentsAtom, XCB_ATOM_CARDINAL);
        if (frame.size() != 4 && managerSupports("_NET_REQUEST_FRAME_EXTENTS")) {
            // The manager answers by setting the property; a short, bounded wait, without the
            // event loop, so that no other handler runs meanwhile.
            askManager(target, "_NET_REQUEST_FRAME_EXTENTS", {});
            xcb_flush(connection);
            for (int attempt = 0; attempt < 50 && frame.size() != 4; ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
                frame = property<std::uint32_t>(target, frameExtentsAtom, XCB_ATOM_CARDINAL);
            }
        }
        if (frame.size() != 4)
            return {};
        // The manager counts in the screen's pixels, the widgets in Qt's scaled ones.
        const qreal ratio = window.devicePixelRatioF();
        const auto scaled = [ratio](std::uint32_t pixels) { return qRound(pixels / ratio); };
        return QMargins(scaled(frame[0]), scaled(frame[2]), scaled(frame[1]), scaled(frame[3]));
    }

private:
    // A compositing manager (mutter) that falls behind a handler resizing a window step by step
    // takes up the window's picture anew after the last resize, and what was drawn before that
    // never reaches the screen: the window is drawn whole once more when the manager has been
    // quiet for a while.
    void redrawOnceSettled(xcb_window_t target)
    {
        QWidget* window = QWidget::find(target);
        if (!window || !window->isWindow())
            return;
        auto* settle = window->findChild<QTimer*>(QStringLiteral("redrawOnceSettled"), Qt::FindDirectChildrenOnly);
        if (!settle) {
            settle = new QTimer(window);
            settle->setObjectName(QStringLiteral("redrawOnceSettled"));
            settle->setSingleShot(true);
            settle->setInterval(std::chrono::milliseconds(250));
            QObject::connect(settle, &QTimer::timeout, window, qOverload<>(&QWidget::update));
        }
        settle->start();
    }

    xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root; }

    void askManager(xcb_window_t target, const char* type, const std::array<std::uint32_t, 5>& data)
    {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = target;
        request.type = atom(type);
        std::copy(data.begin(), data.end(), request.data.data32);
        xcb_send_event(connection, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&request));
    }

    bool managerSupports(const char* name)
    {
        const std::vector<xcb_atom_t> supported = property<xcb_atom_t>(root(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
        return std::find(supported.begin(), supported.end(), atom(name)) != supported.end();
    }

    enum MotifBits : std::uint32_t {
        HasFunctions = 1,
        HasDecorations = 2,
        All = 1,
        Resize = 2,
        Move = 4,
        ResizeHandles = 4
    };

    // Qt's Motif hints offer resizing and resize handles to every window, and some managers (icewm)
    // go by them rather than by the fixed size hints; `hints` are the ones the window has.
    void takeAwayFunctions(xcb_window_t target, std::vector<std::uint32_t> hints, std::uint32_t functions,
                           std::uint32_t decorations)
    {
        const xcb_atom_t motif = atom("_MOTIF_WM_HINTS");
        hints.resize(std::max<std::size_t>(hints.size(), 5));
        // Items 1 and 2, the functions and the decorations: an absent one allows everything, and
        // one with All set lists what it takes away.
        const auto without = [&](std::size_t item, std::uint32_t present, std::uint32_t taken) {
            if (!(hints[0] & present))
                hints[item] = All;
            hints[item] = (hints[item] & All) ? 0x7e & ~hints[item] & ~taken : hints[item] & ~taken;
            hints[0] |= present;
        };
        without(1, HasFunctions, functions);
        without(2, HasDecorations, decorations);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, motif, motif, 32,
                            static_cast<std::uint32_t>(hints.size()), hints.data());
    }

    // Before a window maps, and wherever no manager runs, its _NET_WM_STATE is the client's own to
    // write; Qt keeps the atoms it finds there when it adds its own at the map. `atoms` are the
    // states the window has.
    void writeSkipStates(xcb_window_t target, std::vector<xcb_atom_t> atoms, bool skip)
    {
        const xcb_atom_t state = atom("_NET_WM_STATE");
        for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
            const xcb_atom_t skipState = atom(name);
            const auto found = std::find(atoms.begin(), atoms.end(), skipState);
            if (skip && found == atoms.end())
                atoms.push_back(skipState);
            else if (!skip && found != atoms.end())
                atoms.erase(found);
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    }

    // Qt writes the title's UTF-8 bytes when the locale is not UTF-8 (LANG=C), in a property typed
    // STRING, which is Latin-1. _NET_WM_NAME, which the managers read first, stays Qt's UTF-8.
    void writeLatinName(xcb_window_t target, const QString& title)
    {
        const QByteArray latin = latinTitle(title);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(latin.size()), latin.constData());
        xcb_flush(connection);
    }

    // An atom stays the same for the connection's life, and asking the server for one is a round
    // trip: all the names are asked at once, while the program starts, and the answers are read
    // when the first one is needed, by which time they have come.
    static constexpr std::array AtomNames{
        "_NET_FRAME_EXTENTS",         "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTED", "_NET_WM_STATE",
        "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",   "_MOTIF_WM_HINTS"};

    void askForAtoms()
    {
        for (std::size_t i = 0; i < AtomNames.size(); ++i)
            atomCookies[i] =
                xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(AtomNames[i])), AtomNames[i]);
        xcb_flush(connection);
    }

    xcb_atom_t atom(std::string_view name)
    {
        if (atoms.empty()) {
            atoms.resize(AtomNames.size());
            for (std::size_t i = 0; i < AtomNames.size(); ++i) {
                xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, atomCookies[i], nullptr);
                atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
                std::free(reply);
            }
        }
        const auto known = std::find(AtomNames.begin(), AtomNames.end(), name);
        return known != AtomNames.end() ? atoms[static_cast<std::size_t>(known - AtomNames.begin())]
                                        : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        return xcb_get_property(connection, 0, window, name, type, 0, 1024);
    }

    // A property of 32-bit items, empty when the window has none.
    template <class Item> std::vector<Item> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        return answer<Item>(askProperty(window, name, type));
    }

    template <class Item> std::vector<Item> answer(xcb_get_property_cookie_t cookie)
    {
        std::vector<Item> items;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const Item*>(xcb_get_property_value(reply));
            items.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return items;
    }

    xcb_connection_t* connection;
    std::array<xcb_intern_atom_cookie_t, AtomNames.size()> atomCookies{};
    // Empty until the answers are read.
    std::vector<xcb_atom_t> atoms;
    // Whether each window was last put on the task bar or kept off it.
    std::map<xcb_window_t, bool> listed;
};

} // namespace

void choosePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

std::unique_ptr<WindowSystem> WindowSystem::forPlatform()
{
    // The headless platform answers as X11 too, without a connection.
    auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (x11 && x11->connection())
        return std::make_unique<X11WindowSystem>(x11->connection());
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return waylandWindowSystem();
    return std::make_unique<NoWindowSystem>();
}

} // namespace kivo
