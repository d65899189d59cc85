// Renders the screenshots of the README and of the performer's page from the program's own forms, headless:
// kivo-screenshots OUTPUT_DIR
#include "shell/Application.h"
#include "support/TestSupport.h"
#include "windows/credits/frmAbout.h"
#include "windows/oracle/Form1.h"
#include "windows/wizard/FrmConfig.h"
#include "windows/wizard/Frmcarrega.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

using namespace kivo;

namespace {

void save(QWidget* window, const QString& dir, const QString& name)
{
    QCoreApplication::processEvents();
    if (!window->grab().save(QDir(dir).filePath(name + ".png")))
        qFatal("cannot write %s", qPrintable(name));
}

// Types into the question box as the keyboard does: '\r' is Enter, '\b' Backspace.
void type(Form1* oracle, const QString& keys)
{
    for (QChar c : keys) {
        const int key = c == '\r' ? Qt::Key_Return : c == '\b' ? Qt::Key_Backspace : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(oracle->TxtP, &press);
    }
}

// The pictures side by side, a black gap between them, four times their size.
void saveCloseUp(const QList<QImage>& pictures, const QString& dir, const QString& name)
{
    const int gap = 8;
    int width = -gap;
    for (const QImage& picture : pictures)
        width += picture.width() + gap;
    QImage row(width, pictures.first().height(), QImage::Format_RGB32);
    row.fill(Qt::black);
    QPainter painter(&row);
    int left = 0;
    for (const QImage& picture : pictures) {
        painter.drawImage(left, 0, picture);
        left += picture.width() + gap;
    }
    painter.end();
    if (!row.scaled(row.size() * 4).save(QDir(dir).filePath(name + ".png")))
        qFatal("cannot write %s", qPrintable(name));
}

void revealToTheEnd(Form1* oracle)
{
    while (oracle->tmr->getEnabled())
        oracle->tmr_Timer();
}

// A click on the question button and the reveal it starts: the full wall of flames, the flames
// going out, and the answer uncovered, each saved under its name.
void revealShots(Form1* oracle, const QString& dir, const QString& flames, const QString& uncovering,
                 const QString& uncovered)
{
    oracle->cmdPerg_Click();
    for (int i = 0; i < 24; ++i)
        oracle->tmr_Timer();
    save(oracle, dir, flames);
    for (int i = 0; i < 10; ++i)
        oracle->tmr_Timer();
    save(oracle, dir, uncovering);
    revealToTheEnd(oracle);
    save(oracle, dir, uncovered);
}

// The performer's page: one consultation step by step, the hotspot ringed on the picture, and the
// usual mistakes as the audience sees them.
void performerShots(const QString& dir)
{
    test::Program program({}, {"Liberation Sans"});
    auto* oracle = static_cast<Form1*>(program.forms().Show(Form1::Name));

    QImage skull = oracle->grab(oracle->lblopt->geometry().adjusted(-60, -45, 60, 45)).toImage();
    skull = skull.scaled(skull.size() * 2);
    {
        QPainter ring(&skull);
        ring.setRenderHint(QPainter::Antialiasing);
        ring.setPen(QPen(Qt::yellow, 3));
        const QRect hotspot(QPoint(120, 90), oracle->lblopt->size() * 2);
        ring.drawEllipse(hotspot.adjusted(-8, -8, 8, 8));
    }
    if (!skull.save(QDir(dir).filePath("performer-eye.png")))
        qFatal("cannot write performer-eye");

    // The cue: the box's text cursor out of secret mode, in it, and once fewer than three characters
    // of the question are left, each seen close up.
    QList<QImage> cue;
    const auto seeTheCaret = [oracle, &cue] {
        QCoreApplication::processEvents();
        const QRect caret = oracle->TxtP->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QRect box = oracle->TxtP->geometry();
        const int left = std::max(box.left(), box.left() + caret.center().x() - 45);
        cue << oracle->grab(QRect(left, box.top(), 60, box.height())).toImage();
    };
    type(oracle, "Qua");
    seeTheCaret();
    oracle->TxtP->letText(QString());

    type(oracle, ";Ana");
    seeTheCaret();
    save(oracle, dir, "performer-answer");
    // A letter and Backspace leave the hidden answer as it was, and spell two more characters.
    while (oracle->TxtP->getText().size() < oracle->pergAtual.size())
        type(oracle, "x\b");
    seeTheCaret();
    type(oracle, "\r");
    save(oracle, dir, "performer-question");
    saveCloseUp(cue, dir, "performer-cue");
    revealShots(oracle, dir, "performer-flames", "performer-uncovering", "performer-revealed");

    type(oracle, ";ABRACADABRAABRACADABRAABRACADABRAABRACA\r");
    oracle->cmdPerg_Click();
    revealToTheEnd(oracle);
    save(oracle, dir, "performer-long-answer");

    type(oracle, "Ana");
    save(oracle, dir, "performer-no-semicolon");
    oracle->TxtP->letText(QString());

    type(oracle, ";Ana");
    oracle->cmdPerg_Click();
    revealToTheEnd(oracle);
    type(oracle, "Oi");
    save(oracle, dir, "performer-still-secret");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyPlatformLook();
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    test::Program program({}, {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"});
    program.systemInfo.freeBytes = 3LL * 1024 * 1024 * 1024;
    program.systemInfo.freeResources = 97;
    auto* oracle = static_cast<Form1*>(program.forms().Show(Form1::Name));
    save(oracle, dir, "oracle");

    type(oracle, ";Maria\r");
    save(oracle, dir, "oracle-typing");
    revealShots(oracle, dir, "oracle-flames", "oracle-uncovering", "oracle-answer");

    auto* loading = static_cast<Frmcarrega*>(program.forms().Show(Frmcarrega::Name));
    loading->GG->letMax(99);
    loading->GG->letValue(40);
    save(loading, dir, "loading");
    program.forms().Unload(loading);

    auto* wizard = static_cast<FrmConfig*>(program.forms().Show(FrmConfig::Name));
    wizard->resize(1024, 768);
    wizard->Form_Activate();
    save(wizard, dir, "wizard-page1");
    wizard->Next_Click();
    save(wizard, dir, "wizard-page2");
    wizard->Command2_Click();
    save(wizard, dir, "wizard-page3");
    wizard->Command5_Click();
    save(wizard, dir, "wizard-page4");

    wizard->cmdNao_Click();
    save(program.forms().find(frmAbout::Name), dir, "credits");

    performerShots(dir);
    return 0;
}
