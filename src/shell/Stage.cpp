/*
 * Embeds the form in a graphics scene through a proxy and scales the view to fit the screen. The
 * constructor makes the whole move, and each resize fits the scale again. release() must take the
 * form out before the scene goes, so the destructor calls it too.
 */
#include "Stage.h"

#include "Form.h"
#include "FormManager.h"
#include "WindowSystem.h"

#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QScreen>

#include <algorithm>

namespace kivo {

Stage::Stage(Form& form, QScreen* screen) : QGraphicsView(new QGraphicsScene), form(form)
{
    // A view does not own its scene; as a child, the scene is deleted with the stage.
    scene()->setParent(this);
    setObjectName(form.objectName() + QStringLiteral("Stage"));
    setWindowTitle(form.windowTitle());
    setWindowIcon(form.windowIcon());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundBrush(Qt::black);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // A part drawn alone at a scale that is not whole would leave seams along its edges.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    proxy = scene()->addWidget(&form);
    proxy->setPos(0, 0);
    scene()->setSceneRect(proxy->boundingRect());

    setScreen(screen);
    setGeometry(screen->geometry());
    winId();
    form.forms().windowSystem().listInTaskbar(*this, form.getShowInTaskbar());
    showFullScreen();
    form.show();
    scene()->setFocusItem(proxy, Qt::ActiveWindowFocusReason);
    activateWindow();
}

Stage::~Stage()
{
    release();
}

void Stage::release()
{
    // The proxy is already empty when the destructor follows an earlier release().
    if (proxy->widget())
        proxy->setWidget(nullptr);
    hide();
}

void Stage::repaintNow()
{
    viewport()->repaint();
}

void Stage::fit()
{
    const QSizeF client = proxy->size();
    // The smaller ratio keeps the whole client area visible: 800 by 600 on 1920 by 1080 gives
    // min(2.4, 1.8) = 1.8, with 240 black pixels on either side.
    const qreal factor = std::min(viewport()->width() / client.width(), viewport()->height() / client.height());
    setTransform(QTransform::fromScale(factor, factor));
    centerOn(proxy);
}

void Stage::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    fit();
}

bool Stage::event(QEvent* event)
{
    // The stage is the top-level window here, so it reports being minimised or restored on the
    // form's behalf.
    if (event->type() == QEvent::WindowStateChange)
        form.forms().platformStateChanged();
    return QGraphicsView::event(event);
}

void Stage::closeEvent(QCloseEvent* event)
{
    // The window manager's close: the form closes, as with its own close box.
    event->ignore();
    form.forms().Unload(&form);
}

} // namespace kivo
