/*
 * Loads Qt's Portuguese catalogue from the program's resources and installs it.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace kivo {

bool installQtTranslations()
{
    // The application object must exist by now, since it becomes the translator's owner.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral(":/translations/qtbase_pt_BR.qm"))) {
        qWarning("Kivo: the Portuguese texts of the standard dialogs are missing; they stay in English.");
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace kivo
