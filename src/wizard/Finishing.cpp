#include "FrmConfig.h"

#include "credits/frmAbout.h"
#include "shell/Dialogs.h"
#include "shell/FormManager.h"
#include "store/Appearance.h"

#include <optional>

namespace kivo {

void FrmConfig::cmdsim_Click()
{
    // The connection lives until the handler returns, after the credits window has opened.
    std::optional<store::AppearanceWriter> writer;
    try {
        writer.emplace(forms().App_Path().toStdString());
        writer->save({.lbl1font = lbl1->FontName().toStdString(),
                      .lbl1caption = lbl1->Caption().toStdString(),
                      .lbl1cor = lbl1->ForeColor(),
                      .txtFont = txt->FontName().toStdString(),
                      .txtCor = txt->ForeColor(),
                      .cmdCaption = cmd->Caption().toStdString(),
                      .lbl1sublinhado = lbl1->FontUnderline(),
                      .lbl1bold = lbl1->FontBold(),
                      .lbl1italic = lbl1->FontItalic(),
                      .txtbold = txt->FontBold(),
                      .Txtitalic = txt->FontItalic()});
    } catch (const store::StoreError& error) {
        // Nothing was written; the wizard stays as it is, so the user can try again or discard.
        forms().dialogs().MsgBox(QStringLiteral("As modificações não foram salvas.\n%1\n"
                                                "Elas continuam no Config para uma nova tentativa.")
                                     .arg(QString::fromStdString(error.what())),
                                 Dialogs::Critical);
        return;
    }
    closeForCredits();
}

void FrmConfig::cmdNao_Click()
{
    closeForCredits();
}

void FrmConfig::closeForCredits()
{
    forms().close(this);
    forms().Show(frmAbout::Name);
}

} // namespace kivo
