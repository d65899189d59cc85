#include "WindowSystem.h"

#include "Application.h"

#include <QWidget>
#include <QWindow>

namespace kivo {

namespace {

// Windows draws the frames itself and says so before a window shows; it never changes one behind
// the program's back, so no frame change is ever posted.
class Win32WindowSystem final : public WindowSystem {
public:
    Win32WindowSystem() { owner.create(); }

    // Windows lets the user move any window with a title bar; the form puts itself back.
    void prepareToMap(QWidget& window, bool inTaskbar, bool /*movable*/) override
    {
        QWindow* handle = window.windowHandle();
        // A thin frame without a sizing border, so the user cannot resize the window.
        handle->setFlag(Qt::MSWindowsFixedSizeDialogHint);
        // A top-level window owned by another has no task bar button, yet Alt+Tab still reaches
        // it through its owner. Qt sets the owner from the transient parent at each show.
        if (!inTaskbar)
            handle->setTransientParent(&owner);
    }

    // None on the headless platform, which makes no native window.
    QMargins frameExtents(QWidget& window) override
    {
        const QWindow* handle = window.windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }

private:
    // Never shown: it lends the windows kept off the task bar an owner.
    QWindow owner;
};

} // namespace

void choosePlatform() {}

std::unique_ptr<WindowSystem> WindowSystem::forPlatform()
{
    return std::make_unique<Win32WindowSystem>();
}

} // namespace kivo
