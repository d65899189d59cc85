/*
 * Builds the wizard's window and moves between its pages. The constructor places four frames of
 * equal size at one spot, fills them with preview and editing controls, ties the editing controls
 * to their handlers and sets the tab order. All four frames start hidden: Form_Activate shows frm1
 * once the font lists are filled, and from there each paging handler hides one frame and shows
 * another, leading from frm1 through frm2 and frmButton to frafim. The previews lbl1, txt and cmd
 * carry the edits across page changes until cmdsim_Click reads them.
 */
#include "FrmConfig.h"

#include "shell/Colors.h"

namespace kivo {

namespace {

// Shared by the pages and their check boxes, so that a box blends into the frame it lies on.
constexpr std::int32_t LightBlue = colors::rgb(0x80, 0x80, 0xFF);
constexpr std::int32_t LightCyan = colors::rgb(0x80, 0xFF, 0xFF);

// The fixed rectangle puts each page exactly over the others; a caller chooses only the name and
// the caption.
Frame* page(QWidget* window, const QString& name, const QString& caption)
{
    auto* frame = place<Frame>(window, name, 3360, 2280, 4695, 2775);
    frame->letBackColor(LightBlue);
    frame->letCaption(caption);
    frame->letVisible(false);
    return frame;
}

CommandButton* button(Frame* frame, const QString& name, double left, double top, double width, double height,
                      const QString& caption)
{
    auto* b = place<CommandButton>(frame, name, left, top, width, height);
    b->letCaption(caption);
    return b;
}

// The common size leaves callers only the position to choose: Next at 3960, 2280 ends at 4455,
// 2655, inside the 4695 by 2775 page.
CommandButton* arrow(Frame* frame, const QString& name, double left, double top, const QString& caption)
{
    auto* b = button(frame, name, left, top, 495, 375, caption);
    b->useFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    return b;
}

CheckBox* checkBox(Frame* frame, const QString& name, double left, double top, double width, double height,
                   const QString& caption)
{
    auto* box = place<CheckBox>(frame, name, left, top, width, height);
    box->useFont(QStringLiteral("MS Sans Serif"), 8.25);
    box->letBackColor(LightBlue);
    box->letCaption(caption);
    return box;
}

// The list starts empty; Form_Activate appends each screen font to both lists in one pass.
ComboBox* fontList(Frame* frame, const QString& name, double left, double top)
{
    auto* list = place<ComboBox>(frame, name, left, top, 1575, 315);
    list->letBackColor(LightCyan);
    return list;
}

} // namespace

// Order matters here: a frame must exist before the controls placed on it, and every control
// before the wiring and the tab chain that use its pointer.
FrmConfig::FrmConfig(FormManager& forms) : Form(forms, Name)
{
    letCaption(QStringLiteral("Bem Vindo ao Config do Velmora KIVO"));
    letBorder(Border::FixedSingle, false, false);
    letIcon(QStringLiteral("config"));
    letBounds(930, 1380, 10680, 6015);
    letStartMaximized(true);

    Label1 = place<kivo::Label>(this, QStringLiteral("Label1"), 240, 120, 10455, 840);
    Label1->useFont(QStringLiteral("Times New Roman"), 36, false, true);
    Label1->letForeColor(colors::rgb(0, 0, 0));
    Label1->letAutoSize(true);
    Label1->letCaption(QStringLiteral("CONFIG DO VELMORA KIVO"));

    // Later frames lie in front of earlier ones, so the first page is the front-most.
    frafim = page(this, QStringLiteral("frafim"), QStringLiteral("Salvar as Modificações feitas ? "));
    Label2 = place<kivo::Label>(frafim, QStringLiteral("Label2"), 240, 480, 3735, 495);
    Label2->useFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    Label2->letWordWrap(true);
    Label2->letCaption(QStringLiteral("O Config chegou ao final sem erros, Salvar Modificações feitas ? "));
    // The ampersand marks the access key, S here and N on the button below.
    cmdsim = button(frafim, QStringLiteral("cmdsim"), 1080, 1680, 1095, 495, QStringLiteral("&Sim"));
    cmdNao = button(frafim, QStringLiteral("cmdNao"), 2520, 1680, 1095, 495, QStringLiteral("&Não"));
    Command6 = arrow(frafim, QStringLiteral("Command6"), 120, 2280, QStringLiteral("<<"));

    frmButton =
        page(this, QStringLiteral("frmButton"), QStringLiteral("O Config permite que vc altere o botão da pergunta"));
    // The caption stays empty until Form_Load copies the one on the oracle window's cmdPerg.
    cmd = button(frmButton, QStringLiteral("cmd"), 480, 840, 1335, 375, QString());
    // Serves only as a preview: it gets no onClick below, and Command1 beside it changes its
    // caption.
    cmd->letEnabled(false);
    Command1 = button(frmButton, QStringLiteral("Command1"), 2160, 840, 1215, 375, QStringLiteral("Altera Rótulo"));
    Command4 = arrow(frmButton, QStringLiteral("Command4"), 480, 1920, QStringLiteral("<<"));
    Command5 = arrow(frmButton, QStringLiteral("Command5"), 3840, 1920, QStringLiteral(">>"));

    frm2 = page(this, QStringLiteral("frm2"),
                QStringLiteral("O Config Permite que você altere a Frase que vc escreve : "));
    txt = place<TextBox>(frm2, QStringLiteral("txt"), 240, 360, 3495, 375);
    // Form_Load copies the font and colour into txt but not the text, and saving leaves the text
    // out too, so this stays a mere sample.
    txt->letText(QStringLiteral("Simples Exemplo"));
    cmdPcor = button(frm2, QStringLiteral("cmdPcor"), 240, 840, 1215, 255, QStringLiteral("Altera Cor"));
    CbPfonte = fontList(frm2, QStringLiteral("CbPfonte"), 2160, 840);
    // This box and ckIt style txt; ckbold and ckItalico on the first page do the same for lbl1.
    cknegrito = checkBox(frm2, QStringLiteral("cknegrito"), 240, 1320, 975, 255, QStringLiteral("Negrito"));
    ckIt = checkBox(frm2, QStringLiteral("ckIt"), 2160, 1320, 975, 195, QStringLiteral("Italico"));
    Command3 = arrow(frm2, QStringLiteral("Command3"), 1440, 2160, QStringLiteral("<<"));
    Command2 = arrow(frm2, QStringLiteral("Command2"), 2520, 2160, QStringLiteral(">>"));

    frm1 = page(this, QStringLiteral("frm1"), QStringLiteral("O Config permite que você altere a seguinte frase : "));
    lbl1 = place<kivo::Label>(frm1, QStringLiteral("lbl1"), 240, 480, 405, 195);
    // Lets the label outgrow its initial 405 by 195 when Form_Load or cmdAltera_Click gives it a
    // longer caption.
    lbl1->letAutoSize(true);
    lbl1->letCaption(QStringLiteral("Teste"));
    Line1 = new Line(frm1, QStringLiteral("Line1"), 0, 840, 4680, 840);
    cmdAltera = button(frm1, QStringLiteral("cmdAltera"), 240, 1080, 1215, 255, QStringLiteral("Altera Frase"));
    cmdCor = button(frm1, QStringLiteral("cmdCor"), 1560, 1080, 1215, 255, QStringLiteral("Altera Cor"));
    CbFonte = fontList(frm1, QStringLiteral("CbFonte"), 2880, 1080);
    ckSublinhado = checkBox(frm1, QStringLiteral("ckSublinhado"), 360, 1560, 1095, 255, QStringLiteral("Sublinhado"));
    ckbold = checkBox(frm1, QStringLiteral("ckbold"), 1680, 1560, 975, 255, QStringLiteral("Negrito"));
    ckItalico = checkBox(frm1, QStringLiteral("ckItalico"), 3000, 1560, 975, 195, QStringLiteral("Italico"));
    Next = arrow(frm1, QStringLiteral("Next"), 3960, 2280, QStringLiteral(">>"));

    // The handlers must be in place before Form_Load runs, since it sets the check boxes and
    // relies on their Click to style the previews.
    Next->onClick = [this] { Next_Click(); };
    Command3->onClick = [this] { Command3_Click(); };
    Command2->onClick = [this] { Command2_Click(); };
    Command4->onClick = [this] { Command4_Click(); };
    Command5->onClick = [this] { Command5_Click(); };
    Command6->onClick = [this] { Command6_Click(); };
    ckSublinhado->onClick = [this] { ckSublinhado_Click(); };
    ckbold->onClick = [this] { ckbold_Click(); };
    ckItalico->onClick = [this] { ckItalico_Click(); };
    cknegrito->onClick = [this] { cknegrito_Click(); };
    ckIt->onClick = [this] { ckIt_Click(); };
    CbFonte->onClick = [this] { CbFonte_Click(); };
    CbPfonte->onClick = [this] { CbPfonte_Click(); };
    cmdCor->onClick = [this] { cmdCor_Click(); };
    cmdPcor->onClick = [this] { cmdPcor_Click(); };
    cmdAltera->onClick = [this] { cmdAltera_Click(); };
    Command1->onClick = [this] { Command1_Click(); };
    cmdsim->onClick = [this] { cmdsim_Click(); };
    cmdNao->onClick = [this] { cmdNao_Click(); };

    // Frames, labels and the line take no focus, and a chain through them would break here.
    chainTabOrder({CbFonte,   cmdCor,   cmdAltera, ckbold, ckSublinhado, ckItalico, ckIt,
                   cknegrito, cmdPcor,  CbPfonte,  txt,    Command1,     Next,      Command2,
                   Command3,  Command4, cmdsim,    cmdNao, Command5,     Command6});
}

// Changing pages stores nothing; a hidden page's preview keeps its look.
void FrmConfig::Next_Click()
{
    frm1->letVisible(false);
    frm2->letVisible(true);
}

void FrmConfig::Command3_Click()
{
    frm2->letVisible(false);
    frm1->letVisible(true);
}

// frmButton was created before frm2 and so lies behind it; shown first, it stays covered until
// frm2 is hidden.
void FrmConfig::Command2_Click()
{
    frmButton->letVisible(true);
    frm2->letVisible(false);
}

// Captioned "<<", yet it leads on to the last page, as ">>" beside it does.
void FrmConfig::Command4_Click()
{
    frmButton->letVisible(false);
    frafim->letVisible(true);
}

// The same order as in Command2_Click: frafim, the rearmost page, appears only when frmButton in
// front of it goes.
void FrmConfig::Command5_Click()
{
    frafim->letVisible(true);
    frmButton->letVisible(false);
}

// Leads back from the save question, so the edits can still be changed before cmdsim_Click stores
// them.
void FrmConfig::Command6_Click()
{
    frmButton->letVisible(true);
    frafim->letVisible(false);
}

} // namespace kivo
