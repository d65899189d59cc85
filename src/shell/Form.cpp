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

#include <stdexcept>

namespace kivo {

Form::Form(FormManager& forms, const QString& name) : QWidget(nullptr), manager(forms), formName(name)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(name);
}

void Form::applyBounds(bool moved)
{
    if (moved)
        move(bounds.topLeftInPixels());
    applySize();
}

void Form::applySize()
{
    // The layout was drawn for this outer size; the window manager's frame, whatever it is, goes
    // around it rather than eating into the client area.
    const QSize size = bounds.sizeInPixels().expandedTo(QSize(1, 1));
    if (startMaximized || isHeadless())
        resize(size);
    else
        setFixedSize(size);
}

void Form::letStartMaximized(bool on)
{
    startMaximized = on;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    applySize();
}

void Form::resizeEvent(QResizeEvent* event)
{
    // A maximised window takes the size the platform gives it, frame included.
    if (isMaximized()) {
        bounds.width = twips::fromPixels(frameGeometry().width());
        bounds.height = twips::fromPixels(frameGeometry().height());
    }
    QWidget::resizeEvent(event);
}

void Form::letBackColor(std::int32_t color)
{
    backColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, colors::resolve(color));
    setPalette(p);
    setAutoFillBackground(true);
}

void Form::letPicture(const QPixmap& pixmap)
{
    picture = twips::forScreen(pixmap);
    update();
}

void Form::letIcon(const QString& name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/%1.png").arg(name));
    icon.addFile(QStringLiteral(":/images/%1-16.png").arg(name));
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
    setWindowFlags(flags | (windowFlags() & Qt::Tool));
}

void Form::letShowInTaskbar(bool show)
{
    // A tool window stays out of the task bar; the forms runtime counts it like any other window.
    setWindowFlag(Qt::Tool, !show);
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
    if (!picture.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, picture);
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
