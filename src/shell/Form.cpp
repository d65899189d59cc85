#include "Form.h"

#include "Colors.h"
#include "Controls.h"
#include "FormManager.h"
#include "Headless.h"
#include "Monitors.h"
#include "Stage.h"
#include "StandInFonts.h"
#include "Twips.h"
#include "WindowSystem.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <stdexcept>
#include <utility>

namespace kivo {

Form::Form(FormManager& forms, const QString& name) : QWidget(nullptr), manager(forms), formName(name)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(name);
}

Form::~Form()
{
    delete stage;
}

void Form::applyBounds(bool moved)
{
    if (moved) {
        move(bounds.topLeftInPixels());
        askedFramePlace = bounds.topLeftInPixels();
    }
    applySize();
}

void Form::applySize()
{
    if (startMaximized)
        return fillWorkArea();
    // The layout was drawn for this outer size; the window manager's frame, whatever it is, goes
    // around it rather than eating into the client area.
    const QSize size = bounds.sizeInPixels().expandedTo(QSize(1, 1));
    if (isHeadless())
        return resize(size);
    // Before the window manager has told where the frame is, Qt would put the client area where the
    // frame was meant to go; the frame stays where it is.
    const QPoint framePlace = askedFramePlace.value_or(pos());
    setFixedSize(size);
    placeFrameAt(framePlace);
}

void Form::placeFrameAt(QPoint place)
{
    // Once a window exists, Qt places its client area, reckoning the frame it last knew; asking
    // for the frame's place lets the window manager put it there, whatever frame it draws now.
    if (QWindow* window = windowHandle())
        manager.windowSystem().placeFrame(*window, place);
    else
        move(place);
    askedFramePlace = place;
}

void Form::letStartMaximized(bool on)
{
    // It takes the work area when it is shown, once the frame around it can be known.
    startMaximized = on;
}

void Form::fillWorkArea()
{
    areaFromDesktop = manager.windowSystem().fillUsableArea(*this);
    if (areaFromDesktop)
        return;
    // The frame covers the work area that the window manager offers, and the user cannot resize
    // the window: no manager maximises a window of fixed size alike, so the form does it itself.
    const QRect area = monitorArea();
    fittedFrame = manager.windowSystem().frameExtents(*this);
    bounds = {twips::fromPixels(area.left()), twips::fromPixels(area.top()), twips::fromPixels(area.width()),
              twips::fromPixels(area.height())};
    const QRect client = area.marginsRemoved(fittedFrame);
    if (!isHeadless())
        setFixedSize(client.size());
    // The client area's own place, which holds whatever frame the manager draws around it.
    setGeometry(client);
    fittedClient = client;
    fittedAt.start();
}

QRect Form::monitorArea() const
{
    const monitors::Desktop desktop = monitors::current();
    return desktop.areas.value(monitors::mostlyOn(bounds.inPixels(), desktop));
}

void Form::placeOnMonitor()
{
    // The manager's frame goes around the outer size, and it is the frame that must be seen.
    const QMargins frame = manager.windowSystem().frameExtents(*this);
    const QRect wanted(pos(), size().grownBy(frame));
    const QRect placed = monitors::keepOnMonitor(wanted, monitors::current());
    if (placed == wanted)
        return;
    bounds.left = twips::fromPixels(placed.left());
    bounds.top = twips::fromPixels(placed.top());
    // The native window exists, so a move places the client area, inside the frame now known.
    move(placed.topLeft() + QPoint(frame.left(), frame.top()));
    askedFramePlace = placed.topLeft();
}

