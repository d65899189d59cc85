#pragma once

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

namespace kivo {

// What every control of a form shares: a place in twips within its container, colours held as
// numbers, and a font described by name, size and flags. The widget shows them in pixels.
class Control {
public:
    explicit Control(QWidget* self);
    virtual ~Control() = default;

    double Left() const { return left; }
    double Top() const { return top; }
    double Width() const { return width; }
    double Height() const { return height; }
    void setLeft(double twips);
    void setTop(double twips);
    void setWidth(double twips);
    void setHeight(double twips);
    void Move(double left, double top, double width, double height);

    bool Visible() const;

    std::int32_t ForeColor() const { return foreColor.value_or(0); }
    std::int32_t BackColor() const { return backColor.value_or(0); }
    void setForeColor(std::int32_t color);
    void setBackColor(std::int32_t color);

    QString FontName() const;
    double FontSize() const;
    bool FontBold() const;
    bool FontItalic() const;
    bool FontUnderline() const;
    // A new font name keeps size and flags.
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontBold(bool on);
    void setFontItalic(bool on);
    void setFontUnderline(bool on);
    void useFont(const QString& name, double points, bool bold = false, bool italic = false, bool underline = false);

protected:
    // Controls that size themselves to their contents recompute their size here.
    virtual void contentChanged() {}
    virtual QPalette::ColorRole foreRole() const { return QPalette::WindowText; }
    virtual QPalette::ColorRole backRole() const { return QPalette::Window; }
    // Takes the size from the widget's own size hint, in whole pixels.
    void fitToContents();

private:
    void applyGeometry();
    void applyColors();
    void changeFont(const std::function<void(QFont&)>& change);

    QWidget* self;
    double left = 0, top = 0, width = 0, height = 0;
    std::optional<std::int32_t> foreColor, backColor;
};

// Builds a control in its container at its place in twips, as a form's layout reads.
template <class C, class... Args>
C* place(QWidget* container, double left, double top, double width, double height, Args&&... args)
{
    auto* control = new C(container, std::forward<Args>(args)...);
    control->Move(left, top, width, height);
    return control;
}

class Label : public QLabel, public Control {
public:
    explicit Label(QWidget* container);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption);
    // Sizes itself to its caption and font, as a label with auto-size does.
    void setAutoSize(bool on);
    bool AutoSize() const { return autoSize; }
    // Opaque labels fill their background with BackColor; transparent ones show what lies beneath.
    void setOpaque(bool on);
    void setCentered(bool on);

    std::function<void()> onClick;
    std::function<void()> onDblClick;

protected:
    void contentChanged() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool autoSize = false;
    bool pressed = false;
};

class TextBox : public QLineEdit, public Control {
public:
    explicit TextBox(QWidget* container);

    QString Text() const { return text(); }
    // Assigning the text puts the caret at the start.
    void setText(const QString& text);
    void SetFocus();
    // The key string "{END}": the caret goes after the last character.
    void SendKeysEnd();

    // Runs for each character typed or committed by an input method, before the box takes it;
    // a code set to 0 discards the character.
    std::function<void(int& keyAscii)> onKeyPress;

protected:
    QPalette::ColorRole foreRole() const override { return QPalette::Text; }
    QPalette::ColorRole backRole() const override { return QPalette::Base; }
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Runs the handler over each character; returns what it lets through and whether it changed any.
    QString filter(const QString& typed, bool* changed);
};

class CommandButton : public QPushButton, public Control {
public:
    explicit CommandButton(QWidget* container);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }

    std::function<void()> onClick;

protected:
    QPalette::ColorRole foreRole() const override { return QPalette::ButtonText; }
    QPalette::ColorRole backRole() const override { return QPalette::Button; }
};

class CheckBox : public QCheckBox, public Control {
public:
    explicit CheckBox(QWidget* container);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    int Value() const { return isChecked() ? 1 : 0; }
    // Runs Click when the value changes, as a user's toggle does; the same value runs nothing.
    void setValue(int value);

    std::function<void()> onClick;
};

class ComboBox : public QComboBox, public Control {
public:
    explicit ComboBox(QWidget* container);

    // Appends at the end; the edit field keeps its text, as it starts empty.
    void AddItem(const QString& item);
    QString Text() const { return currentText(); }
    int ListCount() const { return count(); }
    QString List(int index) const { return itemText(index); }

    // Runs when the user picks an item from the list, never for typing in the edit field.
    std::function<void()> onClick;

protected:
    QPalette::ColorRole foreRole() const override { return QPalette::Text; }
    QPalette::ColorRole backRole() const override { return QPalette::Base; }
};

// A picture box draws its picture unscaled at its top-left corner and may hold other controls.
class PictureBox : public QLabel, public Control {
public:
    explicit PictureBox(QWidget* container);

    void setPicture(const QPixmap& picture);
    QPixmap Picture() const { return picture; }
    void setBorder(bool single);
    void setOpaque(bool on) { setAutoFillBackground(on); }

private:
    QPixmap picture;
};

// An image shows its picture at its natural size, or stretched to the control's size.
class Image : public QLabel, public Control {
public:
    explicit Image(QWidget* container);

    void setPicture(const QPixmap& picture);
    QPixmap Picture() const { return picture; }
    void setStretch(bool on);

private:
    QPixmap picture;
    bool stretch = false;
};

class Frame : public QGroupBox, public Control {
public:
    explicit Frame(QWidget* container);

    QString Caption() const { return title(); }
    void setCaption(const QString& caption) { setTitle(caption); }
};

// A straight line between two points of its container, in twips.
class Line : public QWidget {
public:
    Line(QWidget* container, double x1, double y1, double x2, double y2);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A progress gauge whose change notification runs from within the setting of its value.
class Gauge : public QProgressBar, public Control {
public:
    explicit Gauge(QWidget* container);

    std::int16_t Max() const { return max; }
    std::int16_t Value() const { return value; }
    void setMax(std::int16_t max);
    void setValue(std::int16_t value);

    std::function<void()> onChange;

private:
    std::int16_t max = 100;
    std::int16_t value = 0;
};

class Timer : public QObject {
public:
    explicit Timer(QObject* owner);

    int Interval() const { return timer.interval(); }
    void setInterval(int milliseconds) { timer.setInterval(milliseconds); }
    bool Enabled() const { return timer.isActive(); }
    // The first tick comes one interval after enabling; disabling stops it at once.
    void setEnabled(bool on);

    std::function<void()> onTimer;

private:
    QTimer timer;
};

} // namespace kivo
