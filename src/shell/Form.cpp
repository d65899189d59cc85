#include "Form.h"

#include "Colors.h"
#include "Controls.h"
#include "FormManager.h"
#include "Twips.h"

#include <QBackingStore>
#include <QCloseEvent>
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

QSize Form::frameExtra() const
{
    // Known only once a window manager has framed the window; without one the frame is nothing.
    if (!isVisible())
        return {};
    const QSize extra = frameGeometry().size() - geometry().size();
    return extra.isValid() ? extra : QSize();
}

void Form::applyGeometry()
{
    const QSize outer(twips::toPixels(width), twips::toPixels(height));
    requestedClient = (outer - frameExtra()).expandedTo(QSize(1, 1));
    resize(requestedClient);
}

void Form::resizeEvent(QResizeEvent* event)
{
    // A size the platform chose (maximised, or a frame that appeared) becomes the window's own.
    if (size() != requestedClient) {
        const QSize outer = size() + frameExtra();
        width = twips::fromPixels(outer.width());
        height = twips::fromPixels(outer.height());
        requestedClient = size();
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
