/*
 * Qt Test cases that drive forms, controls, timers and pictures as a user or a handler would, then
 * compare what the program can read back with what Qt shows. Tests that need windows build a
 * Runtime, whose FormManager makes a CountingForm by name on Show; the form's counters then tell
 * which events ran and how often. Much of the behaviour checked here is deferred to the event
 * loop. A check placed straight after a call therefore proves what happens before it returns,
 * while QTRY_ macros and qWait let posted work run first. Slots ending in _data fill the table for
 * the slot of the same name, which runs once per row.
 */
#include "shell/Colors.h"
#include "shell/Controls.h"
#include "shell/Form.h"
#include "shell/FormManager.h"
#include "shell/PictureClip.h"
#include "shell/Twips.h"
#include "support/ShellSupport.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kivo;
using kivo::test::ScriptedDialogs;
using kivo::test::ScriptedFonts;

namespace {

// A form that counts its own events and carries one text box, one button and one timer for the
// tests to use. The counters start at zero with each instance, so a form closed and shown again
// would count from the beginning.
class CountingForm : public Form {
public:
    CountingForm(FormManager& forms, const QString& name) : Form(forms, name)
    {
        letBounds(0, 0, 4500, 3000);
        box = place<TextBox>(this, QStringLiteral("box"), 120, 120, 3000, 375);
        button = place<CommandButton>(this, QStringLiteral("button"), 120, 600, 1200, 375);
        timer = new Timer(this, QStringLiteral("timer"));
        // Only the interval is set here. Tests that want ticks enable the timer themselves, and
        // the others run without it.
        timer->letInterval(10);
    }
    void Form_Load() override { ++loads; }
    void Form_Activate() override { ++activations; }
    void Form_FirstPaint() override { ++firstPaints; }

    int loads = 0;
    int activations = 0;
    int firstPaints = 0;
    TextBox* box;
    CommandButton* button;
    Timer* timer;
};

// The members are built in the order they are declared, so the dialogs and fonts exist before the
// manager that receives them, and they are destroyed after it.
struct Runtime {
    ScriptedDialogs dialogs;
    ScriptedFonts fonts;
    FormManager forms{dialogs, fonts, QStringLiteral("/nonexistent")};
    Runtime()
    {
        // The lambda copies the pointer, not the loop variable. It points at a string literal,
        // which lives as long as the program, so the factory can be called long after the loop has
        // ended.
        for (const char* name : {"A", "B", "C"})
            forms.registerForm(name, [name](FormManager& m) { return new CountingForm(m, name); });
    }
    // A destructor's body runs before its members are destroyed. Objects waiting on deleteLater
    // are therefore deleted here while the manager still exists, and none is left over for the
    // next test.
    ~Runtime() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Gives null when no form of that name is open; the table-driven activation test relies on
    // this to skip closed forms.
    CountingForm* form(const char* name) { return forms.find<CountingForm>(name); }
};

// A check box and a combo box on a form, both counting their Click.
struct ChoiceControls {
    using Action = std::function<void(ChoiceControls&)>;

    // The handlers are set last, so filling the controls cannot add to the count. They capture
    // this, so the struct has to stay at its address, uncopied, for as long as the controls may
    // run Click.
    explicit ChoiceControls(Form* form)
        : box(place<CheckBox>(form, QStringLiteral("box"), 0, 0, 1000, 255)),
          combo(place<ComboBox>(form, QStringLiteral("combo"), 0, 300, 1500, 315))
    {
        box->letCaption("Negrito");
        combo->appendItem("Arial");
        combo->appendItem("Courier");
        box->onClick = [this] { ++clicks; };
        combo->onClick = [this] { ++clicks; };
    }

    CheckBox* box;
    ComboBox* combo;
    int clicks = 0;
};

// Each key goes through the box's key handler, which records the codes it saw and applies `rule`.
struct KeyRecorder {
    QList<int> codes;
    // The default does nothing but must be there: calling an empty std::function throws. A rule
    // that sets the code to 0 discards the key.
    std::function<void(int&)> rule = [](int&) {};
    void attach(TextBox* box)
    {
        // The code is stored before the rule can change it, so codes holds what the box delivered
        // and not what the rule left. The recorder is captured by address and must outlive the
        // last key sent to the box.
        box->onKeyPress = [this](int& code) {
            codes << code;
            rule(code);
        };
    }
};

// Counts the paints of the whole of the widgets it filters; a child's own repaint paints a part.
class WholePaints : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type is tested first, because the cast to QPaintEvent is valid for paint events
        // only. The second cast requires that the filter be installed on widgets and on no other
        // kind of object.
        if (event->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(event)->rect() == static_cast<QWidget*>(watched)->rect())
            ++count;
        // The base class returns false, so the watched widget still receives the event and paints
        // normally.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Lets QTest::addColumn and QFETCH carry the std::function through QVariant. The macro specialises
// a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ChoiceControls::Action)

class TestForms : public QObject {
    Q_OBJECT
private slots:
    void showLoadsOnceAndActivatesBeforeReturning()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        QCOMPARE(a->loads, 1);
        // No event loop has run since Show, so this count proves that the activation happened
        // inside the call and was not posted for later.
        QCOMPARE(a->activations, 1);
        QVERIFY(a->isVisible());
        // Showing a form that is already open and active must neither load nor activate it again,
        // so both counts stay at 1.
        rt.forms.Show("A");
        QCOMPARE(a->loads, 1);
        QCOMPARE(a->activations, 1);
    }

