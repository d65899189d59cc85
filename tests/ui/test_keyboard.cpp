/*
 * Sends Enter to the program's windows and tells by counted clicks which button took it. open()
 * brings up the oracle first and then the window asked for, with all its pages visible, and
 * countClicks() replaces each button's handler by a counter, so pressing a button has no other
 * effect. The tests then set the focus, send the key and compare the counts of all the buttons, so
 * a press that went to the wrong button is found too.
 */
#include "shell/Controls.h"
#include "shell/Form.h"
#include "support/TestSupport.h"
#include "windows/FormNames.h"

#include <QTest>

#include <map>

using namespace kivo;
using kivo::test::Program;

namespace {

// Every command button of `window`, each counting its own Click instead of doing its work.
std::map<CommandButton*, int> countClicks(QWidget* window)
{
    std::map<CommandButton*, int> clicks;
    for (CommandButton* button : window->findChildren<CommandButton*>()) {
        // Entered at zero so that a button nobody presses is in the map too, and the loops over it
        // check that it stayed unpressed.
        clicks[button] = 0;
        button->onClick = [&clicks, button] { ++clicks[button]; };
    }
    return clicks;
}

Form* open(Program& program, const QString& form)
{
    // The oracle is shown first for the other windows as well. When it is itself the window asked
    // for, the second call is the one whose result counts.
    program.forms().Show(formNames::Form1);
    Form* window = program.forms().Show(form);
    // Every page of the wizard at once, so that each of its buttons can take the focus.
    for (Frame* page : window->findChildren<Frame*>())
        page->show();
    return window;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("key");
        // Return on the main keys and Enter on the keypad are different key codes in Qt, so each
        // window is tried with both.
        for (const QString& form : {formNames::Form1, formNames::FrmConfig, formNames::frmAbout}) {
            QTest::addRow("%s, Enter", qPrintable(form)) << form << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", qPrintable(form)) << form << int(Qt::Key_Enter);
        }
    }

    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, form);
        QFETCH(int, key);
        Program program;
        Form* window = open(program, form);
        auto clicks = countClicks(window);
        QVERIFY(!clicks.empty());
        for (auto& [button, count] : clicks) {
            button->setFocus(Qt::TabFocusReason);
            // A keypad key arrives with the keypad modifier set, and a handler that compares the
            // modifiers with none would miss it. The plain Return is sent without.
            QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // The disabled preview of the question button takes neither the focus nor Enter.
            QVERIFY2(count == (button->isEnabled() ? 1 : 0), qPrintable(button->objectName()));
            // Put back to zero before the inner loop, which then demands zero of all the buttons,
            // this one included, and before the next button's turn.
            count = 0;
            for (const auto& [other, otherCount] : clicks)
                QVERIFY2(otherCount == 0, qPrintable(other->objectName() + " took Enter for " + button->objectName()));
        }
    }

    void heldEnterPressesOnce()
    {
        Program program;
        Form* oracle = open(program, formNames::Form1);
        auto clicks = countClicks(oracle);
        auto* button = oracle->findChild<CommandButton*>("cmdPerg");
        button->setFocus(Qt::TabFocusReason);
        QTest::keyPress(button, Qt::Key_Return);
        for (int repeat = 0; repeat < 3; ++repeat) {
            // QTest::keyPress() sends no automatic repeats, so these are built by hand: the last
            // argument marks them as repeats of a key held down. One press and three repeats must
            // still count as one click.
            QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
            QCoreApplication::sendEvent(button, &again);
        }
        QTest::keyRelease(button, Qt::Key_Return);
        QCOMPARE(clicks[button], 1);
    }

    // Where Enter goes when no focused button takes it: the credits' default button takes it from
    // any control, and the oracle has none, so Enter in the question box presses nothing.
    void enterElsewhereGoesToTheDefaultButtonOnly_data()
    {
        // An empty `focus` stands for the window itself, and an empty `pressed` for no button at
        // all.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("pressed");
        QTest::newRow("the credits, the focus on the window: OK") << formNames::frmAbout << ""
                                                                  << "cmdOk";
        QTest::newRow("the credits, the focus on the banner: OK") << formNames::frmAbout << "PicBox"
                                                                  << "cmdOk";
        QTest::newRow("the oracle, the focus in the question box: nothing") << formNames::Form1 << "TxtP"
                                                                            << "";
    }

    void enterElsewhereGoesToTheDefaultButtonOnly()
    {
        QFETCH(QString, form);
        QFETCH(QString, focus);
        QFETCH(QString, pressed);
        Program program;
        Form* window = open(program, form);
        auto clicks = countClicks(window);
        // A child that is not found gives null, which the check below turns into a failure instead
        // of a crash.
        QWidget* focused = focus.isEmpty() ? window : window->findChild<QWidget*>(focus);
        QVERIFY(focused);
        focused->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(focused, Qt::Key_Return);
        // With "cmdOk" expected, its count must be 1 and the others' 0. With an empty name no
        // button matches, so each must be 0.
        for (const auto& [button, count] : clicks)
            QVERIFY2(count == (button->objectName() == pressed ? 1 : 0), qPrintable(button->objectName()));
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
