#include "windows/Registration.h"

#include "shell/FormManager.h"
#include "windows/credits/frmAbout.h"
#include "windows/oracle/Form1.h"
#include "windows/wizard/FrmConfig.h"
#include "windows/wizard/Frmcarrega.h"

namespace kivo {

void registerForms(FormManager& forms, SystemInfo& system)
{
    forms.registerForm(Form1::Name, [](FormManager& m) { return new Form1(m); });
    forms.registerForm(Frmcarrega::Name, [](FormManager& m) { return new Frmcarrega(m); });
    forms.registerForm(FrmConfig::Name, [](FormManager& m) { return new FrmConfig(m); });
    forms.registerForm(frmAbout::Name, [&system](FormManager& m) { return new frmAbout(m, system); });
}

} // namespace kivo
