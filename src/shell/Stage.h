#pragma once

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace kivo {

class Form;

// A form full screen, for a TV or a projector: its whole client area drawn scaled up smoothly by
// the largest factor that fits the screen, centred on black. The form goes on working inside it,
// with the mouse, the keys and the focus, as in its own window.
class Stage : public QGraphicsView {
public:
    Stage(Form& form, QScreen* screen);
    // The form is handed back first: the scene would delete it with itself.
    ~Stage() override;

    // Hands the form back, a window of its own again though not yet shown, and hides the stage.
    void release();
    // Form::repaintNow for the form on the stage.
    void repaintNow();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    Form& form;
    QGraphicsProxyWidget* proxy;
};

} // namespace kivo
