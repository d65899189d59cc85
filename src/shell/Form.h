#pragma once

#include "Pictures.h"
#include "Twips.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

namespace kivo {

class CommandButton;
class FormManager;

// A top-level window of the program. Its bounds in twips are its place on the screen and its outer
// size; a maximised window's are the work area that the window manager offers. Load runs when it
// is built, Activate whenever it becomes the program's active window (see FormManager), and
// FirstPaint once its first paint is done, when the window is on the screen, and Resize whenever
// its size changes. Its members are named
// by the controls' rule (Controls.h).
class Form : public QWidget, public twips::Placed {
    Q_OBJECT
public:
    enum class Border { FixedDialog, FixedSingle };

    Form(FormManager& forms, const QString& name);

    const QString& name() const { return formName; }
    FormManager& forms() const { return manager; }

    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_FirstPaint() {}
    virtual void Form_Resize() {}

    QString getCaption() const { return windowTitle(); }
    void letCaption(const QString& caption) { setWindowTitle(caption); }
    void letBackColor(std::int32_t color);
    std::int32_t getBackColor() const { return backColor; }
    // The text colour of the controls that have none of their own.
    void letForeColor(std::int32_t color);
    // The font of the controls that have none of their own.
    void useFont(const QString& name, double points, bool bold = false);
    // Drawn unscaled at the client area's top-left corner, under every control.
    void letPicture(LaterPicture picture);
    // The window icon from the pictures: NAME.png at 32 pixels with NAME-16.png beside it.
    void letIcon(const QString& name);
    void letBorder(Border border, bool minButton, bool maxButton);
    void letShowInTaskbar(bool show) { showInTaskbar = show; }
    bool getShowInTaskbar() const { return showInTaskbar; }
    void letStartMaximized(bool on);
    bool getStartMaximized() const { return startMaximized; }
    // Enter anywhere in the window presses it, unless the focused control takes Enter itself.
    void letDefaultButton(CommandButton* button) { defaultButton = button; }

    // Chains the controls in this tab order; the first that can take the focus has it on opening.
    void chainTabOrder(std::initializer_list<QWidget*> order);

    // The old toolkit's Refresh: repaints the whole window at once, without running the event loop.
    void repaintNow();

    // Runs `callback` through the handler guard from the event loop, `milliseconds` from now, unless
    // the form has been closed by then. With no delay it may be called from any thread.
    void runLater(int milliseconds, std::function<void()> callback);

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    void applyBounds(bool moved) override;

private:
    void applySize();
    void fillWorkArea();
    void placeFrameAt(QPoint place);
    void keepInPlace();

    FormManager& manager;
    QString formName;
    std::int32_t backColor = 0;
    // Until the first paint takes it.
    std::optional<LaterPicture> laterPicture;
    QPixmap picture;
    bool startMaximized = false;
    bool showInTaskbar = true;
    // The frame a maximised window was last fitted with; a new one means fitting it again.
    QMargins fittedFrame;
    QRect fittedClient;
    QElapsedTimer fittedAt;
    // Where a manager last moved the window against its will; twice there, and the manager wins.
    QRect refusedPlace;
    CommandButton* defaultButton = nullptr;
    bool painted = false;
};

// The form that `object` lies on, found through its parents. Controls are built on forms only, so
// none is a fault of the program, thrown as such.
Form& formOf(const QObject* object);

} // namespace kivo
