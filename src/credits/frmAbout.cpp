#include "frmAbout.h"

#include "shell/Colors.h"
#include "shell/FormManager.h"

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace kivo {

namespace {

constexpr std::int32_t Blue = colors::rgb(0, 0, 255);
constexpr std::int32_t LightGrey = colors::rgb(192, 192, 192);

// Plays the opening sequence at a person's pace without leaving the handler: each step is due a
// fixed time after the one before, and the window is drawn whenever a screen refresh's worth of
// time has passed, so the pace holds however fast or slow drawing is.
class Pace {
public:
    explicit Pace(frmAbout& form) : form(form), paced(form.forms().pacedAnimations()) {}

    // The window as it stands, for a moment, so that its first change is seen.
    void hold()
    {
        if (!paced)
            return;
        draw();
        due = drawn + holdTime;
    }

    void step()
    {
        if (form.onStep)
            form.onStep();
        if (!paced)
            return;
        due += stepTime;
        std::this_thread::sleep_until(due);
        if (Clock::now() - drawn >= frameTime)
            draw();
    }

private:
    // The program's other windows too: without a compositor, what the shrinking window uncovers
    // stays as it was until its owner repaints, and their paint events wait for the event loop.
    void draw()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* other = qobject_cast<Form*>(window); other && other != &form && other->isVisible())
                other->Refresh();
        }
        form.Refresh();
        drawn = Clock::now();
    }

    using Clock = std::chrono::steady_clock;
    static constexpr auto holdTime = std::chrono::milliseconds(150);
    static constexpr auto stepTime = std::chrono::microseconds(2000);
    static constexpr auto frameTime = std::chrono::milliseconds(16);

    frmAbout& form;
    const bool paced;
    Clock::time_point due = Clock::now();
    Clock::time_point drawn = Clock::now() - frameTime;
};

// The information and credit lines of the frame: opaque light grey, sized to their captions.
kivo::Label* placeLine(QWidget* frame, double left, double top, double width, double height, const QString& caption)
{
    auto* line = place<kivo::Label>(frame, left, top, width, height);
    line->setOpaque(true);
    line->setBackColor(LightGrey);
    line->setForeColor(colors::WindowText);
    line->setAutoSize(true);
    line->setCaption(caption);
    return line;
}

} // namespace

