#include "Form1.h"

namespace kivo {

void Form1::Form_KeyDown(int& KeyCode)
{
    if (KeyCode == Qt::Key_Escape) {
        // The silent way back: the trick started again, and nothing on the screen but the box.
        TxtP->letText(QString());
        respSecreta.clear();
        modoSecreto = false;
        posPerg = 1;
        TxtP->takeFocus();
        KeyCode = 0;
    } else if (KeyCode == Qt::Key_F11) {
        showOnStage(!isOnStage());
        KeyCode = 0;
    }
}

} // namespace kivo
