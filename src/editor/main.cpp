// Frases do Kivo: edits the questions and canned answers of the Kivo.mdb beside the program.
#include "editor/EditorDialogs.h"
#include "editor/EditorWindow.h"
#include "store/Connection.h"
#include "store/Files.h"
#include "translations/QtTranslations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Frases do Kivo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/kivo-frases.png")));
    kivo::installQtTranslations();
    kivo::editor::QtDialogs dialogs;
    kivo::editor::EditorWindow window(dialogs);
    window.show();
    // On a display with no window manager nobody else gives the window the keyboard.
    window.activateWindow();
    namespace store = kivo::store;
    window.openFile(QString::fromStdString(
        store::utf8(store::phraseFile(store::pathFromUtf8(QApplication::applicationDirPath().toStdString())))));
    return QApplication::exec();
}
