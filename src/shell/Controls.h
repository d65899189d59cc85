#pragma once

#include "Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QTextLayout;

namespace kivo {

class HandlerGuard;

// Naming rule: an old-toolkit property is getName()/letName() (its Property Get/Let); no member takes a Qt name.
// The windows speak to their forms and controls through these members alone, never through the Qt
// widget beneath: what a window needs and the runtime lacks is added here.

// What every control of a form shares: a place in twips within its container, colours held as
// numbers, and a font described by name, size and flags. The widget shows them in pixels.
class Control : public twips::Placed {
public:
    explicit Control(QWidget* self);

    std::int32_t getForeColor() const { return foreColor.value_or(0); }
    std::int32_t getBackColor() const { return backColor.value_or(0); }
    void letForeColor(std::int32_t color);
    void letBackColor(std::int32_t color);

    QString getFontName() const;
    double getFontSize() const;
    bool getFontBold() const;
    bool getFontItalic() const;
    bool getFontUnderline() const;
    // A new font name keeps size and flags.
    void letFontName(const QString& name);
    void letFontSize(double points);
    void letFontBold(bool on);
    void letFontItalic(bool on);
    void letFontUnderline(bool on);
    void useFont(const QString& name, double points, bool bold = false, bool italic = false, bool underline = false);

    // The control's own settings, whatever its container's: a visible control in a hidden frame
    // shows as the frame does.
    bool getVisible() const;
    void letVisible(bool on);
    bool getEnabled() const;
    void letEnabled(bool on);

protected:
    // Controls that size themselves to their contents recompute their size here.
    virtual void contentChanged() {}
    virtual QPalette::ColorRole foreRole() const { return QPalette::WindowText; }
    virtual QPalette::ColorRole backRole() const { return QPalette::Window; }
    // Takes the size from the widget's own size hint, in whole pixels.
    void fitToContents();
    void applyBounds(bool moved) override;
    // Runs one of the control's handlers, if it has one, through its form's guard.
    void runHandler(const std::function<void()>& handler) const;

private:
    void applyColors();
    void changeFont(const std::function<void(QFont&)>& change);

    QWidget* self;
    HandlerGuard& handlers;
    std::optional<std::int32_t> foreColor, backColor;
};

// Builds a control in its container at its place in twips, as a form's layout reads, under the
// name that finds it again.
template <class C, class... Args>
C* place(QWidget* container, const QString& name, double left, double top, double width, double height, Args&&... args)
{
    auto* control = new C(container, std::forward<Args>(args)...);
    control->setObjectName(name);
    control->letBounds(left, top, width, height);
    return control;
}

class Label : public QLabel, public Control {
public:
    explicit Label(QWidget* container);

    QString getCaption() const { return text(); }
    void letCaption(const QString& caption);
    // Sizes itself to its caption and font, as a label with auto-size does.
    void letAutoSize(bool on);
    bool getAutoSize() const { return autoSize; }
    // Opaque labels fill their background with BackColor; transparent ones show what lies beneath.
    void letOpaque(bool on);
    void letCentered(bool on);
    // Breaks a caption too long for the label's width into lines.
    void letWordWrap(bool on) { setWordWrap(on); }
    // Shows the whole caption within the label: wrapped at word boundaries and anywhere inside a
    // word too long for a line, and drawn in a smaller size of the label's font where its lines
    // would run past the bottom, down to a size still easy to read.
    void letFitCaption(bool on);
    // A fitted caption's lines as the label draws them, those that lie wholly within it; any other
    // caption whole.
    QStringList shownLines() const;

    std::function<void()> onClick;
    std::function<void()> onDblClick;

protected:
    void contentChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Lays the fitted caption out within the label's contents.
    void layOutFitted(QTextLayout& layout) const;
    // Lays out the letters a caption is made of in the label's font, so that the first caption
    // finds the face, its shaping and the letters' widths at hand.
    void prepareFont() const;

    // The size a fitted caption was last drawn in, and what it was fitted for: the flames above
    // the band repaint it at every tick, and finding the size takes a layout for each step down.
    struct Fitted {
        QString text;
        QFont font;
        QSize area;
        qreal points = 0;
    };

    bool autoSize = false;
    bool fitCaption = false;
    bool fontPrepared = false;
    mutable std::optional<Fitted> fitted;
    bool leftButtonDown = false;
};

class TextBox : public QLineEdit, public Control {
public:
    explicit TextBox(QWidget* container);

    QString getText() const { return text(); }
    // Assigning the text puts the caret at the start.
    void letText(const QString& text);
    void takeFocus();
    // The key string "{END}": the caret goes after the last character.
    void sendKeysEnd();

    // Runs for each character typed or committed by an input method, before the box takes it;
    // a code set to 0 discards the character.
    std::function<void(int& keyAscii)> onKeyPress;
    // While it answers true, an input method's text being composed is never drawn in the box:
    // only the finished character reaches KeyPress.
    std::function<bool()> hidesComposition;
    // While it answers true, nothing is pasted: not the clipboard by its keys, nor the X selection
    // by the middle button. Otherwise the box pastes as usual.
    std::function<bool()> refusesPaste;
    // While `pixels` answers more than 0, the text cursor is drawn that many pixels wide; otherwise
    // as the style draws it.
    void widenCaret(std::function<int()> pixels);

protected:
    QPalette::ColorRole foreRole() const override { return QPalette::Text; }
    QPalette::ColorRole backRole() const override { return QPalette::Base; }
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class CaretStyle;

