/*
 * Answers a question. With no secret answer typed, the button shows the current phrase at once;
 * otherwise it starts the timer, whose ticks light the flames one by one, then put them out over
 * the secret answer, and at last clear it and stop the timer.
 */
#include "Form1.h"

namespace kivo {

void Form1::cmdPerg_Click()
{
    posPerg = 1;
    if (respSecreta.isEmpty()) {
        lblResp->letCaption(textOf(rsResps->field("Resp")));
        advanceWithWrap(*rsResps);
        // Left on the button, the keys of the next trick would press it again.
        if (cmdPerg->clickedWithMouse())
            TxtP->takeFocus();
        return;
    }
    revelando = true;
    tmr->letEnabled(true);
    advanceWithWrap(*rsPergs);
    readCurrentQuestion();
    advanceWithWrap(*rsResps);
}

void Form1::tmr_Timer()
{
    if (revelando) {
        img[0]->letVisible(true);
        img[0]->letTop(img[0]->getTop() + 20);
        // With all 24 lit, the index steps back to 23, the last box; the next tick starts putting
        // them out.
        if (indChama == FlameBoxes) {
            indChama = FlameBoxes - 1;
            revelando = false;
            return;
        }
        PCT[indChama]->letVisible(true);
        PCT[indChama]->letPicture(pcc.GraphicCell(indChama));
        ++indChama;
    } else {
        img[0]->letTop(img[0]->getTop() - 20);
        lblResp->letCaption(respSecreta);
        PCT[indChama]->letVisible(false);
        --indChama;
        if (indChama < 0) {
            indChama = 0;
            respSecreta.clear();
            img[0]->letVisible(false);
            tmr->letEnabled(false);
            TxtP->letText(QString());
            TxtP->takeFocus();
        }
    }
}

} // namespace kivo
