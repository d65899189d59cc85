#include "Form.h"

#include "Colors.h"
#include "Controls.h"
#include "FormManager.h"
#include "Headless.h"
#include "Twips.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>

namespace kivo {

Form::Form(FormManager& forms, const QString& name) : QWidget(nullptr), manager(forms), formName(name)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(name);
}

void Form::setWidth(double twips)
{
    width = twips;
    applyGeometry();
}

void Form::setHeight(double twips)
{
    height = twips;
    applyGeometry();
}

void Form::Move(double l, double t, double w, double h)
{
    left = l;
    top = t;
    width = w;
    height = h;
    move(twips::toPixels(left), twips::toPixels(top));
    applyGeometry();
}

void Form::applyGeometry()
{
    // The layout was drawn for this outer size; the window manager's frame, whatever it is, goes
    // around it rather than eating into the client area.
    const QSize size(std::max(1, twips::toPixels(width)), std::max(1, twips::toPixels(height)));
    if (startMaximized || isHeadless())
        resize(size);
    else
        setFixedSize(size);
}

void Form::setStartMaximized(bool on)
{
    startMaximized = on;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    applyGeometry();
}

void Form::resizeEvent(QResizeEvent* event)
{
    // A maximised window takes the size the platform gives it, frame included.
    if (isMaximized()) {
        width = twips::fromPixels(frameGeometry().width());
        height = twips::fromPixels(frameGeometry().height());
    }
    QWidget::resizeEvent(event);
}

void Form::setBackColor(std::int32_t color)
{
    backColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, colors::resolve(color));
    setPalette(p);
    setAutoFillBackground(true);
}

void Form::setPicture(const QPixmap& pixmap)
{
    picture = twips::forScreen(pixmap);
    update();
}

void Form::setIcon(const QString& name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/%1.png").arg(name));
    icon.addFile(QStringLiteral(":/images/%1-16.png").arg(name));
    setWindowIcon(icon);
}

void Form::setBorder(Border border, bool minButton, bool maxButton)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (border == Border::FixedSingle)
        flags |= Qt::WindowSystemMenuHint;
    if (minButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (maxButton)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags | (windowFlags() & Qt::Tool));
}

void Form::setShowInTaskbar(bool show)
{
    // A tool window stays out of the task bar; the forms runtime counts it like any other window.
    setWindowFlag(Qt::Tool, !show);
}

void Form::setTabOrder(std::initializer_list<QWidget*> order)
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

void Form::Refresh()
{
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

bool Form::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        manager.platformActivated(this);
    return QWidget::event(e);
}

void Form::closeEvent(QCloseEvent* event)
{
    // The title bar's close box: the form is unloaded, and no Click handler runs.
    event->ignore();
    manager.close(this);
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
    if (!picture.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, picture);
    }
}

} // namespace kivo