    // The box's own editing keys, but for a paste while pasting is refused.
    void editAsUsual(QKeyEvent* event);
    // Runs the handler over each character; returns what it lets through and whether it changed any.
    QString filter(const QString& typed, bool* changed);

    std::function<int()> caretWidth;
};

class CommandButton : public QPushButton, public Control {
public:
    explicit CommandButton(QWidget* container);

    QString getCaption() const { return text(); }
    void letCaption(const QString& caption) { setText(caption); }
    // True while a Click runs that the mouse gave, rather than a key or the access key.
    bool clickedWithMouse() const { return mouseClicking; }

    std::function<void()> onClick;

protected:
    QPalette::ColorRole foreRole() const override { return QPalette::ButtonText; }
    QPalette::ColorRole backRole() const override { return QPalette::Button; }
    // Enter presses the focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool mouseClicking = false;
};

class CheckBox : public QCheckBox, public Control {
public:
    explicit CheckBox(QWidget* container);

    QString getCaption() const { return text(); }
    void letCaption(const QString& caption) { setText(caption); }
    int getValue() const { return isChecked() ? 1 : 0; }
    // Runs Click when the value changes, as a user's toggle does; the same value runs nothing.
    void letValue(int value);

    std::function<void()> onClick;
};

class ComboBox : public QComboBox, public Control {
public:
    explicit ComboBox(QWidget* container);

    // The old toolkit's AddItem: appends at the end; the edit field keeps its text, as it starts empty.
    void appendItem(const QString& item);
    QString getText() const { return currentText(); }
    int getListCount() const { return count(); }
    QString getList(int index) const { return itemText(index); }

    // Runs when the user picks an item from the list: with the mouse or the keys in the open list,
    // or with the arrow keys or the mouse wheel on the closed one. Text typed into the edit field
    // runs nothing, however the field is left.
    std::function<void()> onClick;

    void showPopup() override;

protected:
    QPalette::ColorRole foreRole() const override { return QPalette::Text; }
    QPalette::ColorRole backRole() const override { return QPalette::Base; }
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Sees the open list close, however it closes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the open list wide enough to show each item whole.
    void widenList();

    // True while the user is choosing from the list, so that the box's activation is a Click.
    bool choosing = false;
};

// A picture box draws its picture unscaled at its top-left corner and may hold other controls.
class PictureBox : public QLabel, public Control {
public:
    explicit PictureBox(QWidget* container);

    void letPicture(const QPixmap& pixmap);
    QPixmap getPicture() const { return original; }
    void letBorder(bool single);
    void letOpaque(bool on) { setAutoFillBackground(on); }
    // A tab stop takes the focus from Tab and from a click; a picture box starts as none.
    void letTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

private:
    QPixmap original;
};

// An image shows its picture at its natural size, or stretched to the control's size.
class Image : public QLabel, public Control {
public:
    explicit Image(QWidget* container);

    void letPicture(const QPixmap& pixmap);
    QPixmap getPicture() const { return original; }
    void letStretch(bool on);

private:
    QPixmap original;
    bool stretch = false;
};

class Frame : public QGroupBox, public Control {
public:
    explicit Frame(QWidget* container);

    QString getCaption() const { return title(); }
    void letCaption(const QString& caption) { setTitle(caption); }
};

// A straight line between two points of its container, in twips.
class Line : public QWidget {
public:
    Line(QWidget* container, const QString& name, double x1, double y1, double x2, double y2);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A progress gauge whose change notification runs from within the setting of its value. It draws
// the bar alone: a percentage would need its window repainted at every step.
class Gauge : public QProgressBar, public Control {
public:
    explicit Gauge(QWidget* container);

    std::int16_t getMax() const { return gaugeMax; }
    std::int16_t getValue() const { return gaugeValue; }
    void letMax(std::int16_t max);
    void letValue(std::int16_t value);

    // Repaints its window at once, without the event loop (Form::repaintNow), and shows it, when the
    // bar has grown or shrunk by a pixel since it was last drawn; a repaint for every step would cost
    // more than the steps.
    void repaintNow();

    std::function<void()> onChange;

private:
    // As the style draws it: the value's share of the contents' width, in whole pixels.
    qint64 barLength() const;

    std::int16_t gaugeMax = 100;
    std::int16_t gaugeValue = 0;
    std::optional<qint64> drawnBar;
};

class Timer : public QObject {
public:
    Timer(QObject* owner, const QString& name);

    int getInterval() const { return timer.interval(); }
    void letInterval(int milliseconds) { timer.setInterval(milliseconds); }
    bool getEnabled() const { return timer.isActive(); }
    // The first tick comes one interval after enabling; disabling stops it at once.
    void letEnabled(bool on);

    std::function<void()> onTimer;

private:
    HandlerGuard& handlers;
    QTimer timer;
};

} // namespace kivo
