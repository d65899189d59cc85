/*
 * Plays the credits window inside a test Program whose clock and system figures are under the
 * tests' control, and checks how the window moves, draws, reports and closes. The opening sequence
 * has finished by the time Show or comeBackTo returns, so a recorder must be attached between Load
 * and that call. From there a Layout is taken at each step, neighbouring layouts become worded
 * changes, and equal changes in a row are counted, which reduces hundreds of steps to a few lines
 * that can be compared.
 */
#include "support/TestSupport.h"
#include "windows/credits/SystemInfo.h"
#include "windows/credits/frmAbout.h"
#include "windows/oracle/Form1.h"

#include <QTest>

using namespace kivo;
using kivo::test::Program;

namespace {

// What the opening sequence moves and shows, in twips.
struct Layout {
    // The order of these fields matters: layoutOf and the two constants below fill them by
    // position, so a field moved here must be moved there too.
    double left, top, width, height;
    double picBoxLeft, picBoxTop;
    double lbl1Left, lbl1Top, lbl2Left, lbl2Top;
    bool logo, strokes, frame, ok;

    // Compares the doubles exactly, with no tolerance, so a control that is off by a fraction of a
    // twip fails a comparison.
    bool operator==(const Layout&) const = default;
};

Layout layoutOf(const frmAbout* f)
{
    // isHidden tells a control's own state even while its window is not on screen; isVisible would
    // be false for everything after a Load without a Show.
    return {f->getLeft(),
            f->getTop(),
            f->getWidth(),
            f->getHeight(),
            f->PicBox->getLeft(),
            f->PicBox->getTop(),
            f->LBL1->getLeft(),
            f->LBL1->getTop(),
            f->LBL2->getLeft(),
            f->LBL2->getTop(),
            !f->imgAbout->isHidden(),
            !f->Image1->isHidden(),
            !f->fra->isHidden(),
            !f->cmdOk->isHidden()};
}

// The designed window, and where the sequence leaves it.
const Layout designed{2040, 1875, 6405, 5850, 2520, 0, 720, 480, 480, 1200, false, false, false, false};
// These values follow from the steps that playsItsStepsInOrder expects. The width grows from 3855
// by 51 steps of 50 to 6405, and the height ends equal to it. PicBox goes from 0 to 51 * 50 =
// 2550. LBL1 goes from -2400 by 156 * 20 to 720 and from 1320 up by 840 to 480; LBL2 goes from
// 4000 by 170 * 20 down to 600 and from 480 to 1320.
const Layout settled{2040, 1875, 6405, 6405, 2550, 0, 720, 480, 600, 1320, true, true, true, true};

// What changed from one step to the next, in words: "LBL1 left +20".
QString change(const Layout& from, const Layout& to)
{
    QStringList parts;
    // A falling value brings its own minus sign, so a plus is added just for a rising one: -2400
    // to -2380 reads "+20", 1320 to 1310 reads "-10".
    const auto moved = [&](const char* what, double before, double after) {
        if (before != after)
            parts << QStringLiteral("%1 %2%3").arg(what, after > before ? "+" : "").arg(after - before);
    };
    const auto shown = [&](const char* what, bool before, bool after) {
        if (before != after)
            parts << QStringLiteral("%1 %2").arg(what, after ? "shown" : "hidden");
    };
    moved("window left", from.left, to.left);
    moved("window top", from.top, to.top);
    moved("width", from.width, to.width);
    // The first widening step takes the height from 2055 straight to 3905, and the later ones add
    // 50. Worded as a rule instead of a difference, they read the same and fall into one run.
    if (to.height == to.width && from.height != to.height)
        parts << QStringLiteral("height = width");
    else
        moved("height", from.height, to.height);
    moved("PicBox left", from.picBoxLeft, to.picBoxLeft);
    moved("PicBox top", from.picBoxTop, to.picBoxTop);
    moved("LBL1 left", from.lbl1Left, to.lbl1Left);
    moved("LBL1 top", from.lbl1Top, to.lbl1Top);
    moved("LBL2 left", from.lbl2Left, to.lbl2Left);
    moved("LBL2 top", from.lbl2Top, to.lbl2Top);
    shown("logo", from.logo, to.logo);
    shown("strokes", from.strokes, to.strokes);
    shown("frame", from.frame, to.frame);
    shown("OK", from.ok, to.ok);
    // A step that changes nothing gives an empty text, which runsOf still counts, so an idle step
    // shows up as a run of its own.
    return parts.join(QStringLiteral(", "));
}

using Runs = QList<QPair<QString, int>>;

// Consecutive equal changes counted together.
Runs runsOf(const QStringList& changes)
{
    Runs runs;
    // A change that returns after a different one opens a new run, so the order of the phases is
    // kept: a, a, b, a gives a x2, b x1, a x1.
    for (const QString& c : changes) {
        if (!runs.isEmpty() && runs.last().first == c)
            ++runs.last().second;
        else
            runs.append({c, 1});
    }
    return runs;
}

// The layout at every step of the next opening sequence, and the layout just before it.
struct StepRecorder {
    Layout before{};
    QList<Layout> steps;

