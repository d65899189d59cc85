/*
 * Answers a click on cmdPerg: at once from rsResps when no secret answer was typed, otherwise
 * through tmr_Timer, which raises the flames and then lowers them over respSecreta.
 */
#include "Form1.h"

namespace kivo {

void Form1::cmdPerg_Click()
{
    posPerg = 1;
    if (respSecreta.isEmpty()) {
        lblResp->setCaption(textOf(rsResps->field("Resp")));
        store::advanceWithWrap(*rsResps);
        return;
    }
    revelando = true;
    tmr->setEnabled(true);
    store::advanceWithWrap(*rsPergs);
    readCurrentQuestion();
    store::advanceWithWrap(*rsResps);
}

void Form1::tmr_Timer()
{
    if (revelando) {
        img[0]->show();
        img[0]->setTop(img[0]->Top() + 20);
        // Boxes 0 to 23 appear on 24 ticks; the next tick shows none and turns the direction, with
        // indChama back on the last box shown.
        if (indChama == 24) {
            indChama = 23;
            revelando = false;
            return;
        }
        PCT[indChama]->show();
        PCT[indChama]->setPicture(pcc.GraphicCell(indChama));
        ++indChama;
    } else {
        img[0]->setTop(img[0]->Top() - 20);
        lblResp->setCaption(respSecreta);
        PCT[indChama]->hide();
        --indChama;
        if (indChama < 0) {
            indChama = 0;
            respSecreta.clear();
            img[0]->hide();
            tmr->setEnabled(false);
            TxtP->setText(QString());
            TxtP->SetFocus();
        }
    }
}

} // namespace kivo
