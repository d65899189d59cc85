#include "credits/SystemInfo.h"
#include "credits/frmAbout.h"
#include "oracle/Form1.h"
#include "shell/Application.h"
#include "shell/Dialogs.h"
#include "shell/FormManager.h"
#include "shell/ScreenFonts.h"
#include "wizard/FrmConfig.h"
#include "wizard/Frmcarrega.h"

int main(int argc, char** argv)
{
    kivo::Application app(argc, argv);
    kivo::QtDialogs dialogs;
    kivo::QtScreenFonts fonts;
    kivo::LinuxSystemInfo systemInfo;
    kivo::FormManager forms(dialogs, fonts, QCoreApplication::applicationDirPath());
    forms.registerForm(kivo::Form1::Name, [](kivo::FormManager& m) { return new kivo::Form1(m); });
    forms.registerForm(kivo::Frmcarrega::Name, [](kivo::FormManager& m) { return new kivo::Frmcarrega(m); });
    forms.registerForm(kivo::FrmConfig::Name, [](kivo::FormManager& m) { return new kivo::FrmConfig(m); });
    forms.registerForm(kivo::frmAbout::Name,
                       [&systemInfo](kivo::FormManager& m) { return new kivo::frmAbout(m, systemInfo); });
    return app.run(forms, kivo::Form1::Name);
}
