// Frases do Kivo: edits the questions and canned answers of the Kivo.mdb beside the program, or of
// the phrase file named on its command line.
#include "editor/EditorDialogs.h"
#include "editor/EditorWindow.h"
#include "shell/WindowSystem.h"
#include "store/Connection.h"
#include "store/Files.h"
#include "translations/QtTranslations.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Frases do Kivo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/kivo-frases.png")));
    kivo::installQtTranslations();
    // Gives the titles the oracle's Latin-1 WM_NAME, for the managers that read no other.
    const auto desktop = kivo::WindowSystem::forPlatform();
    kivo::editor::QtDialogs dialogs;
    kivo::editor::EditorWindow window(dialogs);
    window.show();
    // On a display with no window manager nobody else gives the window the keyboard.
    window.activateWindow();
    namespace store = kivo::store;
    const QStringList arguments = QApplication::arguments();
    window.openFile(arguments.size() > 1 ? QFileInfo(arguments[1]).absoluteFilePath()
                                         : QString::fromStdString(store::utf8(store::phraseFile(store::pathFromUtf8(
                                               QApplication::applicationDirPath().toStdString())))));
    return QApplication::exec();
}
