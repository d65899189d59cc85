#pragma once

#include "SystemInfo.h"
#include "shell/Controls.h"
#include "shell/Form.h"
#include "windows/FormNames.h"

#include <functional>
#include <map>

namespace kivo {

// The credits window: the maker's banner, logo and contacts, a panel of system information, and
// an opening sequence that plays each time the window is activated.
class frmAbout : public Form {
    Q_OBJECT
public:
    static inline const QString& Name = formNames::frmAbout;

    frmAbout(FormManager& forms, SystemInfo& system);

    void Form_Load() override;
    void Form_Activate() override;

    Image* imgAbout;
    Image* Image1;
    PictureBox* PicBox;
    kivo::Label* LBL1;
    kivo::Label* LBL2;
    Frame* fra;
    kivo::Label* LbModo;
    kivo::Label* LbMemoria;
    kivo::Label* LbRecursos;
    std::map<int, kivo::Label*> Labels; // the control array Label: members 0, 3, 4, 5 and 6
    kivo::Label* Label1;
    CommandButton* cmdOk;

    // Runs after each step of the opening sequence, with the step's change in place.
    std::function<void()> onStep;

private:
    void cmdOk_Click();

    SystemInfo& system;
};

} // namespace kivo