    // Takes over the window's onStep and drops the steps of an earlier recording. The handler
    // holds plain pointers to the recorder and the window, so both must last as long as a sequence
    // can run.
    void attach(frmAbout* f)
    {
        before = layoutOf(f);
        steps.clear();
        f->onStep = [this, f] { steps << layoutOf(f); };
    }
};

// The clock's time at each paint of a window.
class PaintTimes : public QObject {
public:
    // Watches without taking ownership; the clock is held by reference and must outlive this
    // object.
    PaintTimes(QWidget* window, const Clock& clock) : clock(clock) { window->installEventFilter(this); }

    QList<Clock::TimePoint> times;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            times << clock.now();
        // Returning false lets the event go on to the window, which still paints itself.
        return false;
    }

private:
    const Clock& clock;
};

// The user clicks into another window of the program, as the platform reports it.
enum class Opening { First, ComingBack, Again };

// Brings the credits window to the given opening with the oracle window open behind it, as the
// wizard leaves them; `recorder` watches the last sequence.
frmAbout* open(Program& program, Opening opening, StepRecorder& recorder)
{
    program.forms().Show(Form1::Name);
    // Load creates the window without starting the sequence, which leaves room to attach the
    // recorder first.
    auto* f = static_cast<frmAbout*>(program.forms().Load(frmAbout::Name));
    if (opening != Opening::First) {
        program.forms().Show(frmAbout::Name);
        // The Show above has already played one whole run unrecorded. Leaving for Form1 and coming
        // back plays another in the same window, and that is the one recorded.
        if (opening == Opening::ComingBack) {
            program.comeBackTo(program.form<Form1>(Form1::Name));
            recorder.attach(f);
            program.comeBackTo(f);
            return f;
        }
        program.forms().Unload(f);
        // An unloaded window is deleted through a posted event. Delivering it here makes sure the
        // old window is gone before the next Load, whose result replaces the stale pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f = static_cast<frmAbout*>(program.forms().Load(frmAbout::Name));
    }
    recorder.attach(f);
    program.forms().Show(frmAbout::Name);
    return f;
}

void addOpenings()
{
    // The column name has to match the variable in the QFETCH of both tests that use these rows.
    QTest::addColumn<Opening>("opening");
    QTest::newRow("on first opening") << Opening::First;
    QTest::newRow("on coming back from the oracle window") << Opening::ComingBack;
    QTest::newRow("on opening again after closing") << Opening::Again;
}

} // namespace

namespace QTest {
// QCOMPARE prints a failed Layout through this. Qt Test frees the result with delete[], hence
// qstrdup. The specialisation has to stand before the first comparison that uses it. QString::arg
// reads "%11" as place eleven, not as place one followed by a 1.
template <> char* toString(const Layout& l)
{
    return qstrdup(QStringLiteral("window %1,%2 %3x%4; PicBox %5,%6; LBL1 %7,%8; LBL2 %9,%10; shown %11%12%13%14")
                       .arg(l.left)
                       .arg(l.top)
                       .arg(l.width)
                       .arg(l.height)
                       .arg(l.picBoxLeft)
                       .arg(l.picBoxTop)
                       .arg(l.lbl1Left)
                       .arg(l.lbl1Top)
                       .arg(l.lbl2Left)
                       .arg(l.lbl2Top)
                       .arg(l.logo ? "logo " : "")
                       .arg(l.strokes ? "strokes " : "")
                       .arg(l.frame ? "frame " : "")
                       .arg(l.ok ? "OK" : "")
                       .toUtf8()
                       .constData());
}
// Prints runs as "LBL1 left +20 x156; LBL2 left -20 x170", so a failure shows which phase has the
// wrong length.
template <> char* toString(const Runs& runs)
{
    QStringList out;
    for (const auto& [what, count] : runs)
        out << QStringLiteral("%1 x%2").arg(what).arg(count);
    return qstrdup(out.join(QStringLiteral("; ")).toUtf8().constData());
}
} // namespace QTest

