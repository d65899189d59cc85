#pragma once

#include "shell/Controls.h"
#include "shell/Form.h"
#include "windows/FormNames.h"

namespace kivo {

// The loading window: its gauge counts the screen fonts while the wizard lists them, and the window
// closes itself when the gauge reaches its maximum.
class Frmcarrega : public Form {
    Q_OBJECT
public:
    static inline const QString& Name = formNames::Frmcarrega;

    explicit Frmcarrega(FormManager& forms);

    kivo::Label* Label1;
    Gauge* GG;

private:
    void GG_Change();
};

} // namespace kivo