frmAbout::frmAbout(FormManager& forms, SystemInfo& system) : Form(forms, Name), system(system)
{
    setCaption(QStringLiteral("CRÉDITOS"));
    setBorder(Border::FixedSingle, true, false);
    setShowInTaskbar(true);
    setIcon(QStringLiteral("credits"));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colors::resolve(colors::WindowText));
    setPalette(p);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    Move(2040, 1875, 6405, 5850);

    // Pictures lie under every other control, the banner over the logo where they overlap.
    imgAbout = place<Image>(this, 0, 0, 2535, 2055);
    imgAbout->setStretch(true);
    imgAbout->setPicture(QPixmap(QStringLiteral(":/images/logo.png")));
    imgAbout->hide();

    Image1 = place<Image>(this, 120, 2160, 1860, 3390);
    Image1->setPicture(QPixmap(QStringLiteral(":/images/strokes.png")));
    Image1->hide();

    PicBox = place<PictureBox>(this, 2520, 0, 3855, 2055);
    PicBox->setOpaque(true);
    PicBox->setBackColor(LightGrey);
    PicBox->setBorder(true);
    PicBox->useFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    PicBox->setFocusPolicy(Qt::StrongFocus);

    // The banner lines take the window's font, not the banner's.
    LBL1 = place<kivo::Label>(PicBox, 720, 480, 2655, 255);
    LBL1->useFont(QStringLiteral("MS Sans Serif"), 8.25, true);
    LBL1->setForeColor(Blue);
    LBL1->setCaption(QStringLiteral("VELMORA CO. PRODUCTS"));

    LBL2 = place<kivo::Label>(PicBox, 480, 1200, 2610, 195);
    LBL2->useFont(QStringLiteral("MS Sans Serif"), 8.25, true);
    LBL2->setForeColor(Blue);
    LBL2->setAutoSize(true);
    LBL2->setCaption(QStringLiteral("SOFTWARES FOR WINDOWS"));

    fra = place<Frame>(this, 2160, 2160, 4095, 3015);
    fra->hide();

    LbModo = placeLine(fra, 240, 240, 690, 195, QStringLiteral("LbModo"));
    Label[4] = placeLine(fra, 240, 510, 780, 195, QStringLiteral("Memória:"));
    LbMemoria = placeLine(fra, 2370, 510, 720, 195, QStringLiteral("Memoria"));
    Label[5] = placeLine(fra, 240, 780, 1860, 195, QStringLiteral("Recursos do Sistema:"));
    LbRecursos = placeLine(fra, 2370, 780, 810, 195, QStringLiteral("Recursos"));

    Label[0] = placeLine(fra, 1275, 1560, 1455, 240, QStringLiteral("VELMORA"));
    Label[0]->setForeColor(Blue);
    Label[0]->setCentered(true);
    Label[0]->useFont(QStringLiteral("MS Sans Serif"), 9.75, true, false, true);

    Label[3] = placeLine(fra, 795, 1920, 2550, 225, QStringLiteral("Criado por Marcos Antunes Velloso"));
    Label[3]->setCentered(true);
    Label[3]->useFont(QStringLiteral("Arial"), 9, true);

    Label[6] = placeLine(fra, 240, 2280, 3555, 240, QStringLiteral("Telefone: (011) 5550-4817"));
    Label[6]->setCentered(true);
    Label[6]->useFont(QStringLiteral("Arial"), 9.75, true);

    Label1 = place<kivo::Label>(fra, 720, 2640, 2685, 240);
    Label1->setOpaque(true);
    Label1->setForeColor(Blue);
    Label1->useFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    Label1->setAutoSize(true);
    Label1->setCaption(QStringLiteral("contato@velmora.example"));

    cmdOk = place<CommandButton>(this, 5160, 5280, 915, 405);
    cmdOk->setCaption(QStringLiteral("&OK"));
    cmdOk->setBackColor(colors::WindowBackground);
    cmdOk->onClick = [this] { cmdOk_Click(); };
    cmdOk->hide();
    setDefaultButton(cmdOk);

    setTabOrder({cmdOk, PicBox});
}

void frmAbout::Form_Load()
{
    if ((system.GetWinFlags() & SystemInfo::WF_ENHANCED) != 0)
        LbModo->setCaption(QStringLiteral("Modo 386 avançado"));
    else
        LbModo->setCaption(QStringLiteral("Modo Standard"));
    LbMemoria->setCaption(QString::number(system.GetFreeSpace() / 1024) + QStringLiteral(" KB livres"));
    LbRecursos->setCaption(QString::number(system.GetFreeSystemResources()) + QStringLiteral("% livre"));
}

void frmAbout::Form_Activate()
{
    Pace pace(*this);
    pace.hold();

    const auto posPicBox = static_cast<std::int16_t>(std::lround(PicBox->Left()));
    PicBox->setLeft(0);
    const double larguraJanela = Width();
    setWidth(PicBox->Width());
    setHeight(PicBox->Height());
    imgAbout->hide();
    LBL1->setLeft(-2400);
    LBL1->setTop(1320);
    LBL2->setLeft(4000);
    LBL2->setTop(480);

    while (LBL1->Left() < 720) {
        LBL1->setLeft(LBL1->Left() + 20);
        pace.step();
    }
    while (LBL2->Left() > 600) {
        LBL2->setLeft(LBL2->Left() - 20);
        pace.step();
    }
    while (LBL1->Top() > 480) {
        LBL1->setTop(LBL1->Top() - 10);
        LBL2->setTop(LBL2->Top() + 10);
        pace.step();
    }

    setHeight(Width());
    while (Width() < larguraJanela) {
        setWidth(Width() + 50);
        setHeight(Height() + 50);
        pace.step();
    }
    while (PicBox->Left() < posPicBox) {
        PicBox->setLeft(PicBox->Left() + 50);
        pace.step();
    }

    imgAbout->show();
    Image1->show();
    fra->show();
    cmdOk->show();
}

void frmAbout::cmdOk_Click()
{
    forms().close(this);
}

} // namespace kivo
