/*
 * Checks that an error leaving a form's handler ends the program with one message and exit code 1,
 * whatever event started the handler. The same executable plays two parts: started plainly it runs
 * the QTest rows, and started with the child flag and a case name it shows a form, sets off the
 * handler that throws and prints a last line if it is still alive. The parent compares the child's
 * output with the lines the case lists. Those lines and the exit code are all that the parent
 * judges by, so whatever runs in the child has to print as it happens.
 */
#include "shell/Controls.h"
#include "shell/Dialogs.h"
#include "shell/Form.h"
#include "shell/FormManager.h"
#include "support/ShellSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <stdexcept>
#include <thread>

using namespace kivo;

namespace {

// Each case runs in a program of its own, which the error has to end for real.
constexpr char ChildFlag[] = "--fail-in";

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // Output to a pipe is buffered, so without this flush a process that ends abruptly could take
    // its last lines with it.
    std::fflush(stdout);
}

// Tells each message on the standard output, and waits in an event loop as a message box does, so
// that a handler which ran meanwhile would tell too.
class TellingDialogs : public Dialogs {
public:
    void MsgBox(const QString& prompt, int style, const QString& title, const QString&) override
    {
        // The style fills %1 first, then title and prompt go in together, giving for example
        // "message 16 Kivo: Falhou: Click".
        say(QStringLiteral("message %1 %2: %3").arg(style).arg(title, prompt));
        QEventLoop modal;
        QTimer::singleShot(150, &modal, &QEventLoop::quit);
        modal.exec();
    }
    QString InputBox(const QString&, const QString&) override { return {}; }
    std::optional<std::int32_t> ShowColor() override { return std::nullopt; }
};

// A form with a control of each kind. Every handler tells that it ran; the one named by `failing`
// then throws, with a trailing "*" something that is no std::exception.
class Failing : public Form {
public:
    Failing(FormManager& forms, const QString& name, QString failing) : Form(forms, name), failing(std::move(failing))
    {
        letBounds(0, 0, 4500, 3000);
        label = place<Label>(this, QStringLiteral("label"), 120, 120, 1000, 255);
        label->letCaption(QStringLiteral("Clique"));
        hotspot = place<Label>(this, QStringLiteral("hotspot"), 1200, 120, 135, 135);
        box = place<TextBox>(this, QStringLiteral("box"), 120, 480, 3000, 375);
        button = place<CommandButton>(this, QStringLiteral("button"), 120, 960, 1200, 375);
        nesting = place<CommandButton>(this, QStringLiteral("nesting"), 1440, 960, 1200, 375);
        opening = place<CommandButton>(this, QStringLiteral("opening"), 2760, 960, 1200, 375);
        check = place<CheckBox>(this, QStringLiteral("check"), 120, 1440, 1200, 255);
        check->letCaption(QStringLiteral("Marcar"));
        combo = place<ComboBox>(this, QStringLiteral("combo"), 1440, 1440, 1500, 315);
        combo->appendItem(QStringLiteral("um"));
        gauge = place<Gauge>(this, QStringLiteral("gauge"), 120, 1920, 3000, 345);
        timer = new Timer(this, QStringLiteral("timer"));
        timer->letInterval(10);
        // Started by handle() just before it throws, so a "tick" line in the output means that
        // timers still fired while the message was up.
        ticker = new Timer(this, QStringLiteral("ticker"));
        ticker->letInterval(5);

        label->onClick = [this] { handle(QStringLiteral("label Click")); };
        hotspot->onDblClick = [this] { handle(QStringLiteral("DblClick")); };
        box->onKeyPress = [this](int&) { handle(QStringLiteral("KeyPress")); };
        button->onClick = [this] { handle(QStringLiteral("Click")); };
        // Setting the gauge's value runs its Change handler inside this one. When Change throws,
        // the line after it must not be told, which shows that the outer handler did not carry on.
        nesting->onClick = [this] {
            handle(QStringLiteral("outer Click"));
            gauge->letValue(5);
            say(QStringLiteral("outer Click went on"));
        };
        opening->onClick = [this] {
            handle(QStringLiteral("opening Click"));
            this->forms().Show(QStringLiteral("Other"));
            say(QStringLiteral("opening Click went on"));
        };
        check->onClick = [this] { handle(QStringLiteral("check Click")); };
        combo->onClick = [this] { handle(QStringLiteral("combo Click")); };
        gauge->onChange = [this] { handle(QStringLiteral("Change")); };
        timer->onTimer = [this] { handle(QStringLiteral("Timer")); };
        ticker->onTimer = [] { say(QStringLiteral("tick")); };
    }

    void Form_Load() override { handle(name() + QStringLiteral(" Load")); }
    // The count makes each activation a name of its own, so a case can let the first one pass and
    // fail at "Failing Activate 2".
    void Form_Activate() override { handle(name() + QStringLiteral(" Activate ") + QString::number(++activations)); }
    // Quiet unless a case listens: every case's form paints.
    void Form_FirstPaint() override
    {
        if (firstPaint)
            firstPaint();
    }

