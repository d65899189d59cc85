#pragma once

#include "shell/Controls.h"
#include "shell/Form.h"
#include "windows/FormNames.h"

#include <optional>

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

    // Repaints the window at once, without the event loop, when the gauge's bar has grown or shrunk
    // by a pixel since it was last drawn; a repaint for every step would cost more than the steps.
    void RefreshGauge();

private:
    void GG_Change();
    qint64 barLength() const;

    std::optional<qint64> drawnBar;
};

} // namespace kivo
