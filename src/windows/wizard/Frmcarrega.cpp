/*
 * Builds the blue loading window and unloads it when its gauge is full; the wizard's Form_Activate
 * sets the gauge's maximum and value from outside.
 */
#include "Frmcarrega.h"

#include "shell/Colors.h"
#include "shell/FormManager.h"

namespace kivo {

Frmcarrega::Frmcarrega(FormManager& forms) : Form(forms, Name)
{
    letCaption(QStringLiteral("CARREGANDO SISTEMA"));
    letBorder(Border::FixedDialog, false, false);
    letShowInTaskbar(false);
    letBackColor(colors::rgb(0, 0, 255));
    letBounds(4200, 4080, 4050, 1785);

    Label1 = place<kivo::Label>(this, QStringLiteral("Label1"), 240, 240, 3135, 735);
    Label1->useFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    Label1->letOpaque(true);
    Label1->letBackColor(colors::rgb(0, 0, 255));
    Label1->letForeColor(colors::rgb(255, 255, 255));
    Label1->letWordWrap(true);
    Label1->letCaption(
        QStringLiteral("O Velmora está carregando o Sistema para atualizar as configurações necessárias "));

    GG = place<Gauge>(this, QStringLiteral("GG"), 285, 1125, 3240, 345);
    GG->onChange = [this] { GG_Change(); };
}

void Frmcarrega::GG_Change()
{
    // The maximum is the font count less one: with 200 fonts it is 199, which the count from 0
    // reaches at the last font.
    if (GG->getValue() == GG->getMax())
        forms().Unload(this);
}

} // namespace kivo
