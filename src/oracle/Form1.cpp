/*
 * Builds the question window and opens its phrase data. The constructor places the controls, in
 * twips, and sets their look; Form_Load then opens the database and a dynaset each on Pergs and
 * Resps, and keeps the first question's text in pergAtual. The click, timer and key handlers work
 * on these, so loading has to come before them.
 */
#include "Form1.h"

#include "shell/Colors.h"
#include "shell/FormManager.h"

#include <QIcon>

namespace kivo {

namespace {

QIcon iconNamed(const QString& name)
{
    QIcon icon;
    // Two pixmaps under one icon let Qt choose the closer size for where it is drawn.
    icon.addFile(QStringLiteral(":/images/%1.png").arg(name));
    icon.addFile(QStringLiteral(":/images/%1-16.png").arg(name));
    return icon;
}

QString text(const store::Value& value)
{
    // A value that yields no text becomes an empty string rather than an error.
    return QString::fromStdString(value.toText().value_or(std::string()));
}

} // namespace

Form1::Form1(FormManager& forms) : Form(forms, Name), pcc(QPixmap(QStringLiteral(":/images/flames.png")), 1, 25)
{
    setCaption(QStringLiteral("É só perguntar que eu adivinho"));
    setBorder(Border::FixedDialog, false, false);
    setShowInTaskbar(false);
    setWindowIcon(iconNamed(QStringLiteral("kivo")));
    setBackColor(colors::rgb(0, 0, 0));
    setPicture(QPixmap(QStringLiteral(":/images/background.png")));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(14.25);
    setFont(font);
    Move(3330, 1635, 6450, 6465);

    // Stacking follows creation: the answer lies under the flames, the flames stack left to right.
    lblResp = place<Label>(this, 240, 4035, 6015, 615);
    lblResp->useFont(QStringLiteral("Times New Roman"), 14.25, true);
    lblResp->setForeColor(colors::rgb(255, 255, 255));
    lblResp->setCentered(true);
    lblResp->setWordWrap(true);

    // Neighbours overlap: each box is 300 wide but the step is 240, so the first spans 120 to 420
    // and the second starts at 360. tmr_Timer shows them one by one.
    for (int i = 0; i < 24; ++i) {
        PCT[i] = place<PictureBox>(this, 120 + 240 * i, 4035, 300, 850);
        PCT[i]->hide();
    }

    img[0] = place<Image>(this, 120, 120, 480, 480);
    img[0]->setPicture(QPixmap(QStringLiteral(":/images/eye.png")));
    img[0]->hide();

    lblopt = place<Label>(this, 2520, 1800, 135, 135);

    lbl = place<Label>(this, 120, 5160, 1965, 195);
    lbl->useFont(QStringLiteral("MS Sans Serif"), 8.25);
    lbl->setForeColor(colors::rgb(255, 255, 255));
    lbl->setAutoSize(true);
    lbl->setCaption(QStringLiteral("Faça aqui a sua Pergunta..."));

    TxtP = place<TextBox>(this, 120, 5400, 6135, 375);
    TxtP->useFont(QStringLiteral("MS Sans Serif"), 8.25);

    cmdPerg = place<CommandButton>(this, 5040, 5760, 1215, 375);
    cmdPerg->useFont(QStringLiteral("MS Sans Serif"), 8.25);
    cmdPerg->setCaption(QStringLiteral("&Pergunta..."));

    tmr = new Timer(this);
    tmr->setInterval(100);

    setTabOrder({TxtP, cmdPerg});
}

void Form1::Form_Load()
{
    const auto path = store::findInDirectory(forms().App_Path().toStdString(), "Kivo.mdb");
    dbFrases.emplace(path);
    rsPergs.emplace(dbFrases->CreateDynaset("Pergs"));
    rsResps.emplace(dbFrases->CreateDynaset("Resps"));
    // Counts characters from 1, as characterAt does.
    posPerg = 1;
    rsPergs->MoveFirst();
    rsResps->MoveFirst();
    readCurrentQuestion();
    // Every activation reads the look from Config; a missing or empty table is told now, before
    // any window shows, rather than on the first activation.
    dbFrases->CreateDynaset("Config").MoveFirst();
}

void Form1::Form_Activate() {}

// Has to run after each move of rsPergs: typing a secret answer shows characters of pergAtual, not
// of the current row.
void Form1::readCurrentQuestion()
{
    pergAtual = text(rsPergs->field("Perg"));
}

} // namespace kivo