void Form::moveEvent(QMoveEvent* event)
{
    // Some managers (xfwm4) keep the client area off the place asked for, by a part of their frame
    // that they do not report; the window then ends where the work area ends. Only the manager's
    // answer to the request counts, not a later move by the user or by another program.
    const QPoint offPlace = geometry().topLeft() - fittedClient.topLeft();
    if (startMaximized && isVisible() && !isHeadless() && fittedAt.isValid() && fittedAt.elapsed() < 1000 &&
        !fittedFrame.isNull() && qAbs(offPlace.x()) <= 16 && qAbs(offPlace.y()) <= 16 &&
        geometry().size() == fittedClient.size() && geometry().topLeft() != fittedClient.topLeft()) {
        fittedAt.invalidate();
        const QRect area = monitorArea();
        fittedClient =
            QRect(geometry().topLeft(), area.bottomRight() - QPoint(fittedFrame.right(), fittedFrame.bottom()));
        setFixedSize(fittedClient.size());
        setGeometry(fittedClient);
    }
    if (event->spontaneous())
        askedFramePlace.reset();
    keepInPlace();
    QWidget::moveEvent(event);
}

void Form::resizeEvent(QResizeEvent* event)
{
    // The desktop gave the window its usable area: the form's size is what it gave.
    if (areaFromDesktop) {
        bounds.width = twips::fromPixels(width());
        bounds.height = twips::fromPixels(height());
    }
    keepInPlace();
    QWidget::resizeEvent(event);
}

void Form::keepInPlace()
{
    // A window that covers the work area has no other place: moved or resized by a manager or
    // another program, it goes back once the moving stops. A manager that puts it at the same wrong
    // place again wins, so that the two never go on for ever.
    if (!startMaximized || !isVisible() || isHeadless() || fittedClient.isNull() || geometry() == fittedClient)
        return;
    QTimer::singleShot(100, this, [this, movedTo = geometry()] {
        if (!isVisible() || geometry() != movedTo || geometry() == fittedClient || movedTo == refusedPlace)
            return;
        refusedPlace = movedTo;
        setFixedSize(fittedClient.size());
        setGeometry(fittedClient);
    });
}

void Form::setVisible(bool visible)
{
    // Hidden, or closed, the form leaves its stage, which goes once the handler at work is over.
    if (!visible && stage) {
        stage->release();
        stage->deleteLater();
        stage = nullptr;
    }
    if (visible && !isVisible()) {
        if (!isHeadless()) {
            winId();
            manager.windowSystem().prepareToMap(*this, showInTaskbar, !startMaximized);
        }
        // After the hints above, which decide the frame that the manager will draw.
        if (startMaximized)
            fillWorkArea();
        else if (!isHeadless())
            placeOnMonitor();
    }
    const bool shown = visible && !isVisible();
    QWidget::setVisible(visible);
    if (shown && !isHeadless())
        manager.windowSystem().awaitShown(*this, areaFromDesktop);
}

void Form::letBackColor(std::int32_t color)
{
    backColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, colors::resolve(color));
    setPalette(p);
    setAutoFillBackground(true);
}

void Form::letForeColor(std::int32_t color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colors::resolve(color));
    setPalette(p);
}

void Form::useFont(const QString& name, double points, bool bold)
{
    fonts::use(*this, fonts::asked(name, points, bold));
}

void Form::letPicture(LaterPicture later)
{
    laterPicture = std::move(later);
    update();
}

void Form::fillBoxes(std::vector<FilledBox> boxes)
{
    drawing = std::move(boxes);
    update();
}

void Form::letIcon(const QString& name)
{
    QIcon icon;
    icon.addPixmap(readPixmap(QStringLiteral(":/images/%1.png").arg(name)));
    icon.addPixmap(readPixmap(QStringLiteral(":/images/%1-16.png").arg(name)));
    setWindowIcon(icon);
}

void Form::letBorder(Border border, bool minButton, bool maxButton)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (border == Border::FixedSingle)
        flags |= Qt::WindowSystemMenuHint;
    if (minButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (maxButton)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
}

