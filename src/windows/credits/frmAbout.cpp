/*
 * Builds the credits window, fills in its figures about the machine and plays an opening
 * animation. The constructor places the controls and hides the pictures, the panel and the button;
 * Form_Load writes the figures from SystemInfo over the panel's placeholder captions.
 * Form_Activate then runs the whole animation inside one handler: it shrinks the window to the
 * banner, slides the two lines in, grows the window, moves the banner aside and shows what was
 * hidden. Pace spaces those steps and decides when they are drawn.
 */
#include "frmAbout.h"

#include "shell/Colors.h"
#include "shell/FormManager.h"
#include "shell/LaterPicture.h"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace kivo {

namespace {

constexpr std::int32_t Blue = colors::rgb(0, 0, 255);
constexpr std::int32_t LightGrey = colors::rgb(192, 192, 192);

// Plays the opening sequence at a person's pace without leaving the handler: each step is due a
// fixed time after the one before, and the window is drawn whenever a screen refresh's worth of
// time has passed, so the pace holds however fast or slow drawing is.
class Pace {
public:
    explicit Pace(frmAbout& form) : form(form), clock(form.forms().clock()) {}

    // The window as it stands, for a moment, so that its first change is seen.
    void hold()
    {
        // Must run before the first step, since it sets both times that step works from. The first
        // step is due 152 ms after this drawing ends: 150 of hold and 2 of its own.
        draw();
        due = drawn + holdTime;
    }

    void step()
    {
        // Called before the wait, so the hook runs whether or not this step is drawn; an empty
        // std::function would throw if called.
        if (form.onStep)
            form.onStep();
        // Counted from the last due time, not from now, so one late step does not delay the rest:
        // after a drawing of 40 ms, about 20 steps are due already.
        due += stepTime;
        clock.sleepUntil(due);
        // Steps come 2 ms apart and frames 16 ms, so with quick drawing about one step in eight
        // reaches the screen.
        if (clock.now() - drawn >= frameTime)
            draw();
    }

private:
    // The program's other windows too, for what the shrinking window uncovers.
    void draw()
    {
        form.forms().repaintNow();
        // Taken after the repaint, so the time spent drawing does not count towards the next
        // frame's 16 ms.
        drawn = clock.now();
    }

    static constexpr auto holdTime = std::chrono::milliseconds(150);
    static constexpr auto stepTime = std::chrono::microseconds(2000);
    static constexpr auto frameTime = std::chrono::milliseconds(16);

    frmAbout& form;
    Clock& clock;
    Clock::TimePoint due;
    Clock::TimePoint drawn;
};

// The information and credit lines of the frame: opaque light grey, sized to their captions.
kivo::Label* placeLine(QWidget* frame, const QString& name, double left, double top, double width, double height,
                       const QString& caption)
{
    auto* line = place<kivo::Label>(frame, name, left, top, width, height);
    line->letOpaque(true);
    line->letBackColor(LightGrey);
    line->letForeColor(colors::WindowText);
    line->letAutoSize(true);
    line->letCaption(caption);
    return line;
}

} // namespace

// The first animation takes its goals from the window's width and the banner's left set here, so
// changing either changes its number of steps.
frmAbout::frmAbout(FormManager& forms, SystemInfo& system) : Form(forms, Name), system(system)
{
    letCaption(QStringLiteral("CRÉDITOS"));
    letBorder(Border::FixedSingle, true, false);
    letShowInTaskbar(true);
    letIcon(QStringLiteral("credits"));
    letForeColor(colors::WindowText);
    useFont(QStringLiteral("MS Sans Serif"), 8.25, true);
    letBounds(2040, 1875, 6405, 5850);

    // Pictures lie under every other control, the banner over the logo where they overlap.
    imgAbout = place<Image>(this, QStringLiteral("imgAbout"), 0, 0, 2535, 2055);
    imgAbout->letStretch(true);
    imgAbout->letPicture(readPixmap(QStringLiteral(":/images/logo.png")));
    imgAbout->letVisible(false);

    Image1 = place<Image>(this, QStringLiteral("Image1"), 120, 2160, 1860, 3390);
    Image1->letPicture(readPixmap(QStringLiteral(":/images/strokes.png")));
    Image1->letVisible(false);

    PicBox = place<PictureBox>(this, QStringLiteral("PicBox"), 2520, 0, 3855, 2055);
    PicBox->letOpaque(true);
    PicBox->letBackColor(LightGrey);
    PicBox->letBorder(true);
    PicBox->useFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    PicBox->letTabStop(true);

    // The banner lines take the window's font, not the banner's.
    LBL1 = place<kivo::Label>(PicBox, QStringLiteral("LBL1"), 720, 480, 2655, 255);
    LBL1->useFont(QStringLiteral("MS Sans Serif"), 8.25, true);
    LBL1->letForeColor(Blue);
    LBL1->letCaption(QStringLiteral("VELMORA CO. PRODUCTS"));

    LBL2 = place<kivo::Label>(PicBox, QStringLiteral("LBL2"), 480, 1200, 2610, 195);
    LBL2->useFont(QStringLiteral("MS Sans Serif"), 8.25, true);
    LBL2->letForeColor(Blue);
    LBL2->letAutoSize(true);
    LBL2->letCaption(QStringLiteral("SOFTWARES FOR WINDOWS"));

    fra = place<Frame>(this, QStringLiteral("fra"), 2160, 2160, 4095, 3015);
    fra->letVisible(false);

    // The captions of LbModo, LbMemoria and LbRecursos stand only until Form_Load. Labels is a map
    // with gaps: reading Labels[1] with brackets would add a null entry.
    LbModo = placeLine(fra, QStringLiteral("LbModo"), 240, 240, 690, 195, QStringLiteral("LbModo"));
    Labels[4] = placeLine(fra, QStringLiteral("Labels[4]"), 240, 510, 780, 195, QStringLiteral("Memória:"));
    LbMemoria = placeLine(fra, QStringLiteral("LbMemoria"), 2370, 510, 720, 195, QStringLiteral("Memoria"));
    Labels[5] =
        placeLine(fra, QStringLiteral("Labels[5]"), 240, 780, 1860, 195, QStringLiteral("Recursos do Sistema:"));
    LbRecursos = placeLine(fra, QStringLiteral("LbRecursos"), 2370, 780, 810, 195, QStringLiteral("Recursos"));

    Labels[0] = placeLine(fra, QStringLiteral("Labels[0]"), 1275, 1560, 1455, 240, QStringLiteral("VELMORA"));
    Labels[0]->letForeColor(Blue);
    Labels[0]->letCentered(true);
    Labels[0]->useFont(QStringLiteral("MS Sans Serif"), 9.75, true, false, true);

    Labels[3] = placeLine(fra, QStringLiteral("Labels[3]"), 795, 1920, 2550, 225,
                          QStringLiteral("Criado por Marcos Antunes Velloso"));
    Labels[3]->letCentered(true);
    Labels[3]->useFont(QStringLiteral("Arial"), 9, true);

    Labels[6] =
        placeLine(fra, QStringLiteral("Labels[6]"), 240, 2280, 3555, 240, QStringLiteral("Telefone: (011) 5550-4817"));
    Labels[6]->letCentered(true);
    Labels[6]->useFont(QStringLiteral("Arial"), 9.75, true);

    Label1 = place<kivo::Label>(fra, QStringLiteral("Label1"), 720, 2640, 2685, 240);
    Label1->letOpaque(true);
    Label1->letForeColor(Blue);
    Label1->useFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    Label1->letAutoSize(true);
    Label1->letCaption(QStringLiteral("contato@velmora.example"));

    cmdOk = place<CommandButton>(this, QStringLiteral("cmdOk"), 5160, 5280, 915, 405);
    cmdOk->letCaption(QStringLiteral("&OK"));
    cmdOk->letBackColor(colors::WindowBackground);
    cmdOk->onClick = [this] { cmdOk_Click(); };
    cmdOk->letVisible(false);
    letDefaultButton(cmdOk);

    chainTabOrder({cmdOk, PicBox});
}

