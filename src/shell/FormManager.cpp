#include "FormManager.h"

#include "Form.h"
#include "Headless.h"
#include "WindowSystem.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kivo {

namespace {

void raiseWindow(Form* form)
{
    if (!isHeadless())
        form->onScreen().raise();
}

void bringUp(Form* form)
{
    raiseWindow(form);
    form->onScreen().activateWindow();
}

} // namespace

FormManager::FormManager(Dialogs& dialogs, ScreenFonts& fonts, QString appPath, Clock& clock)
    : dialogService(dialogs), fontService(fonts), desktop(WindowSystem::forPlatform()), appPath(std::move(appPath)),
      timeSource(clock), guard(dialogs)
{
}

FormManager::~FormManager()
{
    const auto forms = open.values();
    open.clear();
    activationOrder.clear();
    active = nullptr;
    qDeleteAll(forms);
}

void FormManager::registerForm(const QString& name, Factory factory)
{
    factories.emplace(name, std::move(factory));
}

Form* FormManager::find(const QString& name) const
{
    return open.value(name, nullptr);
}

Form* FormManager::Load(const QString& name)
{
    if (Form* form = find(name))
        return form;
    const auto factory = factories.find(name);
    if (factory == factories.end())
        throw std::logic_error("no form named " + name.toStdString());
    Form* form = (*factory)(*this);
    open.insert(name, form);
    guard.run([form] { form->Form_Load(); });
    if (guard.hasFailed()) {
        open.remove(name);
        delete form;
        return nullptr;
    }
    return form;
}

Form* FormManager::Show(const QString& name)
{
    Form* form = Load(name);
    if (!form)
        return nullptr;
    form->show();
    bringUp(form);
    makeActive(form);
    platformStateChanged();
    return find(name);
}

void FormManager::Unload(const QString& name)
{
    if (Form* form = find(name))
        Unload(form);
}

void FormManager::Unload(Form* form)
{
    if (!form || find(form->name()) != form)
        return;
    open.remove(form->name());
    activationOrder.removeAll(form);
    const bool wasActive = form == active;
    if (wasActive)
        active = nullptr;
    // Timers stop now; the widgets go once the handler that closed the form has returned.
    for (QTimer* timer : form->findChildren<QTimer*>())
        timer->stop();
    form->hide();
    form->deleteLater();
    platformStateChanged();
    // Decided once the closing handler has returned: it may still open another form.
    if (open.isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (open.isEmpty())
                emit lastFormClosed();
        });
    else if (wasActive)
        QTimer::singleShot(0, this, [this] { handBackActivation(); });
}

void FormManager::handBackActivation()
{
    // Something else became active meanwhile (a form shown by the same handler): it stands.
    if (active || activationOrder.isEmpty())
        return;
    Form* previous = activationOrder.last();
    bringUp(previous);
    makeActive(previous);
}

void FormManager::bringToFront(const QString& name)
{
    // Only the stacking changes: the active form stays active.
    if (Form* form = find(name))
        raiseWindow(form);
}

void FormManager::repaintNow()
{
    for (Form* form : std::as_const(open)) {
        if (form != active && form->isVisible())
            form->repaintNow();
    }
    if (active)
        active->repaintNow();
    desktop->showRepaints();
}

void FormManager::platformActivated(Form* form)
{
    // The platform reports activation late and sometimes twice, also for windows shown by the
    // program itself; only a form that still holds the focus when the report is handled counts.
    QTimer::singleShot(0, this, [this, guarded = QPointer<Form>(form)] {
        if (!guarded || find(guarded->name()) != guarded || guarded == active)
            return;
        const QWindow* focus = QGuiApplication::focusWindow();
        if (focus && focus == guarded->onScreen().windowHandle())
            makeActive(guarded);
    });
}

void FormManager::platformStateChanged()
{
    // Decided once the handler has returned, when the forms it showed and closed have settled.
    if (listingDue)
        return;
    listingDue = true;
    QTimer::singleShot(0, this, [this] { listUnreachableForms(); });
}

void FormManager::listUnreachableForms()
{
    listingDue = false;
    if (isHeadless())
        return;
    // Off the task bar, a window is reached by a click alone, and several managers leave it out of
    // their window switcher too: under another window of the program, or minimised, it is listed.
    const auto showing = [](Form* form) { return form->isVisible() && !form->onScreen().isMinimized(); };
    const auto shown = std::count_if(open.cbegin(), open.cend(), showing);
    for (Form* form : std::as_const(open)) {
        if (form->getShowInTaskbar() || !form->isVisible())
            continue;
        desktop->listInTaskbar(form->onScreen(), form->onScreen().isMinimized() || shown > 1);
    }
}

void FormManager::makeActive(Form* form)
{
    if (form == active)
        return;
    active = form;
    activationOrder.removeAll(form);
    activationOrder.append(form);
    guard.run([form] { form->Form_Activate(); });
}

} // namespace kivo
