/*
 * Sets up the program's forms for a test and takes them down again. A handler's error stops the
 * event loop and leaves its status behind instead of ending the process. A status still held at
 * destruction fails the test with the last message shown.
 */
#include "TestSupport.h"

#include "shell/Form.h"
#include "windows/Registration.h"

#include <QTest>

namespace kivo::test {

Program::Program(const QString& extraSql, QStringList fontNames) : database(extraSql), fonts(std::move(fontNames))
{
    manager = std::make_unique<FormManager>(dialogs, fonts, database.dir(), clock);
    QObject::connect(manager.get(), &FormManager::lastFormClosed, [this] { ++lastFormClosedSignals; });
    manager->handlers().setProgramEnd([this](int status) {
        programEnd = status;
        QCoreApplication::exit(status);
    });
    registerForms(*manager, systemInfo);
}

void Program::comeBackTo(Form* form)
{
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // Sent by hand as well, because a form that was already active gets no activation from the
    // platform.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form, &activate);
    QTRY_COMPARE(manager->activeForm(), form);
}

Program::~Program()
{
    if (programEnd) {
        const QString shown = dialogs.messages.isEmpty() ? QString() : dialogs.messages.last().prompt;
        QTest::qFail(qPrintable(QStringLiteral("a handler failed: ") + shown), __FILE__, __LINE__);
    }
    // Dropped explicitly so that the flush below also reaches deletions queued while the manager
    // goes down.
    manager.reset();
    // Forms closed during the test are deleted once the event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kivo::test
