// Renders the README's screenshots of every window from the program's own forms, headless:
// kivo-screenshots OUTPUT_DIR
#include "shell/Application.h"
#include "support/TestSupport.h"
#include "windows/credits/frmAbout.h"
#include "windows/oracle/Form1.h"
#include "windows/wizard/FrmConfig.h"
#include "windows/wizard/Frmcarrega.h"

#include <QApplication>
#include <QDir>

using namespace kivo;

namespace {

void save(QWidget* window, const QString& dir, const QString& name)
{
    QCoreApplication::processEvents();
    if (!window->grab().save(QDir(dir).filePath(name + ".png")))
        qFatal("cannot write %s", qPrintable(name));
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

    for (QChar c : QStringLiteral(";Maria")) {
        int key = c.unicode();
        oracle->TxtP_KeyPress(key);
    }
    int enter = 13;
    oracle->TxtP_KeyPress(enter);
    save(oracle, dir, "oracle-typing");
    oracle->cmdPerg_Click();
    for (int i = 0; i < 24; ++i)
        oracle->tmr_Timer();
    save(oracle, dir, "oracle-flames");
    for (int i = 0; i < 10; ++i)
        oracle->tmr_Timer();
    save(oracle, dir, "oracle-uncovering");
    while (oracle->tmr->getEnabled())
        oracle->tmr_Timer();
    save(oracle, dir, "oracle-answer");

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
    return 0;
}