    Label* label;
    Label* hotspot;
    TextBox* box;
    CommandButton* button;
    CommandButton* nesting;
    CommandButton* opening;
    CheckBox* check;
    ComboBox* combo;
    Gauge* gauge;
    Timer* timer;
    Timer* ticker;
    std::function<void()> firstPaint;

    // Each handler comes through here: it tells its name, returns if another one is meant to fail,
    // and otherwise throws. With failing "Click*" the handler "Click" matches and throws the int
    // 7; with "Click" it throws a runtime_error whose text is "Falhou: Click".
    void handle(const QString& handler)
    {
        say(QStringLiteral("ran ") + handler);
        if (failing != handler && failing != handler + QLatin1Char('*'))
            return;
        // Whatever still runs from now on tells of itself.
        ticker->letEnabled(true);
        if (failing.endsWith(QLatin1Char('*')))
            throw 7;
        throw std::runtime_error(("Falhou: " + handler).toStdString());
    }

private:
    QString failing;
    int activations = 0;
};

// Lets timers, paints and queued callbacks run for the given time. In a case that passes, the
// program ends inside this loop and the call does not return.
void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The name also travels to the child as its argument, and runChild takes the first case that
// matches, so names have to be unique. The trigger runs once the form is shown, and told lists the
// whole expected output in order.
struct Case {
    const char* name;
    const char* failing;
    std::function<void(Failing&, FormManager&)> trigger;
    QStringList told;
};

// What a child prints before its trigger when showing the form does not fail.
const QStringList Shown = {"ran Failing Load", "ran Failing Activate 1"};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"Load, as the form is shown",
         "Failing Load",
         [](Failing&, FormManager&) {},
         {"ran Failing Load", "message 16 Kivo: Falhou: Failing Load"}},
        {"Activate, as the form is shown", "Failing Activate 1", [](Failing&, FormManager&) {},
         Shown + QStringList{"message 16 Kivo: Falhou: Failing Activate 1"}},
        {"Activate, as another form closes and hands back to it", "Failing Activate 2",
         [](Failing&, FormManager& forms) {
             // Both forms are of the same class and share the failing name; the form's own name in
             // front of "Activate" keeps Other's first activation from matching.
             forms.Show(QStringLiteral("Other"));
             forms.Unload(QStringLiteral("Other"));
             spin(500);
         },
         Shown + QStringList{"ran Other Load", "ran Other Activate 1", "ran Failing Activate 2",
                             "message 16 Kivo: Falhou: Failing Activate 2"}},
        {"Load of a form that a handler shows", "Other Load",
         [](Failing& f, FormManager&) { QTest::mouseClick(f.opening, Qt::LeftButton); },
         Shown + QStringList{"ran opening Click", "ran Other Load", "message 16 Kivo: Falhou: Other Load"}},
        {"Click of a command button", "Click",
         [](Failing& f, FormManager&) { QTest::mouseClick(f.button, Qt::LeftButton); },
         Shown + QStringList{"ran Click", "message 16 Kivo: Falhou: Click"}},
        {"Click of a command button, failing with no std::exception", "Click*",
         [](Failing& f, FormManager&) { QTest::mouseClick(f.button, Qt::LeftButton); },
         Shown + QStringList{"ran Click", "message 16 Kivo: Erro inesperado."}},
        {"Click of a label", "label Click",
         [](Failing& f, FormManager&) { QTest::mouseClick(f.label, Qt::LeftButton); },
         Shown + QStringList{"ran label Click", "message 16 Kivo: Falhou: label Click"}},
        {"DblClick of a label", "DblClick",
         [](Failing& f, FormManager&) { QTest::mouseDClick(f.hotspot, Qt::LeftButton); },
         Shown + QStringList{"ran DblClick", "message 16 Kivo: Falhou: DblClick"}},
        {"Click of a check box the user ticks", "check Click",
         [](Failing& f, FormManager&) {
             // Aimed near the left edge at half height, since without a position mouseClick would
             // press the middle of the widget.
             QTest::mouseClick(f.check, Qt::LeftButton, {}, QPoint(8, f.check->height() / 2));
         },
         Shown + QStringList{"ran check Click", "message 16 Kivo: Falhou: check Click"}},
        {"Click of a check box given a new value", "check Click",
         [](Failing& f, FormManager&) { f.check->letValue(1); },
         Shown + QStringList{"ran check Click", "message 16 Kivo: Falhou: check Click"}},
        {"Click of a combo box whose item the user picks", "combo Click",
         [](Failing& f, FormManager&) { QTest::keyClick(f.combo, Qt::Key_Down); },
         Shown + QStringList{"ran combo Click", "message 16 Kivo: Falhou: combo Click"}},
        {"Change of a gauge", "Change", [](Failing& f, FormManager&) { f.gauge->letValue(5); },
         Shown + QStringList{"ran Change", "message 16 Kivo: Falhou: Change"}},
        {"Change of a gauge inside another handler", "Change",
         [](Failing& f, FormManager&) { QTest::mouseClick(f.nesting, Qt::LeftButton); },
         Shown + QStringList{"ran outer Click", "ran Change", "message 16 Kivo: Falhou: Change"}},
        {"Timer", "Timer",
         [](Failing& f, FormManager&) {
             f.timer->letEnabled(true);
             spin(500);
         },
         Shown + QStringList{"ran Timer", "message 16 Kivo: Falhou: Timer"}},
        {"KeyPress", "KeyPress", [](Failing& f, FormManager&) { QTest::keyClick(f.box, Qt::Key_A); },
         Shown + QStringList{"ran KeyPress", "message 16 Kivo: Falhou: KeyPress"}},
        {"FirstPaint", "FirstPaint",
         [](Failing& f, FormManager&) {
             // Set before the loop spins, so that the paint which comes in it finds the callback.
             f.firstPaint = [&f] { f.handle(QStringLiteral("FirstPaint")); };
             spin(500);
         },
         Shown + QStringList{"ran FirstPaint", "message 16 Kivo: Falhou: FirstPaint"}},
        {"a callback run later", "later",
         [](Failing& f, FormManager&) {
             f.runLater(0, [&f] { f.handle(QStringLiteral("later")); });
             spin(500);
         },
         Shown + QStringList{"ran later", "message 16 Kivo: Falhou: later"}},
        {"a callback run after a delay", "later",
         [](Failing& f, FormManager&) {
             f.runLater(20, [&f] { f.handle(QStringLiteral("later")); });
             spin(500);
         },
         Shown + QStringList{"ran later", "message 16 Kivo: Falhou: later"}},
        {"a callback run later at another thread's asking", "later",
         [](Failing& f, FormManager&) {
             // The thread is joined first, so its request is complete before the loop below
             // starts.
             std::thread([&f] { f.runLater(0, [&f] { f.handle(QStringLiteral("later")); }); }).join();
             spin(500);
         },
         Shown + QStringList{"ran later", "message 16 Kivo: Falhou: later"}},
    };
    return all;
}

