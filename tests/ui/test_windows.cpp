#include "shell/Form.h"
#include "shell/Twips.h"
#include "support/TestSupport.h"
#include "windows/FormNames.h"

#include <QScreen>
#include <QTest>

using namespace kivo;
using kivo::test::Program;

// How each form offers itself to the window manager, and where it stands on the screen. That no
// window manager lets the user resize one is seen on real desktops (tests/e2e/road.sh).
class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void eachFormIsANormalWindowWithItsOwnSettings_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("minButton");
        QTest::addColumn<bool>("inTaskbar");
        QTest::newRow("the oracle: no minimise button, off the task bar")
            << formNames::Form1 << QStringLiteral("É só perguntar que eu adivinho") << false << false;
        QTest::newRow("the loading window: no minimise button, off the task bar")
            << formNames::Frmcarrega << QStringLiteral("CARREGANDO SISTEMA") << false << false;
        QTest::newRow("the wizard: no minimise button, in the task bar")
            << formNames::FrmConfig << QStringLiteral("Bem Vindo ao Config do Velmora KIVO") << false << true;
        QTest::newRow("the credits: a minimise button, in the task bar")
            << formNames::frmAbout << QStringLiteral("CRÉDITOS") << true << true;
    }
    void eachFormIsANormalWindowWithItsOwnSettings()
    {
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(bool, minButton);
        QFETCH(bool, inTaskbar);
        Program program;
        program.forms().Show(formNames::Form1); // the wizard reads the oracle's look as it loads
        Form* f = program.forms().Load(form);
        QVERIFY(f);
        QCOMPARE(f->getCaption(), caption);
        const Qt::WindowFlags flags = f->windowFlags();
        // A tool or dialog window would be kept above the others or tied to an owner.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(bool(flags & Qt::WindowMinimizeButtonHint), minButton);
        QCOMPARE(f->getShowInTaskbar(), inTaskbar);
    }

    void theFixedFormsOpenAtTheirDesignedPlaces_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QPoint>("place"); // pixels, at 15 twips a pixel
        QTest::newRow("the oracle at 3330, 1635") << formNames::Form1 << QPoint(222, 109);
        QTest::newRow("the loading window at 4200, 4080") << formNames::Frmcarrega << QPoint(280, 272);
        QTest::newRow("the credits at 2040, 1875, after their opening sequence")
            << formNames::frmAbout << QPoint(136, 125);
    }
    void theFixedFormsOpenAtTheirDesignedPlaces()
    {
        QFETCH(QString, form);
        QFETCH(QPoint, place);
        Program program;
        program.forms().Show(formNames::Form1);
        Form* f = program.forms().Show(form);
        QVERIFY(f);
        QCOMPARE(f->pos(), place);
        QCOMPARE(QPoint(twips::toPixels(f->getLeft()), twips::toPixels(f->getTop())), place);
    }

    void theWizardIsLaidOutAtItsRestoredPlaceAndOpensOverTheWorkArea()
    {
        Program program;
        program.forms().Show(formNames::Form1);
        Form* wizard = program.forms().Load(formNames::FrmConfig);
        QVERIFY(wizard);
        QCOMPARE(QRectF(wizard->getLeft(), wizard->getTop(), wizard->getWidth(), wizard->getHeight()),
                 QRectF(930, 1380, 10680, 6015));
        QVERIFY(wizard->getStartMaximized());
        program.forms().Show(formNames::FrmConfig);
        const QRect area = wizard->screen()->availableGeometry();
        // Off any window manager, there is no frame to leave room for.
        QCOMPARE(wizard->size(), area.size());
        // Its Width and Height, which its backdrop is painted by, are the work area's.
        QCOMPARE(QSize(twips::toPixels(wizard->getWidth()), twips::toPixels(wizard->getHeight())), area.size());
    }
};

QTEST_MAIN(TestWindows)
#include "test_windows.moc"