    void activateRunsAgainOnlyWhenComingBackFromAnotherForm()
    {
        Runtime rt;
        rt.forms.Show("A");
        rt.forms.Show("B");
        QCOMPARE(rt.form("A")->activations, 1);
        QCOMPARE(rt.form("B")->activations, 1);
        // The user clicks back into A: the platform's report, however often it comes, counts once.
        rt.form("A")->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rt.form("A")));
        // A second activation event is sent by hand on top of the platform's own. If each report
        // were counted, the total would reach 3 instead of 2.
        QEvent again(QEvent::WindowActivate);
        QCoreApplication::sendEvent(rt.form("A"), &again);
        QTRY_COMPARE(rt.form("A")->activations, 2);
        // QTRY_COMPARE stops as soon as it sees 2. The pause gives a late duplicate time to
        // arrive, and the comparison is then made again.
        QTest::qWait(20);
        QCOMPARE(rt.form("A")->activations, 2);
        QCOMPARE(rt.forms.activeForm(), rt.form("A"));
    }

    void dialogsDoNotActivateTheFormAgain()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        QVERIFY(QTest::qWaitForWindowActive(a));
        // The dialog belongs to the form but lives on the stack. It is declared after the Runtime,
        // so it is destroyed first and takes itself out of its parent's children before the form
        // goes.
        QWidget dialog(a, Qt::Dialog);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.close();
        a->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a));
        QTest::qWait(20);
        // The window lost and regained activation, but to a plain dialog and not to another form,
        // so the count remains at the 1 that Show gave.
        QCOMPARE(a->activations, 1);
    }

    void activationFollowsShowsAndCloses_data()
    {
        // The expected activations are written as name and count, joined by spaces. Closed forms
        // are left out: after C closes, "A1 B2" says that A was activated by its Show alone and B
        // by its Show and the hand-back.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("activations");
        QTest::addColumn<QString>("active");
        QTest::newRow("closing the active form hands back to the one before it")
            << QStringList{"show A", "show B", "show C", "close C"} << "A1 B2"
            << "B";
        QTest::newRow("closing an inactive form activates nothing")
            << QStringList{"show A", "show B", "close A"} << "B1"
            << "B";
        // Were the hand-back done inside Unload, A would have 2 here. With no turn of the event
        // loop between the steps, showing C comes first and A stays at 1.
        QTest::newRow("a form shown right after a close keeps the hand-back from happening")
            << QStringList{"show A", "show B", "close B", "show C"} << "A1 C1"
            << "C";
    }

    void activationFollowsShowsAndCloses()
    {
        QFETCH(QStringList, steps);
        Runtime rt;
        for (const QString& step : steps) {
            // Section 1 is everything after the first space, so "close C" gives "C".
            const QString name = step.section(' ', 1);
            if (step.startsWith("show"))
                rt.forms.Show(name);
            else
                rt.forms.Unload(name);
        }
        // The hand-back waits for the closing handler to return.
        QTest::qWait(20);
        QStringList activations;
        for (const char* name : {"A", "B", "C"}) {
            if (CountingForm* form = rt.form(name))
                activations << QStringLiteral("%1%2").arg(name).arg(form->activations);
        }
        QTEST(activations.join(' '), "activations");
        QTEST(rt.forms.activeForm()->name(), "active");
    }

    void aHandlerMayCloseItsOwnFormAndGoOn()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        rt.forms.Show("B");
        // QPointer turns null when the form is deleted, which is how the test sees the deletion
        // without touching freed memory.
        QPointer<CountingForm> guard(a);
        bool after = false;
        // The button whose handler this is belongs to the form being unloaded. Deletion has to
        // wait until the handler returns, or the rest of the lambda would run from a destroyed
        // object.
        a->button->onClick = [&] {
            rt.forms.Unload("A");
            after = true;
        };
        // The timer is running when the form closes, so the later check shows that Unload stopped
        // it and that it was not merely idle.
        a->timer->letEnabled(true);
        a->button->click();
        QVERIFY(after);
        QVERIFY(!rt.forms.isOpen("A"));
        // Reading through the form pointer is still valid here because no event loop has run since
        // the click. The next line runs one and the form is deleted, so nothing may use the
        // pointer after that.
        QVERIFY(!a->timer->getEnabled());
        QTRY_VERIFY(guard.isNull());
    }

    void theLastFormClosingEndsTheProgram()
    {
        Runtime rt;
        QSignalSpy ended(&rt.forms, &FormManager::lastFormClosed);
        rt.forms.Show("A");
        rt.forms.Show("B");
        rt.form("B")->close(); // the title bar's close box
        QTest::qWait(10);
        QCOMPARE(ended.count(), 0);
        rt.forms.Unload("A");
        // The count of open forms drops within Unload, while the signal may come later, hence the
        // plain comparison here and the waiting one below.
        QCOMPARE(rt.forms.openCount(), 0);
        QTRY_COMPARE(ended.count(), 1);
    }

    void aHandlerThatClosesTheLastFormAndOpensAnotherGoesOn()
    {
        Runtime rt;
        QSignalSpy ended(&rt.forms, &FormManager::lastFormClosed);
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        // Between the two calls no form is open. The signal must therefore not be decided inside
        // Unload: by the time the handler has returned, B is open and the program goes on.
        a->button->onClick = [&] {
            rt.forms.Unload("A");
            rt.forms.Show("B");
        };
        a->button->click();
        QTest::qWait(20);
        QCOMPARE(ended.count(), 0);
        QVERIFY(rt.forms.isOpen("B"));
    }

    void toolWindowsCountAsOpenForms()
    {
        Runtime rt;
        QSignalSpy ended(&rt.forms, &FormManager::lastFormClosed);
        // The first form is kept out of the taskbar but stays open, so closing the second must not
        // count as closing the last.
        rt.forms.Show("A")->letShowInTaskbar(false);
        rt.forms.Show("B");
        rt.forms.Unload("B");
        QTest::qWait(10);
        QCOMPARE(ended.count(), 0);
    }

    void twipsStayExactWhateverThePixels()
    {
        Runtime rt;
        auto* a = rt.forms.Show("A");
        auto* label = place<Label>(a, QStringLiteral("label"), -2400, 1320, 2655, 255);
        // 156 steps of 20 twips move the label from -2400 to 720. At 15 twips to the pixel a step
        // is one pixel and a third, so reading the position back from whole pixels would build up
        // an error.
        for (int i = 0; i < 156; ++i)
            label->letLeft(label->getLeft() + 20);
        QCOMPARE(label->getLeft(), 720.0);
        QCOMPARE(label->x(), twips::toPixels(720));
        // 1327 is no multiple of 15, so it can only be read back exactly if the twips themselves
        // are kept.
        label->letTop(1327);
        QCOMPARE(label->getTop(), 1327.0);

        a->letWidth(3855);
        a->letHeight(2055);
        // The height is set from the width read back, so both start at 3855. After 51 steps of 50,
        // each is 3855 + 2550 = 6405.
        a->letHeight(a->getWidth());
        for (int i = 0; i < 51; ++i) {
            a->letWidth(a->getWidth() + 50);
            a->letHeight(a->getHeight() + 50);
        }
        QCOMPARE(a->getWidth(), 6405.0);
        QCOMPARE(a->getHeight(), 6405.0);
    }

    void colorsReadBackAsTheNumbersGiven_data()
    {
        QTest::addColumn<qint32>("color");
        QTest::newRow("window text") << qint32(colors::WindowText);
        QTest::newRow("window background") << qint32(colors::WindowBackground);
        QTest::newRow("white") << qint32(0x00FFFFFF);
        // The red part is in the lowest byte and the blue part in the third: FF8080 has blue at
        // 255 and green and red at 128, hence light blue. Read in the usual web order it would be
        // pink.
        QTest::newRow("light blue") << qint32(0x00FF8080);
    }

    void colorsReadBackAsTheNumbersGiven()
    {
        QFETCH(qint32, color);
        Runtime rt;
        auto* a = rt.forms.Show("A");
        auto* label = place<Label>(a, QStringLiteral("label"), 0, 0, 100, 100);
        label->letForeColor(color);
        QCOMPARE(label->getForeColor(), color);
        // A system colour is looked up in the current scheme, so its actual shade depends on the
        // machine and only its validity is checked. A plain colour must survive the trip through
        // QColor and back unchanged.
        if (colors::isSystemColor(color))
            QVERIFY(label->palette().color(QPalette::WindowText).isValid());
        else
            QCOMPARE(colors::fromQColor(label->palette().color(QPalette::WindowText)), color);
    }

    void keyPressSeesEachCharacterCode_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "\r" << QList<int>{13};
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << QList<int>{13};
        // The event's text says 13, yet 10 is expected: with Ctrl held, the key and modifier
        // decide the code and the text does not.
        QTest::newRow("ctrl+enter, carrying enter's text")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << "\r" << QList<int>{10};
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b" << QList<int>{8};
        QTest::newRow("ctrl+backspace, carrying backspace's text")
            << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << "\b" << QList<int>{127};
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "\x1b" << QList<int>{27};
        QTest::newRow("semicolon") << int(Qt::Key_Semicolon) << 0 << ";" << QList<int>{59};
        QTest::newRow("ctrl+a, text given") << int(Qt::Key_A) << int(Qt::ControlModifier) << "\x01" << QList<int>{1};
        // With no text to go by, the code must come from the letter's place in the alphabet, and Z
        // is the 26th.
        QTest::newRow("ctrl+z, no text") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "" << QList<int>{26};
        QTest::newRow("c cedilla") << int(Qt::Key_Ccedilla) << 0 << "ç" << QList<int>{231};
        QTest::newRow("AltGr's at sign, a level shift and no Alt") << int(Qt::Key_At) << 0 << "@" << QList<int>{64};
        // An empty list means that the handler must not run at all, even though the event carries
        // a printable text.
        QTest::newRow("alt+x, an access key or nothing")
            << int(Qt::Key_X) << int(Qt::AltModifier) << "x" << QList<int>{};
        QTest::newRow("alt+semicolon") << int(Qt::Key_Semicolon) << int(Qt::AltModifier) << ";" << QList<int>{};
    }

    void keyPressSeesEachCharacterCode()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QList<int>, codes);
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        KeyRecorder keys;
        keys.attach(a->box);
        // The event is built by hand because QTest's key functions choose the text themselves,
        // while these rows need texts that are empty or disagree with the key.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCoreApplication::sendEvent(a->box, &press);
        QCOMPARE(keys.codes, codes);
        // Alt types nothing into the box either.
        if (modifiers & Qt::AltModifier)
            QCOMPARE(a->box->getText(), QString());
    }

    void aDiscardedKeyNeverReachesTheBox()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        KeyRecorder keys;
        keys.rule = [](int& code) {
            if (code == 'x')
                code = 0;
        };
        keys.attach(a->box);
        // The rule zeroes only the x, so the letters on both sides of it must still arrive and in
        // their order.
        QTest::keyClicks(a->box, "axb");
        QCOMPARE(a->box->getText(), QString("ab"));
    }

    void inputMethodTextPassesTheHandlerCharacterByCharacter()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        KeyRecorder keys;
        keys.rule = [](int& code) {
            if (code == U'ã')
                code = 0;
        };
        keys.attach(a->box);
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("éãç"));
        QCoreApplication::sendEvent(a->box, &composed);
        // The handler sees all three characters, the discarded one included. The extra parentheses
        // keep the macro from splitting its arguments at the commas in the braces.
        QCOMPARE(keys.codes, (QList<int>{U'é', U'ã', U'ç'}));
        QCOMPARE(a->box->getText(), QString("éç"));
    }

    void keysWithoutACharacterReachTheBoxAsUsual()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        KeyRecorder keys;
        keys.attach(a->box);
        // Qt's own setText leaves the caret at the end. Home brings it to the start, so Delete
        // takes the "a" and leaves "bc".
        a->box->setText("abc");
        QTest::keyClick(a->box, Qt::Key_Home);
        QTest::keyClick(a->box, Qt::Key_Delete);
        QCOMPARE(keys.codes, QList<int>{});
        QCOMPARE(a->box->getText(), QString("bc"));
    }

    void textAssignmentPutsTheCaretAtTheStartAndEndKeyAtTheEnd()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        // Unlike setText, letText must leave the caret before the first character. The End key
        // then moves it past the fourth.
        a->box->letText("Qual");
        QCOMPARE(a->box->cursorPosition(), 0);
        a->box->sendKeysEnd();
        QCOMPARE(a->box->cursorPosition(), 4);
    }

    void clickRunsForTheUsersChoiceAndNewValuesOnly_data()
    {
        QTest::addColumn<ChoiceControls::Action>("action");
        QTest::addColumn<int>("clicks");
        // This is the check box's value afterwards, so it stays 0 in the rows that act on the
        // combo box.
        QTest::addColumn<int>("value");
        QTest::newRow("a check box given the value it has")
            << ChoiceControls::Action([](ChoiceControls& c) { c.box->letValue(0); }) << 0 << 0;
        QTest::newRow("a check box given a new value")
            << ChoiceControls::Action([](ChoiceControls& c) { c.box->letValue(1); }) << 1 << 1;
        QTest::newRow("a check box given its new value twice") << ChoiceControls::Action([](ChoiceControls& c) {
            c.box->letValue(1);
            c.box->letValue(1);
        }) << 1 << 1;
        QTest::newRow("a check box the user clicks")
            << ChoiceControls::Action([](ChoiceControls& c) { QTest::mouseClick(c.box, Qt::LeftButton); }) << 1 << 1;
        QTest::newRow("a combo box the user types into")
            << ChoiceControls::Action([](ChoiceControls& c) { QTest::keyClicks(c.combo->lineEdit(), "Times"); }) << 0
            << 0;
        // Nothing is selected at first, so Down picks the first item. That is a change made by the
        // user and runs Click once.
        QTest::newRow("a combo box whose item the user picks")
            << ChoiceControls::Action([](ChoiceControls& c) { QTest::keyClick(c.combo, Qt::Key_Down); }) << 1 << 0;
    }

    void clickRunsForTheUsersChoiceAndNewValuesOnly()
    {
        QFETCH(ChoiceControls::Action, action);
        Runtime rt;
        ChoiceControls controls(rt.forms.Show("A"));
        // Appending items leaves the edit field as it was: empty.
        QCOMPARE(controls.combo->getText(), QString());
        action(controls);
        QTEST(controls.clicks, "clicks");
        QTEST(controls.box->getValue(), "value");
    }

    void aNewFontNameKeepsSizeAndStyle_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::newRow("bold, MS Sans Serif to Arial") << "MS Sans Serif"
                                                      << "Arial" << true << false << false;
        QTest::newRow("italic, Arial to MS Sans Serif") << "Arial"
                                                        << "MS Sans Serif" << false << true << false;
        QTest::newRow("underlined, Times New Roman to Arial") << "Times New Roman"
                                                              << "Arial" << false << false << true;
        QTest::newRow("all three, MS Sans Serif to Times New Roman") << "MS Sans Serif"
                                                                     << "Times New Roman" << true << true << true;
        QTest::newRow("none, Arial to Times New Roman") << "Arial"
                                                        << "Times New Roman" << false << false << false;
    }

    void aNewFontNameKeepsSizeAndStyle()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        Runtime rt;
        auto* a = rt.forms.Show("A");
        auto* renamed = place<Label>(a, "renamed", 0, 0, 3000, 300);
        // 9.75 points is 13 pixels at 96 dpi. The fraction shows whether the size survives the
        // change of name without being rounded.
        renamed->useFont(from, 9.75, bold, italic, underline);
        renamed->letFontName(to);
        QCOMPARE(renamed->getFontName(), to);
        QCOMPARE(renamed->getFontSize(), 9.75);
        QCOMPARE(renamed->getFontBold(), bold);
        QCOMPARE(renamed->getFontItalic(), italic);
        QCOMPARE(renamed->getFontUnderline(), underline);
        // Drawn as the same font given from the start, the stand-in's width included.
        auto* fresh = place<Label>(a, "fresh", 0, 0, 3000, 300);
        fresh->useFont(to, 9.75, bold, italic, underline);
        QCOMPARE(renamed->font(), fresh->font());
        QCOMPARE(QFontMetricsF(renamed->font()).horizontalAdvance("Sublinhado"),
                 QFontMetricsF(fresh->font()).horizontalAdvance("Sublinhado"));
    }

    void comboBoxRunsClickOnTheUsersChoiceFromTheListOnly_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("text");
        QTest::newRow("a mouse click on an item of the open list") << "list mouse" << 1 << "Courier";
        // From an open list one Down is expected to reach the second item, so the list has to
        // start on the first. On the closed box nothing is current and the same key gives the
        // first.
        QTest::newRow("Down and Enter in the open list") << "list keys" << 1 << "Courier";
        QTest::newRow("Down on the closed box") << "closed arrow" << 1 << "Arial";
        QTest::newRow("a typed name and Enter") << "typed enter" << 0 << "Courier";
        QTest::newRow("a typed name, and the focus moves on") << "typed leave" << 0 << "Courier";
        QTest::newRow("the list closed with Escape, then a typed name and Enter")
            << "escape typed enter" << 0 << "Courier";
        QTest::newRow("the mouse wheel over the closed box") << "wheel" << 1 << "Arial";
    }

    void comboBoxRunsClickOnTheUsersChoiceFromTheListOnly()
    {
        QFETCH(QString, way);
        QFETCH(int, clicks);
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        QVERIFY(QTest::qWaitForWindowActive(a));
        auto* combo = place<ComboBox>(a, QStringLiteral("combo"), 0, 0, 1500, 315);
        combo->show();
        int ran = 0;
        // The handler is set before the items are added, so a Click caused by filling the list
        // would also show up in the count.
        combo->onClick = [&] { ++ran; };
        combo->appendItem("Arial");
        combo->appendItem("Courier");
        QCOMPARE(combo->getText(), QString());
        combo->setFocus();
        QAbstractItemView* list = combo->view();
        if (way.startsWith("list")) {
            combo->showPopup();
            QTRY_VERIFY(list->isVisible());
            if (way == "list mouse") {
                // visualRect is in the viewport's coordinates, so the click is sent to the
                // viewport and not to the list itself.
                const QRect item = list->visualRect(list->model()->index(1, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
            } else {
                QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Return);
            }
        } else if (way == "closed arrow") {
            QTest::keyClick(combo, Qt::Key_Down);
        } else if (way == "wheel") {
            // An angle delta of -120 is one notch of an ordinary wheel turned towards the user,
            // which moves the choice one item down.
            QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(combo, &wheel);
        } else {
            if (way.startsWith("escape")) {
                combo->showPopup();
                QTRY_VERIFY(list->isVisible());
                QTest::keyClick(list, Qt::Key_Escape);
                QTRY_VERIFY(!list->isVisible());
                QTest::qWait(20); // the user takes a moment before typing
            }
            QTest::keyClicks(combo->lineEdit(), "Courier");
            if (way.endsWith("enter"))
                QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            else
                a->box->setFocus(Qt::TabFocusReason);
        }
        QTest::qWait(20);
        QCOMPARE(ran, clicks);
        QTEST(combo->getText(), "text");
    }

    // The open list shows every name whole, however long, and stays on the screen.
    void comboBoxListShowsEachItemWhole_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("atRightEdge");
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("Fonte de nome bem comprido número %1").arg(i);
        QTest::newRow("short names") << QStringList{"Arial", "Courier"} << false;
        QTest::newRow("names longer than the box")
            << QStringList{"DejaVu Sans Condensed", "DejaVu Serif Condensed", "Arial"} << false;
        QTest::newRow("long names in a list that scrolls") << many << false;
        QTest::newRow("long names in a box at the screen's right edge")
            << QStringList{"DejaVu Sans Condensed", "DejaVu Serif Condensed"} << true;
    }

    void comboBoxListShowsEachItemWhole()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, atRightEdge);
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        QVERIFY(QTest::qWaitForWindowActive(a));
        const QRect screen = a->screen()->availableGeometry();
        // QRect::right() is the last column inside the rectangle, hence the + 1. On a screen 800
        // wide starting at 0, a frame of 310 goes to 799 - 310 + 1 = 490 and covers 490 to 799.
        if (atRightEdge)
            a->move(screen.right() - a->frameGeometry().width() + 1, a->y());
        // The form's width in pixels times 15 gives twips, so the box ends at the form's right
        // edge. A form 300 pixels wide puts it at 4500 - 1500 = 3000.
        auto* combo = place<ComboBox>(a, QStringLiteral("combo"), a->width() * 15 - 1500, 0, 1500, 315);
        combo->show();
        for (const QString& item : items)
            combo->appendItem(item);
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        QTRY_VERIFY(list->isVisible());
        for (int row = 0; row < combo->count(); ++row) {
            // The viewport leaves out the frame and any scroll bar, so comparing it with the
            // item's wanted width shows whether a name is cut off in the scrolling list too.
            const int wanted = list->sizeHintForIndex(list->model()->index(row, 0)).width();
            QVERIFY2(list->viewport()->width() >= wanted, qPrintable(QStringLiteral("%1 wants %2, the list has %3")
                                                                         .arg(items[row])
                                                                         .arg(wanted)
                                                                         .arg(list->viewport()->width())));
        }
        // The list sits inside a popup window of its own, whose geometry is in screen coordinates
        // and can be compared with the available area directly.
        const QRect popup = list->window()->geometry();
        QVERIFY(popup.width() >= combo->width());
        QVERIFY2(
            screen.contains(popup),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(popup.x()).arg(popup.y()).arg(popup.width()).arg(popup.height())));
        combo->hidePopup();
    }

    void timerTicksAfterOneIntervalAndStopsAtOnce()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        int ticks = 0;
        a->timer->onTimer = [&] {
            ++ticks;
            // The timer is switched off from within its own callback. A tick already under way
            // ends normally, but no fourth may follow.
            if (ticks == 3)
                a->timer->letEnabled(false);
        };
        a->timer->letEnabled(true);
        // Enabling the timer must not tick by itself; the first tick needs the event loop and a
        // full interval.
        QCOMPARE(ticks, 0);
        QTRY_COMPARE(ticks, 3);
        QTest::qWait(50);
        QCOMPARE(ticks, 3);
    }

    void laterPictureIsWhatItsFileHolds_data()
    {
        QTest::addColumn<bool>("transparent");
        QTest::newRow("opaque colour map") << false;
        QTest::newRow("colour map with a transparent colour") << true;
    }

    void laterPictureIsWhatItsFileHolds()
    {
        QFETCH(bool, transparent);
        // Image rows are padded to a multiple of four bytes, and 31 is not one. A loader that took
        // rows as packed would shift the pattern, and the comparison below would show it.
        QImage mapped(31, 17, QImage::Format_Indexed8);
        mapped.setColorTable({qRgb(200, 40, 10), qRgba(10, 90, 250, transparent ? 0 : 255), qRgb(255, 255, 255)});
        for (int y = 0; y < mapped.height(); ++y) {
            for (int x = 0; x < mapped.width(); ++x)
                mapped.setPixel(x, y, (x + y) % 3);
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("mapped.png"));
        QVERIFY(mapped.save(file));

        const QPixmap later = LaterPicture(file).take();
        const QPixmap now(file);
        QCOMPARE(later.hasAlpha(), transparent);
        QCOMPARE(later.toImage(), now.toImage());
        // A file that does not exist gives a null pixmap, which the caller can test for.
        QVERIFY(LaterPicture(dir.filePath(QStringLiteral("missing.png"))).take().isNull());
    }

    void pictureClipCellsTileTheStripExactly()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("strip.png"));
        QVERIFY(QImage(431, 60, QImage::Format_RGB32).save(file));
        // One row of 25 cells over 431 pixels does not divide evenly: 431 / 25 is 17.24. Six cells
        // of 18 and nineteen of 17 make 108 + 323 = 431.
        PictureClip clip(LaterPicture(file), 1, 25);
        int expectedLeft = 0;
        for (int i = 0; i < 25; ++i) {
            const QRect cell = clip.cellRect(i);
            QCOMPARE(cell.left(), expectedLeft);
            QVERIFY(cell.width() == 17 || cell.width() == 18);
            QCOMPARE(cell.height(), 60);
            // QRect::right() is the last column inside the cell, so the next cell has to start one
            // further on. Any gap or overlap fails the left-edge check in the next round.
            expectedLeft = cell.right() + 1;
        }
        QCOMPARE(expectedLeft, 431);
    }

    void filledBoxesLieUnderTheControlsWhateverTheWindowsSize()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        QVERIFY(QTest::qWaitForWindowExposed(a));
        // The form's colour before any box is drawn, kept for the points that should be left
        // unfilled.
        const QColor bare = a->grab().toImage().pixelColor(1, 1);
        // Each box is given by two corners and not by a size. The first spans pixels 0 to 100,
        // both included, so 1500 twips is still red and 1515, one pixel further, is bare.
        a->fillBoxes({{0, 0, 1500, 1500, colors::rgb(255, 0, 0)}, {750, 750, 6000, 6000, colors::rgb(0, 0, 255)}});
        auto at = [a](double x, double y) {
            return a->grab().toImage().pixelColor(twips::toPixels(x), twips::toPixels(y));
        };
        // This point is pixel 25, 3, above the text box that starts at pixel 8, so it shows the
        // form's own surface.
        QCOMPARE(at(375, 45), QColor(255, 0, 0));
        // Both corners are filled, and a later box lies over an earlier one.
        QCOMPARE(at(1500, 0), QColor(255, 0, 0));
        QCOMPARE(at(1515, 0), bare);
        QCOMPARE(at(1200, 1200), QColor(0, 0, 255));
        // A point a tenth of the way into the text box, over the red fill. The form's image must
        // show there what the text box draws alone, which proves that the fill lies beneath it.
        const QPoint inBox(a->box->width() / 10, a->box->height() / 2);
        QCOMPARE(a->grab().toImage().pixelColor(a->box->pos() + inBox), a->box->grab().toImage().pixelColor(inBox));
        // Shrunk and grown again, the window is drawn whole from the boxes it keeps.
        a->letBounds(0, 0, 1200, 900);
        QCoreApplication::processEvents();
        a->letBounds(0, 0, 4500, 3000);
        QCoreApplication::processEvents();
        QCOMPARE(at(4000, 2800), QColor(0, 0, 255));
        // An empty list removes the boxes that were kept, so the point goes back to the form's own
        // colour.
        a->fillBoxes({});
        QCOMPARE(at(375, 45), bare);
    }

    void visibleAndEnabledAreTheControlsOwnSettings()
    {
        Runtime rt;
        auto* a = rt.forms.Show("A");
        auto* frame = place<Frame>(a, QStringLiteral("frame"), 0, 1200, 3000, 1500);
        auto* inside = place<CommandButton>(frame, QStringLiteral("inside"), 120, 240, 1200, 375);
        frame->letVisible(false);
        frame->letEnabled(false);
        // The get functions report what was set on the control itself, so a hidden or disabled
        // parent does not change them. Qt's isVisible and isEnabled take the parents into account.
        QVERIFY(inside->getVisible() && inside->getEnabled());
        QVERIFY(!inside->isVisible() && !inside->isEnabled());
        frame->letVisible(true);
        frame->letEnabled(true);
        QVERIFY(inside->isVisible() && inside->isEnabled());
        inside->letVisible(false);
        inside->letEnabled(false);
        QVERIFY(!inside->getVisible() && !inside->getEnabled());
        QVERIFY(inside->isHidden() && !inside->isEnabled());
    }

    void aGaugeRepaintsItsWindowOnlyWhenTheBarChangesLength()
    {
        Runtime rt;
        auto* a = rt.forms.Show("A");
        QVERIFY(QTest::qWaitForWindowExposed(a));
        auto* gauge = place<Gauge>(a, QStringLiteral("gauge"), 120, 1200, 3000, 345);
        gauge->letVisible(true);
        // Lets the paints caused by placing and showing the gauge finish before the counting
        // starts.
        QTest::qWait(50);
        WholePaints paints;
        // The filter watches the form and not the gauge, so it counts how often the whole window
        // is redrawn on the gauge's behalf.
        a->installEventFilter(&paints);
        gauge->letMax(10000);
        gauge->repaintNow();
        QCOMPARE(paints.count, 1);
        // A few steps of ten thousand leave the bar as it was drawn.
        for (std::int16_t step = 1; step <= 3; ++step) {
            gauge->letValue(step);
            gauge->repaintNow();
        }
        QCOMPARE(paints.count, 1);
        gauge->letValue(5000);
        gauge->repaintNow();
        QCOMPARE(paints.count, 2);
    }

    void firstPaintRunsOnceAfterTheWindowFirstPaints()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        // Show returns before the first paint has been reported, so code after the call may still
        // run ahead of Form_FirstPaint.
        QCOMPARE(a->firstPaints, 0);
        QTRY_COMPARE(a->firstPaints, 1);
        a->repaintNow();
        a->update();
        QTest::qWait(50);
        QCOMPARE(a->firstPaints, 1);
    }

    void aCallbackRunLaterWaitsForTheEventLoopAndNotForAClosedForm()
    {
        Runtime rt;
        auto* a = rt.forms.Show("A");
        auto* b = rt.forms.Show("B");
        QStringList ran;
        a->runLater(0, [&] { ran << "A"; });
        b->runLater(0, [&] { ran << "B"; });
        a->runLater(20, [&] { ran << "A later"; });
        QCOMPARE(ran, QStringList());
        // B's callback is already queued when its form closes and must be dropped. A's two still
        // run, the one without delay first.
        rt.forms.Unload(b);
        QTRY_COMPARE(ran, (QStringList{"A", "A later"}));
    }

    void defaultButtonTakesEnter()
    {
        Runtime rt;
        auto* a = static_cast<CountingForm*>(rt.forms.Show("A"));
        int clicks = 0;
        a->button->onClick = [&] { ++clicks; };
        a->letDefaultButton(a->button);
        // The button has the focus and is also the default one, so Enter could reach it in two
        // ways. A single press must still give a single click.
        a->button->setFocus();
        QTest::keyClick(a->button, Qt::Key_Return);
        QCOMPARE(clicks, 1);
    }
};

// Supplies a main function that creates the application object and runs the slots. The generated
// moc file is included below because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_MAIN(TestForms)
#include "test_forms.moc"
