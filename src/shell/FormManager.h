#pragma once

#include "Clock.h"
#include "HandlerGuard.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace kivo {

class Dialogs;
class Form;
class ScreenFonts;
class WindowSystem;

// The forms runtime: builds forms by name, shows and closes them, and decides when a form's
// Activate runs. The program ends when its last open form closes.
//
// Activate runs when a form becomes the program's active form: when it is shown, when the user
// comes back to it from another form, and when the active form closes and hands back to the one
// that was active before it. Dialogs are not forms, so closing one activates nothing.
//
// Naming rule: the old toolkit's members keep its names (Load, Show, Unload, App_Path); the rest follow Qt's.
class FormManager : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<Form*(FormManager&)>;

    FormManager(Dialogs& dialogs, ScreenFonts& fonts, QString appPath, Clock& clock = Clock::steady());
    ~FormManager() override;

    void registerForm(const QString& name, Factory factory);

    // Builds the form and runs its Load; a form already open is returned as it is. Nothing comes
    // back when Load failed and a test ended the program instead of std::exit.
    Form* Load(const QString& name);
    // Loads if needed, makes it visible and active; Activate has run when this returns.
    Form* Show(const QString& name);
    // Closes the form: it goes with its controls and timers, at once as far as anyone can tell.
    void Unload(Form* form);
    void Unload(const QString& name);

    bool isOpen(const QString& name) const { return find(name) != nullptr; }
    Form* find(const QString& name) const;
    template <class F> F* find(const QString& name) const { return dynamic_cast<F*>(find(name)); }
    // Raises the form above the others without making it active.
    void bringToFront(const QString& name);
    // Repaints every open form at once (Form::repaintNow), the active one last, and shows them
    // (WindowSystem::showRepaints): without a compositor, what a form uncovers as it shrinks is drawn
    // only by its owner, whose paint events would wait for the event loop.
    void repaintNow();
    Form* activeForm() const { return active; }
    int openCount() const { return static_cast<int>(open.size()); }

    Dialogs& dialogs() const { return dialogService; }
    // Every handler of the forms runs through it.
    HandlerGuard& handlers() { return guard; }
    ScreenFonts& fonts() const { return fontService; }
    WindowSystem& windowSystem() const { return *desktop; }
    // The program's folder, without a trailing separator.
    const QString& App_Path() const { return appPath; }

    // What animations pace their steps by.
    Clock& clock() const { return timeSource; }

    // Called by a form when the platform reports that it became the active window.
    void platformActivated(Form* form);
    // Called by a form when the window manager minimised or restored it.
    void platformStateChanged();

signals:
    void lastFormClosed();

private:
    void makeActive(Form* form);
    void handBackActivation();
    void listUnreachableForms();

    Dialogs& dialogService;
    ScreenFonts& fontService;
    std::unique_ptr<WindowSystem> desktop;
    QString appPath;
    Clock& timeSource;
    HandlerGuard guard;
    QHash<QString, Factory> factories;
    QHash<QString, Form*> open;
    QList<Form*> activationOrder; // most recently active last
    Form* active = nullptr;
    bool listingDue = false;
};

} // namespace kivo
