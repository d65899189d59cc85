#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace kivo {

// The modal dialogs the program uses. Each waits until the user is done with it.
class Dialogs {
public:
    static constexpr int OkOnly = 0;
    static constexpr int Critical = 16;
    static inline const QString AppTitle = QStringLiteral("Kivo");

    virtual ~Dialogs() = default;

    // Lines are separated by a line feed; style 16 adds the stop icon. `details`, the engine's own
    // words on a fault, stay out of the prompt, behind the box's details button.
    virtual void MsgBox(const QString& prompt, int style = OkOnly, const QString& title = AppTitle,
                        const QString& details = {}) = 0;
    // The typed text, or "" when cancelled.
    virtual QString InputBox(const QString& prompt, const QString& title) = 0;
    // The chosen colour as 0x00BBGGRR, or nothing when the user cancels.
    virtual std::optional<std::int32_t> ShowColor() = 0;
};

// The forms' dialogs on Qt's message box, input dialog and colour chooser.
class QtFormDialogs : public Dialogs {
public:
    // The window that each dialog is owned by, asked as the dialog opens: the one whose handler opens
    // it. Unset, or where it answers none, the application's active window, which is none just after
    // another dialog has closed.
    void ownedBy(std::function<QWidget*()> owner);

    void MsgBox(const QString& prompt, int style, const QString& title, const QString& details) override;
    QString InputBox(const QString& prompt, const QString& title) override;
    std::optional<std::int32_t> ShowColor() override;

private:
    QWidget* owner() const;

    std::function<QWidget*()> ownerNow;
};

} // namespace kivo
