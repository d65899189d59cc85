/*
 * A double-click on lblopt shows the welcome message, then opens the loading window and the
 * configuration wizard.
 */
#include "Form1.h"

#include "shell/Dialogs.h"
#include "shell/FormManager.h"

#include <QStringList>

namespace kivo {

void Form1::lblopt_DblClick()
{
    const QString welcome =
        QStringList{
            QStringLiteral("Bem-Vindo ao config do Velmora KIVO"),
            QStringLiteral("Este produto foi feito baseado nos programas:"),
            QStringLiteral("TREMOZ E VALKUR"),
            QStringLiteral("Mas esta foi a primeira versão para windows que eu VI"),
            QStringLiteral("A distribuição desta é gratuita"),
        }
            .join(QChar('\n'));
    forms().dialogs().MsgBox(welcome, Dialogs::Critical, QStringLiteral("Velmora Corporation"));
    // Opened before the wizard, whose Form_Activate looks for this window to drive its gauge.
    forms().Show(formNames::Frmcarrega);
    forms().Show(formNames::FrmConfig);
    // The window unloads itself once its gauge is full, so it may already be gone.
    if (forms().isOpen(formNames::Frmcarrega))
        forms().bringToFront(formNames::Frmcarrega);
}

} // namespace kivo
