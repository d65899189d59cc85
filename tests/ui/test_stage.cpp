#include "shell/Application.h"
#include "support/TestSupport.h"
#include "windows/credits/frmAbout.h"
#include "windows/oracle/Form1.h"
#include "windows/wizard/FrmConfig.h"

#include <QGraphicsView>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace kivo;
using kivo::test::Program;

namespace {

// The oracle on its stage, as F11 in the question box puts it there.
struct Staged {
    Staged()
    {
        f = static_cast<Form1*>(program.forms().Show(Form1::Name));
        QVERIFY(QTest::qWaitForWindowExposed(f));
        windowed = f->grab().toImage();
        place = f->pos();
        QTest::keyClick(f->TxtP, Qt::Key_F11);
        stage = qobject_cast<QGraphicsView*>(&f->onScreen());
        QVERIFY(stage);
        QVERIFY(QTest::qWaitForWindowActive(stage));
    }

    // Where a point of the window's client area is drawn on the screen.
    QPoint onStage(QPointF point) const { return stage->mapFromScene(point); }
    QRect drawn() const { return stage->mapFromScene(QRectF(QPointF(), f->size())).boundingRect(); }

    void clickOnStage(const QWidget* control) const
    {
        QTest::mouseClick(stage->viewport(), Qt::LeftButton, {}, onStage(QRectF(control->geometry()).center()));
    }

    Program program;
    Form1* f = nullptr;
    QGraphicsView* stage = nullptr;
    QImage windowed;
    QPoint place;
};

} // namespace

class TestStage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyPlatformLook(); }

    // The client area, whole, scaled up by the largest factor that fits the screen, and centred.
    void theStageFillsTheScreenWithTheWindowScaledUp()
    {
        Staged s;
        const QRect screen = s.f->screen()->geometry();
        QCOMPARE(s.stage->geometry(), screen);
        const QRect drawn = s.drawn();
        const double factor = std::min(double(screen.width()) / s.f->width(), double(screen.height()) / s.f->height());
        QVERIFY(factor > 1);
        QVERIFY2(std::abs(drawn.width() - factor * s.f->width()) <= 1, qPrintable(QString::number(drawn.width())));
        QVERIFY2(std::abs(drawn.height() - factor * s.f->height()) <= 1, qPrintable(QString::number(drawn.height())));
        QVERIFY(std::abs(drawn.center().x() - screen.width() / 2) <= 1);
        QVERIFY(std::abs(drawn.center().y() - screen.height() / 2) <= 1);
        QVERIFY(drawn.width() >= screen.width() - 1 || drawn.height() >= screen.height() - 1);
    }

    // What the stage shows is the window, smoothly enlarged.
    void theStageShowsTheWindowScaledUp()
    {
        Staged s;
        const QImage shown = s.stage->grab().toImage();
        const QImage back =
            shown.copy(s.drawn()).scaled(s.windowed.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < back.height(); ++y) {
            for (int x = 0; x < back.width(); ++x) {
                const QColor a = back.pixelColor(x, y);
                const QColor b = s.windowed.pixelColor(x, y);
                difference +=
                    std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            }
        }
        difference /= 3.0 * back.width() * back.height();
        QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
    }

    // Keys, the button and the flames work there as in the window, Esc and the cursors too.
    void theTrickWorksOnTheStage()
    {
        Staged s;
        Form1* f = s.f;
        QTest::keyClicks(s.stage, ";Ze");
        QCOMPARE(f->respSecreta, QString("Ze"));
        QTest::keyClick(s.stage, Qt::Key_Escape);
        QCOMPARE(f->respSecreta, QString());
        QCOMPARE(f->TxtP->getText(), QString());
        QTest::keyClicks(s.stage, ";Ana");
        QTest::keyClick(s.stage, Qt::Key_Return);
        const QString spelled = f->TxtP->getText();
        QCOMPARE(spelled, f->pergAtual.left(3));
        s.clickOnStage(f->cmdPerg);
        QVERIFY(f->tmr->getEnabled());
        while (f->tmr->getEnabled())
            f->tmr_Timer();
        QCOMPARE(f->lblResp->getCaption(), QString("Ana"));
        QCOMPARE(f->focusWidget(), f->TxtP);
        QVERIFY(f->isOnStage());
    }

    // The hotspot, double-clicked on the stage, opens the wizard and through it the credits; the
    // oracle is the active form again once they close, still on its stage.
    void theWizardAndTheCreditsOpenFromTheStage()
    {
        Staged s;
        Form1* f = s.f;
        QTest::mouseDClick(s.stage->viewport(), Qt::LeftButton, {}, s.onStage(QRectF(f->lblopt->geometry()).center()));
        QCOMPARE(s.program.dialogs.messages.value(0).title, QString("Velmora Corporation"));
        auto* wizard = s.program.form<FrmConfig>(FrmConfig::Name);
        QVERIFY(wizard);
        QCOMPARE(s.program.forms().activeForm(), wizard);
        wizard->cmdNao->click();
        QVERIFY(s.program.forms().isOpen(frmAbout::Name));
        s.program.forms().Unload(frmAbout::Name);
        QTRY_COMPARE(s.program.forms().activeForm(), f);
        QVERIFY(f->isOnStage());
    }

    void f11AgainPutsTheWindowBack()
    {
        Staged s;
        Form1* f = s.f;
        const QPointer<QGraphicsView> stage = s.stage;
        QTest::keyClick(s.stage, Qt::Key_F11);
        QVERIFY(!f->isOnStage());
        QCOMPARE(&f->onScreen(), f);
        QVERIFY(f->isVisible());
        QVERIFY(!f->graphicsProxyWidget());
        QCOMPARE(f->pos(), s.place);
        QCOMPARE(f->size(), s.windowed.size());
        QVERIFY(QTest::qWaitForWindowActive(f));
        QCOMPARE(f->focusWidget(), f->TxtP);
        QTest::keyClicks(f->TxtP, ";a");
        QCOMPARE(f->respSecreta, QString("a"));
        QTRY_VERIFY(!stage);
    }

    // Held down, F11 goes on the stage once, rather than on and off at the keyboard's rate.
    void aHeldF11ActsOnce()
    {
        Staged s;
        for (int repeat = 0; repeat < 3; ++repeat) {
            QKeyEvent again(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(s.f->focusWidget(), &again);
        }
        QVERIFY(s.f->isOnStage());
    }

    // Its close box, or the window manager's close, closes the oracle as the window's own does.
    void closingTheStageClosesTheOracle()
    {
        Staged s;
        s.stage->close();
        QVERIFY(!s.program.forms().isOpen(Form1::Name));
        QTRY_COMPARE(s.program.lastFormClosedSignals, 1);
    }
};

QTEST_MAIN(TestStage)
#include "test_stage.moc"