// The tests that open windows build a Program of their own, so no window, clock time or system
// figure carries over from one to the next.
class TestCredits : public QObject {
    Q_OBJECT
private slots:
    void opensAtItsDesignedLayout_data()
    {
        QTest::addColumn<bool>("again");
        QTest::newRow("the first time") << false;
        QTest::newRow("again after a run and a close") << true;
    }

    void opensAtItsDesignedLayout()
    {
        QFETCH(bool, again);
        Program program;
        if (again) {
            // A whole run leaves the window at the settled layout with its controls shown. The
            // Load after the close must not bring any of that back.
            program.forms().Show(frmAbout::Name);
            program.forms().Unload(frmAbout::Name);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        auto* f = static_cast<frmAbout*>(program.forms().Load(frmAbout::Name));
        // Taken after Load alone: the sequence has not begun, so what shows here is the design
        // itself.
        QCOMPARE(layoutOf(f), designed);
        // The banner lines take the window's font, not the banner's larger one.
        QCOMPARE(f->PicBox->getFontSize(), 9.75);
        QCOMPARE(f->LBL1->getFontSize(), 8.25);
        QCOMPARE(f->LBL2->getFontSize(), 8.25);
        QVERIFY(f->LBL1->getFontBold());
        // The strokes at their natural size fill the control exactly.
        QCOMPARE(f->Image1->getWidth(), f->Image1->getPicture().width() * 15.0);
        // The control is measured in twips and the picture in pixels, at 15 twips to the pixel: a
        // picture 100 pixels high needs a control 1500 high.
        QCOMPARE(f->Image1->getHeight(), f->Image1->getPicture().height() * 15.0);
    }

    void endsInTheSameState_data() { addOpenings(); }

    void endsInTheSameState()
    {
        QFETCH(Opening, opening);
        Program program;
        StepRecorder recorder;
        auto* f = open(program, opening, recorder);
        // No events are processed before this check, which holds the window to having finished its
        // sequence inside the call that opened it.
        QCOMPARE(layoutOf(f), settled);
        // The platform's late reports of the window's sizes leave the twips as the sequence set them.
        QCoreApplication::processEvents();
        QCOMPARE(layoutOf(f), settled);
    }

    void playsItsStepsInOrder_data() { addOpenings(); }

    void playsItsStepsInOrder()
    {
        QFETCH(Opening, opening);
        Program program;
        StepRecorder recorder;
        open(program, opening, recorder);
        // The recorder's first step is read below, and first() must not be called on an empty
        // list.
        QVERIFY(!recorder.steps.isEmpty());

        // Before the first step the window has shrunk to the banner, the banner stands at the left
        // edge, the logo is hidden and the lines wait at their starting places.
        Layout previous = recorder.before;
        // Overwrites just what the sequence resets before its first step. The window's place,
        // PicBox's top and the strokes, frame and OK flags stay as recorded, so the first change
        // holds one step's movement and not the jump to the start.
        previous.width = 3855;
        previous.height = 2055;
        previous.picBoxLeft = 0;
        previous.lbl1Left = -2400;
        previous.lbl1Top = 1320;
        previous.lbl2Left = 4000;
        previous.lbl2Top = 480;
        previous.logo = false;
        QStringList changes;
        for (const Layout& step : recorder.steps) {
            changes << change(previous, step);
            previous = step;
        }
        // No run names anything as shown: on a first opening the logo, strokes, frame and OK are
        // still hidden at the last recorded step, and endsInTheSameState finds them shown after
        // it.
        const Runs expected{{"LBL1 left +20", 156},
                            {"LBL2 left -20", 170},
                            {"LBL1 top -10, LBL2 top +10", 84},
                            {"width +50, height = width", 51},
                            {"PicBox left +50", 51}};
        QCOMPARE(runsOf(changes), expected);

        // What an earlier run showed stays shown through a later one; only the logo hides.
        const bool shownThroughout = opening == Opening::ComingBack;
        QCOMPARE(recorder.steps.first().strokes, shownThroughout);
        QCOMPARE(recorder.steps.first().frame, shownThroughout);
        QCOMPARE(recorder.steps.first().ok, shownThroughout);
    }

    // The window shows as it stands for 150 ms, then takes a step every 2 ms by the clock, and is
    // drawn whenever 16 ms have passed: smooth to a person, and never a draw for every step.
    void keepsAPersonsPace()
    {
        Program program;
        program.forms().Show(Form1::Name);
        auto* f = static_cast<frmAbout*>(program.forms().Load(frmAbout::Name));
        // The banner is always in sight; the window itself lies wholly under it for a while.
        PaintTimes paints(f->PicBox, program.clock);
        QList<Clock::TimePoint> steps;
        // Replaces a StepRecorder here, because the time of a step matters and not the layout.
        f->onStep = [&] { steps << program.clock.now(); };
        const Clock::TimePoint start = program.clock.now();
        program.forms().Show(frmAbout::Name);

        using std::chrono::milliseconds;
        const auto& sleeps = program.clock.sleeps;
        // One sleep for each step: the opening pause and the first step's 2 ms are taken as a
        // single sleep, which is why the first one ends at 152 ms.
        QCOMPARE(sleeps.size(), steps.size());
        QCOMPARE(sleeps.first() - start, milliseconds(152));
        for (qsizetype i = 1; i < sleeps.size(); ++i)
            QCOMPARE(sleeps[i] - sleeps[i - 1], milliseconds(2));
        // With the 512 steps listed in playsItsStepsInOrder this comes to 150 + 1024 = 1174 ms.
        QCOMPARE(program.clock.now() - start, milliseconds(150) + steps.size() * milliseconds(2));

        QVERIFY(!paints.times.isEmpty());
        // The first draw comes before any time passes, so the window is on screen during the whole
        // pause.
        QCOMPARE(paints.times.first(), start);
        for (qsizetype i = 1; i < paints.times.size(); ++i) {
            const auto gap = paints.times[i] - paints.times[i - 1];
            // The upper bound has to let the opening pause through, when nothing is drawn until
            // the first step at 152 ms. The count at the end of the test is what catches draws
            // that are too sparse later on.
            QVERIFY2(gap >= milliseconds(16) && gap <= milliseconds(152),
                     qPrintable(QStringLiteral("draw %1 came %2 ms after the one before")
                                    .arg(i)
                                    .arg(std::chrono::duration_cast<milliseconds>(gap).count())));
        }
        QVERIFY2(program.clock.now() - paints.times.last() < milliseconds(16), "the last steps were never drawn");
        // For a run of 1174 ms this asks for 65 draws: one at the start, then one about every 16
        // ms from 152 ms on. Dividing by 18 instead of 16 makes up for the pause.
        QVERIFY(paints.times.size() >= (program.clock.now() - start) / milliseconds(18));
    }

    void panelShowsTheSystemFigures_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<qint16>("freeResources");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("memoria");
        QTest::addColumn<QString>("recursos");
        QTest::newRow("nothing free, no flags") << quint32(0) << qint64(0) << qint16(0) << "Modo Standard"
                                                << "0 KB livres"
                                                << "0% livre";
        QTest::newRow("the enhanced bit alone, just under a kilobyte")
            << quint32(0x20) << qint64(1023) << qint16(100) << "Modo 386 avançado"
            << "0 KB livres"
            << "100% livre";
        // 0xFFFFFFDF is every bit except 0x20, so a test for any flag at all, instead of that one
        // bit, would fail here.
        QTest::newRow("every bit but the enhanced one, one kilobyte")
            << quint32(0xFFFFFFDF) << qint64(1024) << qint16(57) << "Modo Standard"
            << "1 KB livres"
            << "57% livre";
        QTest::newRow("the enhanced bit among others, a kilobyte and a half drops the half")
            << quint32(0x0000FFFF) << qint64(1535) << qint16(9) << "Modo 386 avançado"
            << "1 KB livres"
            << "9% livre";
        // 0x00200000 is 0x20 moved up by 16 bits, which catches a mix-up of the two halves of the
        // value.
        QTest::newRow("the same bit higher up is not the enhanced one, two kilobytes")
            << quint32(0x00200000) << qint64(2048) << qint16(42) << "Modo Standard"
            << "2 KB livres"
            << "42% livre";
        // 5 GiB and 1023 bytes do not fit in 32 bits; divided by 1024 and cut, they give 5 * 1024
        // * 1024 = 5242880. The leading qint64 keeps the multiplication itself from overflowing an
        // int.
        QTest::newRow("more than 4 GiB, no separators")
            << quint32(0x20) << qint64(5) * 1024 * 1024 * 1024 + 1023 << qint16(100) << "Modo 386 avançado"
            << "5242880 KB livres"
            << "100% livre";
    }

