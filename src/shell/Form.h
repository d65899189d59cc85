#pragma once

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <initializer_list>

namespace kivo {

class CommandButton;
class FormManager;

// A top-level window of the program. Its place and outer size are kept in twips; Load runs when
// it is built and Activate whenever it becomes the program's active window (see FormManager).
class Form : public QWidget {
    Q_OBJECT
public:
    enum class Border { FixedDialog, FixedSingle };

    Form(FormManager& forms, const QString& name);

    const QString& name() const { return formName; }
    FormManager& forms() const { return manager; }

    virtual void Form_Load() {}
    virtual void Form_Activate() {}

    // The window's place on the screen and its outer size. A maximised window reads the size the
    // platform gave it, frame included.
    double Left() const { return left; }
    double Top() const { return top; }
    double Width() const { return width; }
    double Height() const { return height; }
    void setWidth(double twips);
    void setHeight(double twips);
    void Move(double left, double top, double width, double height);

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    void setBackColor(std::int32_t color);
    std::int32_t BackColor() const { return backColor; }
    // Drawn unscaled at the client area's top-left corner, under every control.
    void setPicture(const QPixmap& picture);
    // The window icon from the pictures: NAME.png at 32 pixels with NAME-16.png beside it.
    void setIcon(const QString& name);
    void setBorder(Border border, bool minButton, bool maxButton);
    void setShowInTaskbar(bool show);
    void setStartMaximized(bool on);
    bool StartMaximized() const { return startMaximized; }
    // Enter anywhere in the window presses it, unless the focused control takes Enter itself.
    void setDefaultButton(CommandButton* button) { defaultButton = button; }

    // Chains the controls in this tab order; the first that can take the focus has it on opening.
    void setTabOrder(std::initializer_list<QWidget*> order);

    // Repaints the whole window at once, without running the event loop.
    void Refresh();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyGeometry();

    FormManager& manager;
    QString formName;
    double left = 0, top = 0, width = 0, height = 0;
    std::int32_t backColor = 0;
    QPixmap picture;
    bool startMaximized = false;
    CommandButton* defaultButton = nullptr;
};

} // namespace kivo
