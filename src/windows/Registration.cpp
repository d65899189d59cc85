#include "windows/Registration.h"

#include "shell/FormManager.h"
#include "store/Connection.h"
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
    // Any failure of the phrase file that a handler lets out shows the engine's own words apart.
    forms.handlers().setDetailsOf([](const std::exception& error) {
        const auto* fault = dynamic_cast<const store::StoreError*>(&error);
        return fault ? QString::fromStdString(fault->details()) : QString();
    });
}

} // namespace kivo