    void panelShowsTheSystemFigures()
    {
        QFETCH(quint32, flags);
        QFETCH(qint64, freeBytes);
        QFETCH(qint16, freeResources);
        Program program;
        // Set before Load, because the panel takes its figures then; the captions are checked
        // without showing the window.
        program.systemInfo.winFlags = flags;
        program.systemInfo.freeBytes = freeBytes;
        program.systemInfo.freeResources = freeResources;
        auto* f = static_cast<frmAbout*>(program.forms().Load(frmAbout::Name));
        QTEST(f->LbModo->getCaption(), "modo");
        QTEST(f->LbMemoria->getCaption(), "memoria");
        QTEST(f->LbRecursos->getCaption(), "recursos");
    }

    void panelIsReadOncePerOpening()
    {
        Program program;
        program.systemInfo.freeBytes = 10 * 1024;
        StepRecorder recorder;
        auto* f = open(program, Opening::First, recorder);
        // The window is already open, so the replay on coming back must leave the caption at the
        // old figure.
        program.systemInfo.freeBytes = 20 * 1024;
        program.comeBackTo(program.form<Form1>(Form1::Name));
        program.comeBackTo(f);
        QCOMPARE(f->LbMemoria->getCaption(), QString("10 KB livres"));

        program.forms().Unload(f);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Show on a form that is not loaded loads it first, and this new window reads the new
        // figure.
        f = static_cast<frmAbout*>(program.forms().Show(frmAbout::Name));
        QCOMPARE(f->LbMemoria->getCaption(), QString("20 KB livres"));
    }

