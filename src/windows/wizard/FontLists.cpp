#include "FrmConfig.h"
#include "Frmcarrega.h"

#include "shell/FormManager.h"
#include "shell/ScreenFonts.h"

namespace kivo {

namespace {

// Looked up afresh at every use: the gauge closes the loading window in the middle of the loop.
Frmcarrega* loadingWindow(const FormManager& forms)
{
    return forms.find<Frmcarrega>(Frmcarrega::Name);
}

} // namespace

void FrmConfig::Form_Activate()
{
    ScreenFonts& screen = forms().fonts();
    PintaFundo();
    if (Frmcarrega* carrega = loadingWindow(forms())) {
        // The wizard was raised above it as it was shown; the count is to be seen.
        forms().bringToFront(Frmcarrega::Name);
        carrega->GG->letMax(static_cast<std::int16_t>(screen.FontCount() - 1));
    }
    const auto n = static_cast<std::int16_t>(screen.FontCount());
    for (std::int16_t i = 0; i < n; ++i) {
        if (Frmcarrega* carrega = loadingWindow(forms()))
            carrega->GG->letValue(i);
        if (Frmcarrega* carrega = loadingWindow(forms()))
            carrega->GG->repaintNow();
        CbFonte->appendItem(screen.Fonts(i));
        CbPfonte->appendItem(screen.Fonts(i));
    }
    PintaFundo();
    frm1->letVisible(true);
}

} // namespace kivo
