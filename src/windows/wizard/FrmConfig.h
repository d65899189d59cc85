#pragma once

#include "shell/Controls.h"
#include "shell/Form.h"
#include "windows/FormNames.h"

namespace kivo {

// The configuration wizard: four pages drawn as frames lying on one another, with previews of the
// oracle window's prompt, question box and question button, over a blue gradient backdrop. The
// page shown is whichever frame is visible; the edited look lives in the previews alone.
class FrmConfig : public Form {
    Q_OBJECT
public:
    static inline const QString& Name = formNames::FrmConfig;

    explicit FrmConfig(FormManager& forms);

    void Form_Load() override;
    void Form_Activate() override;

    kivo::Label* Label1;

    Frame* frafim;
    kivo::Label* Label2;
    CommandButton* cmdsim;
    CommandButton* cmdNao;
    CommandButton* Command6;

    Frame* frmButton;
    CommandButton* cmd;
    CommandButton* Command1;
    CommandButton* Command4;
    CommandButton* Command5;

    Frame* frm2;
    TextBox* txt;
    CommandButton* cmdPcor;
    ComboBox* CbPfonte;
    CheckBox* cknegrito;
    CheckBox* ckIt;
    CommandButton* Command3;
    CommandButton* Command2;

    Frame* frm1;
    kivo::Label* lbl1;
    Line* Line1;
    CommandButton* cmdAltera;
    CommandButton* cmdCor;
    ComboBox* CbFonte;
    CheckBox* ckSublinhado;
    CheckBox* ckbold;
    CheckBox* ckItalico;
    CommandButton* Next;

    void Next_Click();
    void Command3_Click();
    void Command2_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();

    void ckSublinhado_Click();
    void ckbold_Click();
    void ckItalico_Click();
    void cknegrito_Click();
    void ckIt_Click();
    void CbFonte_Click();
    void CbPfonte_Click();
    void cmdCor_Click();
    void cmdPcor_Click();
    void cmdAltera_Click();
    void Command1_Click();

    void cmdsim_Click();
    void cmdNao_Click();

private:
    // Draws the backdrop on the window's surface, which keeps it through every repaint.
    void PintaFundo();
    // The colour chooser's answer becomes the preview's text colour; a cancel keeps the colour.
    void chooseForeColor(Control& preview);
    // Closes the wizard and shows the credits window.
    void closeForCredits();

    // The previews' texts as Load copied them. "Sim" leaves a text still the same as the file holds
    // it: the oracle window shows texts trimmed and as UTF-8, not byte for byte as stored.
    struct Texts {
        QString lbl1font, lbl1caption, txtFont, cmdCaption;
    };
    Texts loaded;
};

} // namespace kivo
