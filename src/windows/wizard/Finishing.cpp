#include "FrmConfig.h"

#include "shell/Dialogs.h"
#include "shell/FormManager.h"
#include "store/Appearance.h"
#include "store/Files.h"
#include "windows/credits/frmAbout.h"

#include <optional>
#include <string>

namespace kivo {

namespace {

// Nothing for a text the user left as Load copied it, so that the row keeps it as stored.
std::optional<std::string> edited(const QString& text, const QString& loaded)
{
    if (text == loaded)
        return std::nullopt;
    return text.toStdString();
}

} // namespace

void FrmConfig::cmdsim_Click()
{
    // The connection lives until the handler returns, after the credits window has opened.
    std::optional<store::AppearanceWriter> writer;
    try {
        writer.emplace(store::pathFromUtf8(forms().App_Path().toStdString()));
        writer->save({.lbl1font = edited(lbl1->getFontName(), loaded.lbl1font),
                      .lbl1caption = edited(lbl1->getCaption(), loaded.lbl1caption),
                      .lbl1cor = lbl1->getForeColor(),
                      .txtFont = edited(txt->getFontName(), loaded.txtFont),
                      .txtCor = txt->getForeColor(),
                      .cmdCaption = edited(cmd->getCaption(), loaded.cmdCaption),
                      .lbl1sublinhado = lbl1->getFontUnderline(),
                      .lbl1bold = lbl1->getFontBold(),
                      .lbl1italic = lbl1->getFontItalic(),
                      .txtbold = txt->getFontBold(),
                      .Txtitalic = txt->getFontItalic()});
    } catch (const store::StoreError& error) {
        // Nothing was written; the wizard stays as it is, so the user can try again or discard.
        forms().dialogs().MsgBox(QStringLiteral("As modificações não foram salvas.\n%1\n"
                                                "Elas continuam no Config para uma nova tentativa.")
                                     .arg(QString::fromStdString(error.text())),
                                 Dialogs::Critical, Dialogs::AppTitle, QString::fromStdString(error.details()));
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
    // The next line still calls forms() on this object, so it has to outlive Unload.
    forms().Unload(this);
    forms().Show(frmAbout::Name);
}

} // namespace kivo
