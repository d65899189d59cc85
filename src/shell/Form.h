#pragma once

#include "LaterPicture.h"
#include "Twips.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace kivo {

class CommandButton;
class FormManager;
class Stage;

// A rectangle filled with one colour between two corners, in twips from the client area's top-left;
// the pixels at both corners are filled.
struct FilledBox {
    std::int32_t x1, y1, x2, y2;
    std::int32_t color;

    bool operator==(const FilledBox&) const = default;
};

// A top-level window of the program. Its bounds in twips are its place on the screen and its outer
// size; a maximised window's are the usable area of its monitor. A window whose place lies off
// every monitor is shown on the nearest place of the monitor it mostly lies on. Load runs when it
// is built, Activate whenever it becomes the program's active window (see FormManager), and
// FirstPaint once its first paint is done, when the window is on the screen; KeyDown, with the key
// preview on, for each key typed in the window. Its members are named by the controls' rule
// (Controls.h).
class Form : public QWidget, public twips::Placed {
    Q_OBJECT
public:
    enum class Border { FixedDialog, FixedSingle };

    Form(FormManager& forms, const QString& name);
    ~Form() override;

    const QString& name() const { return formName; }
    FormManager& forms() const { return manager; }

    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_FirstPaint() {}
    // `KeyCode` is the key as Qt names it (Qt::Key_Escape); set to 0, the key goes no further.
    virtual void Form_KeyDown(int& /*KeyCode*/) {}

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
    // Drawing on the window: the boxes filled in their order, over the picture and under every
    // control. The window keeps them, whatever its size, for every repaint until the next call
    // replaces them.
    void fillBoxes(std::vector<FilledBox> boxes);
    // The window icon from the pictures: NAME.png at 32 pixels with NAME-16.png beside it.
    void letIcon(const QString& name);
    void letBorder(Border border, bool minButton, bool maxButton);
    void letShowInTaskbar(bool show) { showInTaskbar = show; }
    bool getShowInTaskbar() const { return showInTaskbar; }
    void letStartMaximized(bool on);
    bool getStartMaximized() const { return startMaximized; }
    // Enter anywhere in the window presses it, unless the focused control takes Enter itself.
    void letDefaultButton(CommandButton* button) { defaultButton = button; }
    // The form sees each key before the control that has the focus does: KeyDown runs first. A key
    // held down runs it once, and its repeats go where the first press went.
    void letKeyPreview(bool on);

    // Full screen on the screen the window is on, the client area scaled up to fit (Stage.h); back
    // off the stage, the window is where it was, at its size.
    void showOnStage(bool on);
    bool isOnStage() const { return stage != nullptr; }
    // The window the form is shown in: its stage, or the form itself.
    QWidget& onScreen();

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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    void applyBounds(bool moved) override;

private:
    void applySize();
    void fillWorkArea();
    // The usable area of the monitor the window mostly lies on.
    QRect monitorArea() const;
    void placeOnMonitor();
    void placeFrameAt(QPoint place);
    void keepInPlace();

    FormManager& manager;
    QString formName;
    std::int32_t backColor = 0;
    // Until the first paint takes it.
    std::optional<LaterPicture> laterPicture;
    QPixmap picture;
    std::vector<FilledBox> drawing;
    bool startMaximized = false;
    bool showInTaskbar = true;
    // Whether the desktop, not the form, fits a maximised window to the usable area.
    bool areaFromDesktop = false;
    // The frame a maximised window was last fitted with; a new one means fitting it again.
    QMargins fittedFrame;
    QRect fittedClient;
    QElapsedTimer fittedAt;
    // Where a manager last moved the window against its will; twice there, and the manager wins.
    QRect refusedPlace;
    // Where the program last asked for the frame, until the platform tells where the window is:
    // meanwhile Qt reckons the frame's place from the client area it asked for and the frame it
    // learns of later, one frame off.
    std::optional<QPoint> askedFramePlace;
    CommandButton* defaultButton = nullptr;
    bool painted = false;
    // The key whose press KeyDown took, so that its repeats are taken too.
    std::optional<int> keyTaken;
    // Its own window while the form is on it; it goes with the form.
    Stage* stage = nullptr;
    // Where the window's frame stood when the form went on the stage.
    QPoint placeBeforeStage;
};

// The form that `object` lies on, found through its parents. Controls are built on forms only, so
// none is a fault of the program, thrown as such.
Form& formOf(const QObject* object);

} // namespace kivo
