#include "Form1.h"

#include "shell/Colors.h"
#include "shell/Dialogs.h"
#include "shell/FormManager.h"
#include "store/Appearance.h"
#include "store/Files.h"

namespace kivo {

namespace {

// The store's texts and messages, which it keeps in UTF-8.
QString fromStore(const std::string& text)
{
    return QString::fromStdString(text);
}

// After the news of phrases that cannot be read.
QString goesOn()
{
    return QStringLiteral("\nO Kivo continua com as frases que consegue ler.");
}

} // namespace

Form1::Form1(FormManager& forms)
    : Form(forms, Name),
      pcc(LaterPicture(QStringLiteral(":/images/flames.png"), LaterPicture::Start::Later), 1, FlameBoxes + 1)
{
    // After the first font, judging and reading the file is the longest step of start-up, and it
    // needs nothing of the window: it runs meanwhile, or in Load where no thread can be had. What it
    // finds is told by Load, as if Load had done it.
    opening = std::async(std::launch::async | std::launch::deferred,
                         [path = store::phraseFile(store::pathFromUtf8(forms.App_Path().toStdString()))] {
                             return firstRecords(store::Database(path));
                         });
    letCaption(QStringLiteral("É só perguntar que eu adivinho"));
    letBorder(Border::FixedDialog, false, false);
    letShowInTaskbar(false);
    letIcon(QStringLiteral("kivo"));
    letBackColor(colors::rgb(0, 0, 0));
    letPicture(LaterPicture(QStringLiteral(":/images/background.png")));
    letBounds(3330, 1635, 6450, 6465);

    // Stacking follows creation: the answer lies under the flames, the flames stack left to right.
    lblResp = place<Label>(this, QStringLiteral("lblResp"), 240, 4035, 6015, 615);
    lblResp->useFont(QStringLiteral("Times New Roman"), 14.25, true);
    lblResp->letForeColor(colors::rgb(255, 255, 255));
    lblResp->letCentered(true);
    // A long answer, or one typed without spaces, still shows whole.
    lblResp->letFitCaption(true);

    for (int i = 0; i < FlameBoxes; ++i) {
        PCT[i] = place<PictureBox>(this, QStringLiteral("PCT[%1]").arg(i), 120 + 240 * i, 4035, 300, 850);
        PCT[i]->letVisible(false);
    }

    img[0] = place<Image>(this, QStringLiteral("img[0]"), 120, 120, 480, 480);
    img[0]->letPicture(readPixmap(QStringLiteral(":/images/eye.png")));
    img[0]->letVisible(false);

    lblopt = place<Label>(this, QStringLiteral("lblopt"), 2520, 1800, 135, 135);

    lbl = place<Label>(this, QStringLiteral("lbl"), 120, 5160, 1965, 195);
    lbl->useFont(QStringLiteral("MS Sans Serif"), 8.25);
    lbl->letForeColor(colors::rgb(255, 255, 255));
    lbl->letAutoSize(true);
    lbl->letCaption(QStringLiteral("Faça aqui a sua Pergunta..."));

    TxtP = place<TextBox>(this, QStringLiteral("TxtP"), 120, 5400, 6135, 375);
    TxtP->useFont(QStringLiteral("MS Sans Serif"), 8.25);
    TxtP->letForeColor(colors::WindowText);
    TxtP->letBackColor(colors::WindowBackground);

    cmdPerg = place<CommandButton>(this, QStringLiteral("cmdPerg"), 5040, 5760, 1215, 375);
    cmdPerg->useFont(QStringLiteral("MS Sans Serif"), 8.25);
    cmdPerg->letCaption(QStringLiteral("&Pergunta..."));

    tmr = new Timer(this, QStringLiteral("tmr"));
    tmr->letInterval(100);

    TxtP->onKeyPress = [this](int& KeyAscii) { TxtP_KeyPress(KeyAscii); };
    // A dead key's accent shown in the box would give away a character of the hidden answer.
    TxtP->hidesComposition = [this] { return modoSecreto; };
    // A paste would show the audience text that no key press spelled.
    TxtP->refusesPaste = [this] { return modoSecreto; };
    TxtP->widenCaret([this] { return cueWidth(); });
    cmdPerg->onClick = [this] { cmdPerg_Click(); };
    tmr->onTimer = [this] { tmr_Timer(); };
    lblopt->onDblClick = [this] { lblopt_DblClick(); };

    // Esc and F11 work wherever the keyboard is in the window.
    letKeyPreview(true);
    chainTabOrder({TxtP, cmdPerg});
    // Last: a text box made before it would first lay its empty text out in this font, which
    // nothing on the window shows, and loading a font is the dearest step of start-up.
    useFont(QStringLiteral("Times New Roman"), 14.25);
}

Form1::~Form1() = default;

// The whole file is checked in the background once the window is on the screen: start-up has
// checked what it reads, and the check's first reads would hold back a large file's first paint.
void Form1::Form_FirstPaint()
{
    // Read now, the flames are ready for the first reveal and stay off the way to the window.
    pcc.startReading();
    check = std::make_unique<store::BackgroundCheck>(
        dbFrases->path(),
        [this](const auto& damage) {
            if (damage) {
                runLater(0, [this, fault = *damage] {
                    tellDamage(fault, QStringLiteral("\nO Kivo não grava mais nada neste arquivo e continua com as "
                                                     "frases que consegue ler."));
                });
            }
        },
        [this](const std::string& phrases) {
            const QString text = fromStore(phrases) + goesOn();
            runLater(0, [this, text] { tellDamage(text); });
        });
}

void Form1::tellDamage(const QString& message, const QString& details)
{
    if (damageTold)
        return;
    if (tmr->getEnabled()) {
        // The flames are the show; the news waits until they are out.
        runLater(tmr->getInterval(), [this, message, details] { tellDamage(message, details); });
        return;
    }
    damageTold = true;
    forms().dialogs().MsgBox(message, Dialogs::Critical, Dialogs::AppTitle, details);
}

void Form1::tellDamage(const store::StoreError& error, const QString& after)
{
    tellDamage(fromStore(error.text()) + after, fromStore(error.details()));
}

void Form1::advanceWithWrap(store::Dynaset& cursor)
{
    try {
        store::advanceWithWrap(cursor);
    } catch (const store::RowError& error) {
        tellDamage(error, goesOn());
        cursor.MoveFirst();
        return;
    }
    if (const auto& passed = cursor.passedOver())
        tellDamage(*passed, goesOn());
}

Form1::PhraseFile Form1::firstRecords(store::Database database)
{
    // A missing field, or a missing or empty table, is told now, before any window shows, rather
    // than in the middle of the show.
    store::Dynaset pergs = database.CreateDynaset("Pergs", "Perg");
    store::Dynaset resps = database.CreateDynaset("Resps", "Resp");
    pergs.MoveFirst();
    resps.MoveFirst();
    database.CreateDynaset("Config").MoveFirst();
    return {std::move(database), std::move(pergs), std::move(resps)};
}

void Form1::Form_Load()
{
    PhraseFile file = opening.get();
    dbFrases.emplace(std::move(file.database));
    rsPergs.emplace(std::move(file.pergs));
    rsResps.emplace(std::move(file.resps));
    posPerg = 1;
    readCurrentQuestion();
}

void Form1::Form_Activate()
{
    rsConfig.reset();
    try {
        rsConfig.emplace(dbFrases->CreateDynaset("Config"));
        rsConfig->MoveFirst();
    } catch (const store::RowError& error) {
        rsConfig.reset();
        tellDamage(error, QStringLiteral("\nA janela fica com a aparência que tem."));
        return;
    } catch (const store::StoreError&) {
        // The row was there at start-up; if it went away since, the window keeps the look it has.
        rsConfig.reset();
        return;
    }
    const store::AppearanceRead look = store::readAppearance(*rsConfig);
    if (look.lbl1font)
        lbl->letFontName(fromStore(*look.lbl1font));
    if (look.lbl1caption)
        lbl->letCaption(fromStore(*look.lbl1caption));
    if (look.lbl1cor)
        lbl->letForeColor(*look.lbl1cor);
    if (look.txtFont)
        TxtP->letFontName(fromStore(*look.txtFont));
    if (look.txtCor)
        TxtP->letForeColor(*look.txtCor);
    if (look.cmdCaption)
        cmdPerg->letCaption(fromStore(*look.cmdCaption));
    if (look.lbl1sublinhado)
        lbl->letFontUnderline(*look.lbl1sublinhado);
    if (look.lbl1bold)
        lbl->letFontBold(*look.lbl1bold);
    if (look.lbl1italic)
        lbl->letFontItalic(*look.lbl1italic);
    if (look.txtbold)
        TxtP->letFontBold(*look.txtbold);
    if (look.Txtitalic)
        TxtP->letFontItalic(*look.Txtitalic);
}

QString Form1::textOf(const store::Value& value)
{
    return fromStore(value.toText().value_or(std::string()));
}

void Form1::readCurrentQuestion()
{
    pergAtual = textOf(rsPergs->field("Perg"));
}

} // namespace kivo