// A figure that cannot be read throws, and nothing here catches it: the captions after it keep
// their placeholders.
void frmAbout::Form_Load()
{
    // MachineSystemInfo always sets this flag; the other caption needs a different SystemInfo.
    if ((system.GetWinFlags() & SystemInfo::WF_ENHANCED) != 0)
        LbModo->letCaption(QStringLiteral("Modo 386 avançado"));
    else
        LbModo->letCaption(QStringLiteral("Modo Standard"));
    // Whole kilobytes, the remainder dropped: 1048576 bytes shows as 1024 KB.
    LbMemoria->letCaption(QString::number(system.GetFreeSpace() / 1024) + QStringLiteral(" KB livres"));
    LbRecursos->letCaption(QString::number(system.GetFreeSystemResources()) + QStringLiteral("% livre"));
}

void frmAbout::Form_Activate()
{
    Pace pace(*this);
    pace.hold();

    // Read before the banner moves to 0, as the last loop slides it back; the window's width is
    // likewise kept before it shrinks.
    const auto posPicBox = static_cast<std::int16_t>(std::lround(PicBox->getLeft()));
    PicBox->letLeft(0);
    const double larguraJanela = getWidth();
    letWidth(PicBox->getWidth());
    letHeight(PicBox->getHeight());
    // A replay finds the logo still shown from the last run, and the banner would uncover it while
    // sliding aside.
    imgAbout->letVisible(false);
    LBL1->letLeft(-2400);
    LBL1->letTop(1320);
    LBL2->letLeft(4000);
    LBL2->letTop(480);

    // LBL1 takes 156 steps of 20 from -2400 to 720, then LBL2 takes 170 from 4000 to 600: about
    // 650 ms together.
    while (LBL1->getLeft() < 720) {
        LBL1->letLeft(LBL1->getLeft() + 20);
        pace.step();
    }
    while (LBL2->getLeft() > 600) {
        LBL2->letLeft(LBL2->getLeft() - 20);
        pace.step();
    }
    // The lines trade heights in 84 steps of 10, between 1320 and 480. Only LBL1 ends the loop, so
    // both must have the same distance to go.
    while (LBL1->getTop() > 480) {
        LBL1->letTop(LBL1->getTop() - 10);
        LBL2->letTop(LBL2->getTop() + 10);
        pace.step();
    }

    // Height starts equal to width and both grow by 50, so the window stays square; from 3855 to
    // 6405 takes 51 steps.
    letHeight(getWidth());
    while (getWidth() < larguraJanela) {
        letWidth(getWidth() + 50);
        letHeight(getHeight() + 50);
        pace.step();
    }
    // Stops at the first position at or past the goal: from 0 towards 2520, 51 steps of 50 end at
    // 2550.
    while (PicBox->getLeft() < posPicBox) {
        PicBox->letLeft(PicBox->getLeft() + 50);
        pace.step();
    }

    imgAbout->letVisible(true);
    Image1->letVisible(true);
    fra->letVisible(true);
    cmdOk->letVisible(true);
}

void frmAbout::cmdOk_Click()
{
    forms().Unload(this);
}

} // namespace kivo
