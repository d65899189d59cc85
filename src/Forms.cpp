/*
 * Teaches the form manager to build the program's windows on request, pairing each window's name
 * with a factory that receives the manager.
 */
#include "Forms.h"

#include "credits/frmAbout.h"
#include "oracle/Form1.h"
#include "shell/FormManager.h"
#include "wizard/FrmConfig.h"
#include "wizard/Frmcarrega.h"

namespace kivo {

void registerForms(FormManager& forms, SystemInfo& system)
{
    forms.registerForm(Form1::Name, [](FormManager& m) { return new Form1(m); });
    forms.registerForm(Frmcarrega::Name, [](FormManager& m) { return new Frmcarrega(m); });
    forms.registerForm(FrmConfig::Name, [](FormManager& m) { return new FrmConfig(m); });
    // Captured by reference, so system must outlive this factory.
    forms.registerForm(frmAbout::Name, [&system](FormManager& m) { return new frmAbout(m, system); });
}

} // namespace kivo
