#include "oracle/Form1.h"
#include "shell/Application.h"
#include "shell/Dialogs.h"
#include "shell/FormManager.h"
#include "shell/ScreenFonts.h"

int main(int argc, char** argv)
{
    kivo::Application app(argc, argv);
    kivo::QtDialogs dialogs;
    kivo::QtScreenFonts fonts;
    kivo::FormManager forms(dialogs, fonts, QCoreApplication::applicationDirPath());
    forms.registerForm(kivo::Form1::Name, [](kivo::FormManager& m) { return new kivo::Form1(m); });
    return app.run(forms, kivo::Form1::Name);
}