void Form::chainTabOrder(std::initializer_list<QWidget*> order)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    for (QWidget* widget : order) {
        if (widget->focusPolicy() != Qt::NoFocus && widget->isEnabled() && !widget->isHidden()) {
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void Form::repaintNow()
{
    if (stage)
        return stage->repaintNow();
    if (testAttribute(Qt::WA_Mapped)) {
        repaint();
        return;
    }
    // Until the platform's first expose has been handled, repaint() draws nothing; a window just
    // shown is drawn into its backing store and put on the screen directly.
    QBackingStore* store = backingStore();
    if (!store || !isVisible())
        return;
    const QRect all(QPoint(), size());
    store->resize(size());
    store->beginPaint(all);
    render(store->paintDevice(), QPoint(), all);
    store->endPaint();
    store->flush(all);
}

void Form::letKeyPreview(bool on)
{
    if (on)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the program passes here; a key counts once, as it reaches the control that
    // has the focus, and not again as it goes on to the controls around it.
    if (event->type() != QEvent::KeyPress || watched != (focusWidget() ? focusWidget() : this))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A character without a key, as an input method or a test sends it, has nothing to preview.
    if (key->key() == 0)
        return false;
    if (key->isAutoRepeat())
        return keyTaken == key->key();
    int KeyCode = key->key();
    manager.handlers().run([&] { Form_KeyDown(KeyCode); });
    keyTaken = KeyCode == 0 ? std::optional<int>(key->key()) : std::nullopt;
    if (KeyCode != 0)
        return false;
    key->accept();
    return true;
}

void Form::showOnStage(bool on)
{
    if (on == isOnStage())
        return;
    if (on) {
        placeBeforeStage = pos();
        QScreen* shownOn = screen();
        hide();
        stage = new Stage(*this, shownOn);
        return;
    }
    hide();
    // The stage moved the form to its own corner.
    move(placeBeforeStage);
    askedFramePlace = placeBeforeStage;
    show();
    activateWindow();
}

QWidget& Form::onScreen()
{
    if (stage)
        return *stage;
    return *this;
}

void Form::runLater(int milliseconds, std::function<void()> callback)
{
    auto run = [this, callback = std::move(callback)] {
        if (manager.find(formName) == this)
            manager.handlers().run(callback);
    };
    // A queued call is posted to the form's thread, whichever thread asks; gone with the form.
    if (milliseconds == 0)
        QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
    else
        QTimer::singleShot(milliseconds, this, std::move(run));
}

bool Form::event(QEvent* e)
{
    if (e->type() == WindowSystem::frameChangeEvent()) {
        // The manager has drawn another frame than it said it would, or changed it since.
        if (startMaximized && isVisible() && manager.windowSystem().frameExtents(*this) != fittedFrame)
            fillWorkArea();
        return true;
    }
    if (e->type() == QEvent::WindowActivate)
        manager.platformActivated(this);
    if (e->type() == QEvent::WindowStateChange)
        manager.platformStateChanged();
    return QWidget::event(e);
}

void Form::closeEvent(QCloseEvent* event)
{
    // The title bar's close box: the form is unloaded, and no Click handler runs.
    event->ignore();
    manager.Unload(this);
}

void Form::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && defaultButton && defaultButton->isVisible() && defaultButton->isEnabled()) {
        defaultButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (laterPicture) {
        picture = twips::forScreen(laterPicture->take());
        laterPicture.reset();
    }
    if (!picture.isNull() || !drawing.empty()) {
        QPainter painter(this);
        if (!picture.isNull())
            painter.drawPixmap(0, 0, picture);
        for (const FilledBox& box : drawing) {
            const QRect rect(QPoint(twips::toPixels(box.x1), twips::toPixels(box.y1)),
                             QPoint(twips::toPixels(box.x2), twips::toPixels(box.y2)));
            painter.fillRect(rect, colors::resolve(box.color));
        }
    }
    if (!painted) {
        painted = true;
        runLater(0, [this] { Form_FirstPaint(); });
    }
}

Form& formOf(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        if (auto* form = qobject_cast<const Form*>(o))
            return const_cast<Form&>(*form);
    }
    throw std::logic_error("a control outside any form");
}

} // namespace kivo
