#include "FrmConfig.h"

#include "shell/Dialogs.h"
#include "shell/FormManager.h"
#include "windows/oracle/Form1.h"

namespace kivo {

void FrmConfig::Form_Load()
{
    // The wizard is opened from the oracle window, so that window is open now.
    const Form1& oracle = *forms().find<Form1>(Form1::Name);
    lbl1->letFontName(oracle.lbl->getFontName());
    lbl1->letCaption(oracle.lbl->getCaption());
    lbl1->letForeColor(oracle.lbl->getForeColor());
    txt->letFontName(oracle.TxtP->getFontName());
    txt->letForeColor(oracle.TxtP->getForeColor());
    cmd->letCaption(oracle.cmdPerg->getCaption());
    // The previews take their style through the boxes' Click; a box left at 0 runs nothing.
    ckSublinhado->letValue(oracle.lbl->getFontUnderline() ? 1 : 0);
    ckbold->letValue(oracle.lbl->getFontBold() ? 1 : 0);
    ckItalico->letValue(oracle.lbl->getFontItalic() ? 1 : 0);
    cknegrito->letValue(oracle.TxtP->getFontBold() ? 1 : 0);
    ckIt->letValue(oracle.TxtP->getFontItalic() ? 1 : 0);
    loaded = {lbl1->getFontName(), lbl1->getCaption(), txt->getFontName(), cmd->getCaption()};
}

void FrmConfig::ckSublinhado_Click()
{
    lbl1->letFontUnderline(ckSublinhado->getValue() != 0);
}

void FrmConfig::ckbold_Click()
{
    lbl1->letFontBold(ckbold->getValue() != 0);
}

void FrmConfig::ckItalico_Click()
{
    lbl1->letFontItalic(ckItalico->getValue() != 0);
}

void FrmConfig::cknegrito_Click()
{
    txt->letFontBold(cknegrito->getValue() != 0);
}

void FrmConfig::ckIt_Click()
{
    txt->letFontItalic(ckIt->getValue() != 0);
}

void FrmConfig::CbFonte_Click()
{
    lbl1->letFontName(CbFonte->getText());
}

// Users expect the list beside the question box to set its font, as the first page's list does.
void FrmConfig::CbPfonte_Click()
{
    txt->letFontName(CbPfonte->getText());
}

void FrmConfig::cmdCor_Click()
{
    chooseForeColor(*lbl1);
}

void FrmConfig::cmdPcor_Click()
{
    chooseForeColor(*txt);
}

void FrmConfig::chooseForeColor(Control& preview)
{
    const auto chosen = forms().dialogs().ShowColor();
    if (!chosen) {
        forms().dialogs().MsgBox(QStringLiteral("Cor não alterada"));
        return;
    }
    preview.letForeColor(*chosen);
}

void FrmConfig::cmdAltera_Click()
{
    lbl1->letCaption(forms().dialogs().InputBox(QStringLiteral("Digite nova frase"), QStringLiteral("Alterar frase")));
}

void FrmConfig::Command1_Click()
{
    const QString reply = forms().dialogs().InputBox(QStringLiteral("Digite o novo rótulo"), QStringLiteral("Velmora"));
    if (!reply.isEmpty())
        cmd->letCaption(reply);
}

} // namespace kivo
