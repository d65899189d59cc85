/*
 * Starts the program: builds the Qt application and the services the form manager works with,
 * registers the forms, and returns the exit code of the run that begins with Form1.
 */
#include "shell/Application.h"
#include "shell/Dialogs.h"
#include "shell/Form.h"
#include "shell/FormManager.h"
#include "shell/ScreenFonts.h"
#include "windows/FormNames.h"
#include "windows/Registration.h"
#include "windows/credits/SystemInfo.h"

int main(int argc, char** argv)
{
    // Comes before the Application, since Qt loads its platform plugin while that is constructed.
    kivo::choosePlatform();
    kivo::Application app(argc, argv);
    kivo::QtFormDialogs dialogs;
    kivo::QtScreenFonts fonts;
    kivo::MachineSystemInfo systemInfo;
    kivo::FormManager forms(dialogs, fonts, QCoreApplication::applicationDirPath());
    // Dialogs are no forms: the active form stays the one whose handler opened them.
    dialogs.ownedBy([&forms]() -> QWidget* {
        kivo::Form* form = forms.activeForm();
        return form ? &form->onScreen() : nullptr;
    });
    kivo::registerForms(forms, systemInfo);
    return app.run(forms, kivo::formNames::Form1);
}