    void closesThroughOk_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter on the banner, which has the focus, presses OK") << true;
        QTest::newRow("a click on OK") << false;
    }

    void closesThroughOk()
    {
        QFETCH(bool, byEnter);
        Program program;
        StepRecorder recorder;
        auto* f = open(program, Opening::First, recorder);
        // Without an active window there is no focus widget, and the check on the focus below
        // would fail for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(f));
        if (byEnter) {
            // OK was hidden when the window opened, so the focus went to the next in the tab order.
            QCOMPARE(QApplication::focusWidget(), f->PicBox);
            QTest::keyClick(f->PicBox, Qt::Key_Return);
        } else {
            QTest::mouseClick(f->cmdOk, Qt::LeftButton);
        }
        // Closing the credits must leave the oracle window open behind them.
        QVERIFY(!program.forms().isOpen(frmAbout::Name));
        QVERIFY(program.forms().isOpen(Form1::Name));
    }

    void theMachineGivesItsFigures()
    {
        // Asks the real machine, so the checks are limited to what holds on any of them: the
        // enhanced flag, a positive number of whole kilobytes, and a percentage between 0 and 100.
        MachineSystemInfo machine;
        QVERIFY(machine.GetWinFlags() & SystemInfo::WF_ENHANCED);
        QVERIFY(machine.GetFreeSpace() > 0);
        QCOMPARE(machine.GetFreeSpace() % 1024, 0);
        QVERIFY(machine.GetFreeSystemResources() >= 0);
        QVERIFY(machine.GetFreeSystemResources() <= 100);
    }
};

QTEST_MAIN(TestCredits)
#include "test_credits.moc"
