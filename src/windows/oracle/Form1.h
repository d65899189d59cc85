#pragma once

#include "shell/Controls.h"
#include "shell/Form.h"
#include "shell/PictureClip.h"
#include "store/BackgroundCheck.h"
#include "store/Database.h"
#include "windows/FormNames.h"

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>

namespace kivo {

// The oracle: the start-up window, with the masked typing trick, the question button, the flame
// reveal, the hidden way into the configuration, and the performer's own keys.
class Form1 : public Form {
    Q_OBJECT
public:
    static inline const QString& Name = formNames::Form1;

    explicit Form1(FormManager& forms);
    ~Form1() override;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_FirstPaint() override;
    void Form_KeyDown(int& KeyCode) override;

    // The strip was cut into 25 cells for 24 boxes: cell i shows in box i, and the last cell in none.
    static constexpr int FlameBoxes = 24;

    std::array<PictureBox*, FlameBoxes> PCT{};
    Timer* tmr;
    CommandButton* cmdPerg;
    TextBox* TxtP;
    Label* lblopt;
    std::array<Image*, 1> img{};
    PictureClip pcc;
    Label* lblResp;
    Label* lbl;

    QString respSecreta;
    QString pergAtual;
    std::int16_t posPerg = 0;
    bool modoSecreto = false;
    bool revelando = false;
    std::int16_t indChama = 0;
    std::optional<store::Database> dbFrases;
    std::optional<store::Dynaset> rsPergs;
    std::optional<store::Dynaset> rsResps;
    std::optional<store::Dynaset> rsConfig;

    // The phrase file with its cursors on their first records, as Load takes it.
    struct PhraseFile {
        store::Database database;
        store::Dynaset pergs;
        store::Dynaset resps;
    };
    // Load's reads of the file, in Load's order; every field and table the show reads is checked.
    static PhraseFile firstRecords(store::Database database);

    void TxtP_KeyPress(int& KeyAscii);
    void cmdPerg_Click();
    void tmr_Timer();
    void lblopt_DblClick();

private:
    // The performer's cue in secret mode, the width of the box's text cursor in pixels; 0, the
    // box's own, out of it.
    int cueWidth() const;
    void readCurrentQuestion();
    // A damaged record ends the cycle early: the cursor starts again from the first record. A
    // phrase too long to read, or a Null one, drops out of the cycle. Either is told, and the show
    // goes on with the phrases that can be read.
    void advanceWithWrap(store::Dynaset& cursor);
    // Tells the user once that the file is damaged, when no reveal is running.
    void tellDamage(const QString& message, const QString& details = {});
    // The error's text with `after` it, its details behind the box's details button.
    void tellDamage(const store::StoreError& error, const QString& after);
    static QString textOf(const store::Value& value);

    bool damageTold = false;
    // The phrase file, opened, judged and read while the window is made; Load takes it.
    std::future<PhraseFile> opening;
    // Last, so that it stops before anything it reports to goes.
    std::unique_ptr<store::BackgroundCheck> check;
};

} // namespace kivo
