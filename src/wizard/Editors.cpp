#include "FrmConfig.h"

#include "oracle/Form1.h"
#include "shell/Dialogs.h"
#include "shell/FormManager.h"

namespace kivo {

void FrmConfig::Form_Load()
{
    // The wizard is opened from the oracle window, so that window is open now.
    const Form1& oracle = *forms().find<Form1>(Form1::Name);
    lbl1->setFontName(oracle.lbl->FontName());
    lbl1->setCaption(oracle.lbl->Caption());
    lbl1->setForeColor(oracle.lbl->ForeColor());
    txt->setFontName(oracle.TxtP->FontName());
    txt->setForeColor(oracle.TxtP->ForeColor());
    cmd->setCaption(oracle.cmdPerg->Caption());
    // The previews take their style through the boxes' Click; a box left at 0 runs nothing.
    ckSublinhado->setValue(oracle.lbl->FontUnderline() ? 1 : 0);
    ckbold->setValue(oracle.lbl->FontBold() ? 1 : 0);
    ckItalico->setValue(oracle.lbl->FontItalic() ? 1 : 0);
    cknegrito->setValue(oracle.TxtP->FontBold() ? 1 : 0);
    ckIt->setValue(oracle.TxtP->FontItalic() ? 1 : 0);
}

void FrmConfig::ckSublinhado_Click()
{
    lbl1->setFontUnderline(ckSublinhado->Value() != 0);
}

void FrmConfig::ckbold_Click()
{
    lbl1->setFontBold(ckbold->Value() != 0);
}

void FrmConfig::ckItalico_Click()
{
    lbl1->setFontItalic(ckItalico->Value() != 0);
}

void FrmConfig::cknegrito_Click()
{
    txt->setFontBold(cknegrito->Value() != 0);
}

void FrmConfig::ckIt_Click()
{
    txt->setFontItalic(ckIt->Value() != 0);
}

void FrmConfig::CbFonte_Click()
{
    lbl1->setFontName(CbFonte->Text());
}

// Users expect the list beside the question box to set its font, as the first page's list does.
void FrmConfig::CbPfonte_Click()
{
    txt->setFontName(CbPfonte->Text());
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
    preview.setForeColor(*chosen);
}

void FrmConfig::cmdAltera_Click()
{
    lbl1->setCaption(forms().dialogs().InputBox(QStringLiteral("Digite nova frase"), QStringLiteral("Alterar frase")));
}

void FrmConfig::Command1_Click()
{
    const QString reply = forms().dialogs().InputBox(QStringLiteral("Digite o novo rótulo"), QStringLiteral("Velmora"));
    if (!reply.isEmpty())
        cmd->setCaption(reply);
}

} // namespace kivo