// Returns 2 for an unknown case and 0 when the program outlives the error. Neither is the 1 that
// the parent asks for, so both fail the test.
int runChild(const QString& caseName)
{
    const auto found = std::find_if(cases().begin(), cases().end(), [&](const Case& c) { return caseName == c.name; });
    if (found == cases().end())
        return 2;
    TellingDialogs dialogs;
    test::ScriptedFonts fonts;
    FormManager forms(dialogs, fonts, QStringLiteral("/nonexistent"));
    for (const char* name : {"Failing", "Other"}) {
        forms.registerForm(
            name, [name, failing = QString(found->failing)](FormManager& m) { return new Failing(m, name, failing); });
    }
    // The cast holds because the factories above build nothing but Failing. When Load or the first
    // Activate is the handler that fails, the program ends inside this call and the trigger is not
    // reached.
    auto* form = static_cast<Failing*>(forms.Show(QStringLiteral("Failing")));
    found->trigger(*form, forms);
    say(QStringLiteral("the program went on"));
    return 0;
}

} // namespace

class TestGuard : public QObject {
    Q_OBJECT
private slots:
    void errorInAHandlerEndsTheProgramWithItsMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("told");
        for (const Case& c : cases())
            QTest::newRow(c.name) << QString(c.name) << c.told;
    }

    void errorInAHandlerEndsTheProgramWithItsMessage()
    {
        QFETCH(QString, name);
        QProcess child;
        // As text, so that Windows' line ends read as the newlines they stand for.
        child.start(QCoreApplication::applicationFilePath(), {ChildFlag, name}, QIODevice::ReadOnly | QIODevice::Text);
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        // A crash is told apart from a plain exit here, before the output and the exit code are
        // compared, and the child's error output goes into the report.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(child.readAllStandardError()));
        QTEST(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), "told");
        QCOMPARE(child.exitCode(), 1);
    }
};

int main(int argc, char** argv)
{
    // No Application here: an error that slipped past the guard would end the child in a crash.
    QApplication app(argc, argv);
    // Otherwise closing the last window would make Qt leave the event loops that are running,
    // cutting short the waits in spin() and MsgBox().
    app.setQuitOnLastWindowClosed(false);
    // Anything but exactly the flag and a name falls through to QTest, which reads the arguments
    // as its own.
    if (argc == 3 && QByteArray(argv[1]) == ChildFlag)
        return runChild(QString::fromUtf8(argv[2]));
    TestGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_guard.moc"
