#pragma once

#include <QApplication>

namespace kivo {

class Dialogs;
class FormManager;

// The program's application object: the look every window shares, the font names the windows ask
// for mapped to the fonts of this platform, and an unhandled error reported before the program ends.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Loads and shows the start-up form and runs until the last form closes. A failure is shown in
    // a message box and ends the program with status 1.
    int run(FormManager& forms, const QString& startupForm);

private:
    FormManager* forms = nullptr;
};

// The platform Qt runs on, when the user has chosen none, before the application is built: X11,
// Xwayland included, and native Wayland only where there is no X display. Under native Wayland the
// program could neither place its windows, nor keep two of them off the task bar, nor know which
// one is active. The one thing the program reads from its environment. On Windows, Qt's own.
void choosePlatform();

// Shared by the program and the tests, so both draw with the same look and fonts.
void applyPlatformLook();

} // namespace kivo
