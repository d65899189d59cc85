#include "Application.h"

#include "FormManager.h"
#include "StandInFonts.h"
#include "translations/QtTranslations.h"

#include <QStyleFactory>

#include <cstdlib>
#include <exception>

namespace kivo {

void applyPlatformLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    fonts::findStandIns();
    fonts::useForApplication(fonts::asked(QStringLiteral("MS Sans Serif"), 8.25));
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kivo"));
    setOrganizationName(QStringLiteral("Velmora"));
    setApplicationVersion(QStringLiteral("1.00"));
    setQuitOnLastWindowClosed(false);
    installQtTranslations();
    applyPlatformLook();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // The last resort: handlers run guarded, so only an error of the runtime itself comes here.
        if (!forms)
            std::exit(1);
        forms->handlers().fail(QString::fromUtf8(error.what()));
        return false;
    }
}

int Application::run(FormManager& manager, const QString& startupForm)
{
    forms = &manager;
    QObject::connect(
        &manager, &FormManager::lastFormClosed, this, [] { QApplication::exit(0); }, Qt::QueuedConnection);
    manager.handlers().run([&] { manager.Show(startupForm); });
    // A start-up failure has been shown, and ended the program unless a test ends it this way.
    if (manager.handlers().hasFailed())
        return 1;
    return exec();
}

} // namespace kivo
