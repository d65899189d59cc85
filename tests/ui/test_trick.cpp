/*
 * Drives the oracle's window through the whole trick: secret typing, the flames that reveal the
 * hidden answer, the canned answers, and the look stored in the database. Each test function or
 * data row builds an Oracle of its own, which writes its phrases into a fresh Program and opens
 * Form1 on them, so phrase positions start from the beginning every time. Keys go straight to the
 * question box and timer ticks are direct calls of the form's handler, so a test goes by counts of
 * keys and ticks and not by the clock. The checks read the form's own fields and controls. A
 * reveal takes a fixed order: a semicolon into the empty box, the answer, the button, then ticks
 * until the timer is off.
 */
#include "shell/Application.h"
#include "shell/Colors.h"
#include "store/Appearance.h"
#include "support/TestSupport.h"
#include "windows/oracle/Form1.h"

#include <QClipboard>
#include <QDir>
#include <QInputMethodEvent>
#include <QStyle>
#include <QTest>

using namespace kivo;
using kivo::test::Program;

namespace {

// The expected boxes below are prefixes of this question: three keys in secret mode spell "Qua",
// six spell "Qual é", where the accented letter counts as one character.
const QString Question = QStringLiteral("Qual é o seu nome?");

// Phrases of the test's own, so that each case reads against known questions and answers.
QString phrases(const QStringList& pergs, const QStringList& resps)
{
    // Makes one parenthesised row per phrase and joins them with commas, so {"p1", "<null>"}
    // becomes ('p1'),(NULL). The marker "<null>" is how a test asks for a real database Null,
    // which a quoted string could not express.
    auto values = [](const QStringList& list) {
        QStringList out;
        for (const QString& v : list)
            out << (v == "<null>" ? QStringLiteral("(NULL)") : QStringLiteral("('%1')").arg(v));
        return out.join(',');
    };
    // The tables are emptied first, so that only the test's phrases are there and the first of
    // them is number one. Both lists need at least one phrase, since VALUES with nothing after it
    // is not valid SQL. The two-argument arg() fills both places in one pass, so a percent sign
    // inside a phrase is left alone.
    return QStringLiteral(
               "DELETE FROM Pergs; DELETE FROM Resps; INSERT INTO Pergs VALUES %1; INSERT INTO Resps VALUES %2;")
        .arg(values(pergs), values(resps));
}

// One oracle, open and ready for keys. The phrases and any extra SQL are handed to the program as
// it is constructed, before the window is shown, because the window reads its first question and
// its look as it opens. The pointer f is set in the constructor body, after program exists, and
// points to the form that program's own list of forms returned.
struct Oracle {
    explicit Oracle(const QStringList& pergs = {Question}, const QStringList& resps = {"r1", "r2", "r3"},
                    const QString& extraSql = {})
        : program(phrases(pergs, resps) + extraSql)
    {
        f = static_cast<Form1*>(program.forms().Show(Form1::Name));
        f->TxtP->setFocus();
    }

    // Types each character into the question box as a key press. '\r' is Enter, '\b' Backspace,
    // '\x7f' selects all and deletes it, as a person emptying the box by hand.
    void type(const QString& keys)
    {
        // Events are sent and not posted, so each key has been handled in full when the next one
        // starts and a test can check the form's fields right after the call.
        for (QChar c : keys) {
            // Emptying by hand is a selection and a Delete key, not a character, so this case
            // cannot go through the plain key event below. The secret position is not touched by
            // it, which lets a test come back to secret mode with a question half spelled.
            if (c == QChar(0x7f)) {
                f->TxtP->selectAll();
                QTest::keyClick(f->TxtP, Qt::Key_Delete);
                continue;
            }
            // Only the three control characters need a real key code. For any other character the
            // key is 0 and the form has the event's text alone to go by.
            const int key = c == '\r'     ? Qt::Key_Return
                            : c == '\b'   ? Qt::Key_Backspace
                            : c == '\x1b' ? Qt::Key_Escape
                                          : 0;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(f->TxtP, &press);
        }
    }

    // Gives the indexes of the lit flame boxes in ascending order, so that a result can be
    // compared directly with range(0, n): n boxes lit from the first on, without a gap.
    QList<int> visibleFlames() const
    {
        QList<int> out;
        for (int i = 0; i < 24; ++i) {
            // isHidden() reads the box's own state, while isVisible() would also depend on whether
            // the window around it is on the screen.
            if (!f->PCT[i]->isHidden())
                out << i;
        }
        return out;
    }

    // Calls the timer's handler directly, so 49 ticks take no waiting and a test can stop after
    // any one of them to look at the flames.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            f->tmr_Timer();
    }

    // A whole reveal of the hidden answer `answer`, ended by its last tick.
    void reveal(const QString& answer)
    {
        // The leading semicolon opens secret mode only in an empty box, so a caller must not leave
        // text there. Enter then ends secret mode, so that keys typed after the reveal are
        // ordinary text. With an empty answer nothing would be hidden, and the button would give a
        // canned answer instead.
        type(";" + answer + "\r");
        f->cmdPerg_Click();
        // The handler switches the timer off itself on its last tick, so the loop also fits a
        // reveal whose length the caller does not know.
        while (f->tmr->getEnabled())
            tick();
    }

    Program program;
    Form1* f;
};

// How many pixels wide the question box draws its text cursor: the columns around the cursor's
// place that change within the text's line, and not below it as the box's frame does, when the box
// takes the keyboard. The cursor must not blink.
int caretWidth(Form1* f)
{
    // The rectangle is taken while the box has the keyboard and is in the box's own coordinates,
    // the same as those of the grabbed picture.
    const QRect around = f->TxtP->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QImage shown = f->TxtP->grab().toImage();
    // Moving the keyboard to the button takes the text cursor away and leaves the text as it is,
    // so the two pictures differ in the cursor and the frame alone. The keyboard goes back to the
    // box afterwards, so the caller finds the focus as it was.
    f->cmdPerg->setFocus();
    const QImage bare = f->TxtP->grab().toImage();
    f->TxtP->setFocus();
    const auto differs = [&](int x, int y) { return shown.pixel(x, y) != bare.pixel(x, y); };
    int columns = 0;
    // The left edge is held at 0 because a cursor at the very start of the text may have a
    // rectangle that begins outside the picture, where there is no pixel to read.
    for (int x = std::max(0, around.left()); x <= around.right(); ++x) {
        bool inLine = false;
        for (int y = around.top(); y <= around.bottom(); ++y)
            inLine = inLine || differs(x, y);
        // The row two pixels under the cursor's rectangle tells the cursor from the frame: a frame
        // column changes there too and is not counted. The condition adds 1 or 0, so a cursor two
        // pixels wide gives 2.
        columns += inLine && !differs(x, around.bottom() + 2);
    }
    return columns;
}

// The half-open run from..to-1, so range(0, 0) is the empty list and range(0, 24) all the flame
// boxes.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i < to; ++i)
        out << i;
    return out;
}

} // namespace

// A slot with a partner named _data runs once for each row of it. The inputs are fetched by name,
// and the expected values are compared by QTEST, which looks up its column by the quoted name and
// needs the same type there. A renamed column therefore has to be renamed in both functions.
class TestTrick : public QObject {
    Q_OBJECT
private slots:
    // The program's own look: the band's "Times New Roman" is drawn by its stand-in where it is
    // missing, as under wine, whose font list has no alias for it.
    void initTestCase() { applyPlatformLook(); }

    // Each row gives the keys and the whole state they must leave. posPerg counts from 1 and moves
    // by one for each key taken in secret mode, so after the semicolon and "abc" it is 4 and the
    // box holds the question's first three characters.
    void maskedTyping_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("posPerg");
        QTest::addColumn<bool>("secret");
        QTest::addColumn<QString>("label");

        QTest::newRow("semicolon then three letters") << Question << ";abc"
                                                      << "abc"
                                                      << "Qua" << 4 << true << "";
        QTest::newRow("semicolon in secret mode changes nothing") << Question << ";a;"
                                                                  << "a"
                                                                  << "Q" << 2 << true << "";
        QTest::newRow("semicolon into a box with text is a character") << Question << "x;"
                                                                       << ""
                                                                       << "x;" << 1 << false << "antes";
        QTest::newRow("enter in normal mode is discarded") << Question << "\r"
                                                           << ""
                                                           << "" << 1 << false << "antes";
        QTest::newRow("enter ends secret mode and keeps the rest") << Question << ";ab\r"
                                                                   << "ab"
                                                                   << "Qu" << 3 << false << "";
        QTest::newRow("after enter keys reach the box again") << Question << ";ab\rc"
                                                              << "ab"
                                                              << "Quc" << 3 << false << "";
        // Backspace is a key press the audience sees, so it spells a letter like any other, even
        // when there is no hidden character to take away: the hidden answer stays empty and the
        // box shows "Q".
        QTest::newRow("backspace with nothing hidden still spells") << Question << ";\b"
                                                                    << ""
                                                                    << "Q" << 2 << true << "";
        QTest::newRow("backspace removes the last hidden character") << Question << ";ab\b"
                                                                     << "a"
                                                                     << "Qua" << 4 << true << "";
        // Six keys follow the semicolon, so six characters are spelled, "Qual é", and the position
        // is 7. Each x is taken back by the Backspace after it, which leaves "ab": a way to finish
        // a question that is longer than the answer.
        QTest::newRow("a letter and backspace in turns finish the question, the answer kept")
            << Question << ";abx\bx\b"
            << "ab"
            << "Qual é" << 7 << true << "";
        // The box stops at the two characters there are, but the position goes on counting: four
        // keys take it from 1 to 5.
        QTest::newRow("past the end of the question the box stops growing") << "Oi"
                                                                            << ";abcd"
                                                                            << "abcd"
                                                                            << "Oi" << 5 << true << "";
        QTest::newRow("an empty question leaves the box empty") << ""
                                                                << ";ab"
                                                                << "ab"
                                                                << "" << 3 << true << "";
        QTest::newRow("accented letters are one character each") << Question << ";ção"
                                                                 << "ção"
                                                                 << "Qua" << 4 << true << "";
        // The first round spells two characters and leaves the position at 3. Enter and emptying
        // the box keep both the position and the hidden "ab", so after the second semicolon the c
        // spells the question's third character, "a", and the answer becomes "abc".
        QTest::newRow("coming back to secret mode continues the question")
            << Question << QString(";ab\r\x7f;c") << "abc"
            << "a" << 4 << true << "";
    }

    void maskedTyping()
    {
        QFETCH(QString, question);
        QFETCH(QString, keys);
        Oracle oracle({question});
        // A caption that no phrase contains, so the last column can tell a band that was left
        // alone ("antes") from one that secret typing has cleared.
        oracle.f->lblResp->letCaption("antes");
        oracle.type(keys);
        QTEST(oracle.f->respSecreta, "hidden");
        QTEST(oracle.f->TxtP->getText(), "box");
        // The position is cast because its column was declared as int, and QTEST compares only
        // values of one type.
        QTEST(int(oracle.f->posPerg), "posPerg");
        QTEST(oracle.f->modoSecreto, "secret");
        QTEST(oracle.f->lblResp->getCaption(), "label");
    }

    // The keys as the X server reports them: Ctrl+V and Ctrl+Shift+V carry the character 22,
    // Shift+Insert carries none.
    void pasteKeysPasteInNormalModeOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("box");
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const int shift = Qt::ShiftModifier;
        // Ctrl with a letter gives the letter's place in the alphabet as a control character: V is
        // the 22nd, which is 16 in hexadecimal.
        const QString ctrlV = QStringLiteral("\x16");
        QTest::newRow("secret mode, Shift+Insert: nothing pasted, nothing spelled")
            << ";a" << int(Qt::Key_Insert) << shift << ""
            << "a"
            << "Q";
        QTest::newRow("secret mode, Ctrl+V: nothing pasted, nothing kept, nothing spelled")
            << ";a" << int(Qt::Key_V) << ctrl << ctrlV << "a"
            << "Q";
        QTest::newRow("secret mode, Ctrl+Shift+V: the same") << ";a" << int(Qt::Key_V) << ctrlShift << ctrlV << "a"
                                                             << "Q";
        // Enter has left secret mode but not the hidden "a", so this row shows that the mode alone
        // decides about pasting: the clipboard's text lands after the spelled "Q" and the answer
        // stays "a".
        QTest::newRow("secret mode ended with Enter, Shift+Insert pastes")
            << ";a\r" << int(Qt::Key_Insert) << shift << ""
            << "a"
            << "Qsegredo";
        QTest::newRow("normal mode, Shift+Insert pastes") << "x" << int(Qt::Key_Insert) << shift << ""
                                                          << ""
                                                          << "xsegredo";
        QTest::newRow("normal mode, Ctrl+V pastes") << "x" << int(Qt::Key_V) << ctrl << ctrlV << ""
                                                    << "xsegredo";
        QTest::newRow("normal mode, into the empty box") << "" << int(Qt::Key_V) << ctrl << ctrlV << ""
                                                         << "segredo";
    }

    void pasteKeysPasteInNormalModeOnly()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        Oracle oracle;
        // The clipboard is shared by the whole application, so every row sets it anew instead of
        // counting on what an earlier test left.
        QGuiApplication::clipboard()->setText(QStringLiteral("segredo"));
        oracle.type(typed);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCoreApplication::sendEvent(oracle.f->TxtP, &press);
        QTEST(oracle.f->respSecreta, "hidden");
        QTEST(oracle.f->TxtP->getText(), "box");
    }

    // Ctrl with a key, as the X server reports it, between two keys of the answer: in secret mode a
    // control character is dropped without a trace, but Backspace's and Enter's own.
    void controlKeysNeverReachTheAnswer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("secret");
        QTest::newRow("Ctrl+A") << ";ab" << int(Qt::Key_A) << "\x01"
                                << "abc"
                                << "Qua" << true;
        QTest::newRow("Ctrl+E") << ";ab" << int(Qt::Key_E) << "\x05"
                                << "abc"
                                << "Qua" << true;
        QTest::newRow("Ctrl+Z, which comes without a character") << ";ab" << int(Qt::Key_Z) << ""
                                                                 << "abc"
                                                                 << "Qua" << true;
        // This row and the Ctrl+M row send the same character with the same modifier and differ
        // only in the key. With the Return key it is dropped, with M it counts as Enter, so the
        // form cannot decide from the text alone. Ctrl+Backspace and Ctrl+H differ in the same
        // way.
        QTest::newRow("Ctrl+Enter, a line feed, which leaves secret mode on") << ";ab" << int(Qt::Key_Return) << "\r"
                                                                              << "abc"
                                                                              << "Qua" << true;
        QTest::newRow("Ctrl+Backspace, a delete character") << ";ab" << int(Qt::Key_Backspace) << "\b"
                                                            << "abc"
                                                            << "Qua" << true;
        // The b is taken back and the key spells a third letter, then the closing c joins the
        // answer and spells a fourth: hidden "ac", box "Qual".
        QTest::newRow("Ctrl+H, Backspace's character, takes a letter back") << ";ab" << int(Qt::Key_H) << "\b"
                                                                            << "ac"
                                                                            << "Qual" << true;
        QTest::newRow("Ctrl+M, Enter's character, ends secret mode") << ";ab" << int(Qt::Key_M) << "\r"
                                                                     << "ab"
                                                                     << "Quc" << false;
        // Nothing is hidden here. Ctrl+A selects "xy", and the c that the test types next replaces
        // it, which is how the selection shows in the expected box.
        QTest::newRow("in normal mode Ctrl+A selects the box's text as before") << "xy" << int(Qt::Key_A) << "\x01"
                                                                                << ""
                                                                                << "c" << false;
    }

    void controlKeysNeverReachTheAnswer()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, text);
        Oracle oracle;
        oracle.type(typed);
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, text);
        QCoreApplication::sendEvent(oracle.f->TxtP, &press);
        // The same letter after every control key makes its effect visible: it joins the answer
        // while secret mode is on, and lands in the box when it is off.
        oracle.type("c");
        QTEST(oracle.f->respSecreta, "hidden");
        QTEST(oracle.f->TxtP->getText(), "box");
        QTEST(oracle.f->modoSecreto, "secret");
    }

    // Esc, wherever the keyboard is in the window: the trick starts again, and nothing shows but the
    // emptied box. The phrases keep their places and the band its caption; the next trick is the
    // first one again.
    void escapeStartsTheTrickAgainSilently_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("keyboard");
        QTest::newRow("mid-answer, in the box") << ";Ana"
                                                << "TxtP";
        QTest::newRow("after Enter, the question half typed by hand") << ";Ana\rl é"
                                                                      << "TxtP";
        QTest::newRow("with the keyboard on the button") << ";Ana"
                                                         << "cmdPerg";
        QTest::newRow("after a question typed in the open") << "minha pergunta"
                                                            << "TxtP";
    }

    void escapeStartsTheTrickAgainSilently()
    {
        QFETCH(QString, typed);
        QFETCH(QString, keyboard);
        // Two questions and three answers are needed to tell a kept place from a lost one: the
        // later checks expect "p2" and "r3", which would come out differently had Esc moved either
        // list or put it back to its start.
        Oracle oracle({Question, "p2"}, {"r1", "r2", "r3"});
        Form1* f = oracle.f;
        // A canned answer puts "r1" in the band and moves the answers on by one before the trick
        // begins, so Esc has a place in the list to preserve.
        f->cmdPerg_Click();
        oracle.type(typed);
        // The row's text is the control's object name. Esc then goes to whichever control has the
        // keyboard, so the button's row proves that the key works outside the box as well.
        f->findChild<QWidget*>(keyboard)->setFocus();
        // Taken after the typing, because secret keys clear the band: it is empty in the rows that
        // begin with a semicolon and still "r1" in the row typed in the open.
        const QString band = f->lblResp->getCaption();
        QTest::keyClick(f->focusWidget(), Qt::Key_Escape);
        QCOMPARE(f->TxtP->getText(), QString());
        QCOMPARE(f->respSecreta, QString());
        QVERIFY(!f->modoSecreto);
        QCOMPARE(f->focusWidget(), f->TxtP);
        QCOMPARE(f->lblResp->getCaption(), band);
        QCOMPARE(f->pergAtual, Question);
        QVERIFY(!f->tmr->getEnabled());
        QVERIFY(oracle.program.dialogs.messages.isEmpty());

        // A complete trick right after Esc shows that nothing of the old answer is left. It gives
        // "Bia", moves the question to "p2" and passes over "r2", so the next canned answer is
        // "r3".
        oracle.reveal("Bia");
        QCOMPARE(f->lblResp->getCaption(), QString("Bia"));
        QCOMPARE(f->pergAtual, QString("p2"));
        f->cmdPerg_Click();
        QCOMPARE(f->lblResp->getCaption(), QString("r3"));
    }

    void escapeSpellsTheQuestionFromItsStartAgain()
    {
        // The names have three letters each, so the box must read "Qua" after the second one too.
        // Had the position survived Esc, the second name would have spelled from the fourth
        // character on.
        Oracle oracle;
        oracle.type(";Ana");
        QTest::keyClick(oracle.f->TxtP, Qt::Key_Escape);
        oracle.type(";Bia");
        QCOMPARE(oracle.f->TxtP->getText(), QString("Qua"));
        QCOMPARE(oracle.f->respSecreta, QString("Bia"));
    }

    // After a canned answer or a reveal given with the mouse the keys go back to the box, where
    // Space is a letter; a key on the focused button leaves them there, to press it again, and
    // Alt+P never takes them from the box.
    void aClickHandsTheKeyboardBackToTheBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("keyboard");
        QTest::addColumn<QString>("afterSpace");
        QTest::newRow("a click") << ""
                                 << "mouse"
                                 << "r1"
                                 << "TxtP"
                                 << "r1";
        // Enter comes before the click here so that the Space at the end is ordinary text. In
        // secret mode it would be taken into the answer and would clear the band.
        QTest::newRow("a click that starts a reveal") << ";Ana\r"
                                                      << "mouse"
                                                      << "Ana"
                                                      << "TxtP"
                                                      << "Ana";
        QTest::newRow("Space on the button") << ""
                                             << "space"
                                             << "r1"
                                             << "cmdPerg"
                                             << "r2";
        QTest::newRow("Enter on the button") << ""
                                             << "enter"
                                             << "r1"
                                             << "cmdPerg"
                                             << "r2";
        QTest::newRow("Alt+P in the box") << ""
                                          << "alt+p"
                                          << "r1"
                                          << "TxtP"
                                          << "r1";
    }

    void aClickHandsTheKeyboardBackToTheBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, press);
        QFETCH(QString, answer);
        Oracle oracle;
        Form1* f = oracle.f;
        // A click can move the keyboard, and Alt+P can reach its button, only in an active window,
        // so the test waits for that before it presses anything.
        QVERIFY(QTest::qWaitForWindowActive(f));
        oracle.type(typed);
        if (press == "mouse") {
            QTest::mouseClick(f->cmdPerg, Qt::LeftButton);
        } else if (press == "alt+p") {
            QTest::keyClick(f->TxtP, Qt::Key_P, Qt::AltModifier);
        } else {
            f->cmdPerg->setFocus(Qt::TabFocusReason);
            QTest::keyClick(f->cmdPerg, press == "space" ? Qt::Key_Space : Qt::Key_Return);
        }
        // Runs a reveal to its end. After a canned answer the timer was never started, and the
        // loop does nothing.
        while (f->tmr->getEnabled())
            oracle.tick();
        // Alt+P presses the button a moment later, as a click shows it pressed.
        QTRY_COMPARE(f->lblResp->getCaption(), answer);
        QTEST(f->focusWidget()->objectName(), "keyboard");
        // Space tells where the keyboard really is. In the box it is a letter and the band keeps
        // its caption; on the button it is another press, and "r1" becomes "r2".
        QTest::keyClick(f->focusWidget(), Qt::Key_Space);
        QTEST(f->lblResp->getCaption(), "afterSpace");
    }

    // The performer's cue: the box's text cursor is the style's own out of secret mode, wider in it,
    // and wider still once fewer than three characters of the question are left to spell.
    void theCaretCuesThePerformer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("width");
        // Asked of the style and not written as a number, because it depends on the look that
        // initTestCase() has set by the time the rows are made.
        const int own = QApplication::style()->pixelMetric(QStyle::PM_TextCursorWidth);
        QTest::newRow("at rest") << "" << own;
        QTest::newRow("a question typed in the open") << "Quem" << own;
        QTest::newRow("secret mode") << ";" << 2;
        // The question "Quem?" has five characters. Two keys leave three to spell and the cursor
        // stays 2 pixels wide; a third key leaves two, fewer than three, and it becomes 4.
        QTest::newRow("three characters left") << ";ab" << 2;
        QTest::newRow("two characters left") << ";abc" << 4;
        QTest::newRow("past the question's end") << ";abcdefg" << 4;
        QTest::newRow("after Enter") << ";ab\r" << own;
        QTest::newRow("after Esc") << ";abc\x1b" << own;
    }

    void theCaretCuesThePerformer()
    {
        QFETCH(QString, typed);
        // A flash time of 0 stops the blinking. Otherwise a picture could be taken while the
        // cursor is off, and its width would come out as 0.
        QApplication::setCursorFlashTime(0);
        Oracle oracle({"Quem?"});
        QVERIFY(QTest::qWaitForWindowActive(oracle.f));
        oracle.type(typed);
        QTEST(caretWidth(oracle.f), "width");
    }

    void theCaretFollowsTheSpelledQuestion()
    {
        // Setting a box's text from code can leave the cursor elsewhere; it has to stand after the
        // last spelled letter, as it would if the question were being typed.
        Oracle oracle;
        oracle.type(";abc");
        QCOMPARE(oracle.f->TxtP->cursorPosition(), 3);
    }

    void aComposedCharacterIsOneHiddenCharacter()
    {
        Oracle oracle;
        oracle.type(";");
        // An accented letter made by an input method arrives as a commit and not as a key press,
        // so it takes another way into the box. It must still count as a single secret key: one
        // character hidden, one letter spelled.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("é"));
        QCoreApplication::sendEvent(oracle.f->TxtP, &composed);
        QCOMPARE(oracle.f->respSecreta, QString("é"));
        QCOMPARE(oracle.f->TxtP->getText(), QString("Q"));
    }

    void anInputMethodsCompositionNeverShowsASecretCharacter_data()
    {
        QTest::addColumn<bool>("secret");
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("box");
        QTest::newRow("secret mode, a dead tilde and a, committed as one character")
            << true << QStringLiteral("ã") << QStringLiteral("ã") << QStringLiteral("Q");
        // The commit holds two code units, the letter and a combining mark. They have to be joined
        // into one character before they are hidden, or the answer would have two characters and
        // the box would spell two letters for one keystroke.
        QTest::newRow("secret mode, committed as a and a combining tilde")
            << true << QStringLiteral("a\u0303") << QStringLiteral("ã") << QStringLiteral("Q");
        QTest::newRow("normal mode, where the box shows the composition as usual")
            << false << QStringLiteral("ã") << QString() << QStringLiteral("ã");
    }

    void anInputMethodsCompositionNeverShowsASecretCharacter()
    {
        QFETCH(bool, secret);
        QFETCH(QString, committed);
        QApplication::setCursorFlashTime(0);
        Oracle oracle;
        if (secret)
            oracle.type(";");
        // The picture is taken after the semicolon and with blinking off, so whatever changes in
        // the next one comes from the composition.
        const QImage before = oracle.f->TxtP->grab().toImage();
        // The first attribute formats the one composed character, the second puts a visible cursor
        // after it. Together they make an ordinary composition, as an input method sends it after
        // a dead key.
        const QList<QInputMethodEvent::Attribute> underlined{{QInputMethodEvent::TextFormat, 0, 1, QVariant()},
                                                             {QInputMethodEvent::Cursor, 1, 1, QVariant()}};
        QInputMethodEvent composing(QStringLiteral("~"), underlined);
        QCoreApplication::sendEvent(oracle.f->TxtP, &composing);
        const QImage during = oracle.f->TxtP->grab().toImage();
        // One check for both modes: in secret mode the box must look exactly as before, and in
        // normal mode it must not, which also proves that the event would have been visible.
        QCOMPARE(during == before, secret);
        QInputMethodEvent done;
        done.setCommitString(committed);
        QCoreApplication::sendEvent(oracle.f->TxtP, &done);
        QTEST(oracle.f->respSecreta, "hidden");
        QTEST(oracle.f->TxtP->getText(), "box");
    }

    void positionStopsAtTheTopOfItsRange()
    {
        Oracle oracle;
        oracle.type(";");
        // Set by hand, since reaching this position by typing would take tens of thousands of
        // keys. The first of the three letters moves it to 32767 and the other two leave it there,
        // while all three still join the hidden answer.
        oracle.f->posPerg = 32766;
        oracle.type("abc");
        QCOMPARE(int(oracle.f->posPerg), 32767);
        QCOMPARE(oracle.f->respSecreta, QString("abc"));
    }

    // A reveal is 49 ticks: 24 that light a box each, one that turns, and 24 that put a box out
    // each. The eye goes down by 20 on each of the first 25 and up by 20 on each of the others, so
    // it ends 20 lower than it began.
    void aRevealTickByTick()
    {
        Oracle oracle;
        Form1* f = oracle.f;
        // The eye's heights are checked against where it started, so the test does not depend on
        // the layout's own number.
        const double eyeTop = f->img[0]->getTop();
        oracle.type(";Ana\r");
        f->cmdPerg_Click();
        QVERIFY(f->tmr->getEnabled());
        QVERIFY(f->revelando);
        QCOMPARE(f->lblResp->getCaption(), QString());
        QVERIFY(oracle.visibleFlames().isEmpty());

        // After tick k the boxes 0 to k-1 are lit, the newest shows the picture cell of its own
        // index, and the band is still empty: the answer must not appear while the flames rise.
        for (int k = 1; k <= 24; ++k) {
            oracle.tick();
            QCOMPARE(oracle.visibleFlames(), range(0, k));
            QCOMPARE(f->PCT[k - 1]->getPicture().toImage(), f->pcc.GraphicCell(k - 1).toImage());
            QCOMPARE(f->img[0]->getTop(), eyeTop + 20 * k);
            QVERIFY(!f->img[0]->isHidden());
            QCOMPARE(f->lblResp->getCaption(), QString());
        }
        oracle.tick(); // the turn: only the eye moves
        QCOMPARE(oracle.visibleFlames(), range(0, 24));
        QCOMPARE(f->img[0]->getTop(), eyeTop + 500);
        QVERIFY(!f->revelando);
        QCOMPARE(int(f->indChama), 23);

        // The band shows the answer from the first falling tick on. Boxes go out from the highest
        // index down: after tick j there are 24 - j left, so after the 23rd only box 0 burns, and
        // the eye is 40 below its start.
        for (int j = 1; j <= 23; ++j) {
            oracle.tick();
            QCOMPARE(oracle.visibleFlames(), range(0, 24 - j));
            QCOMPARE(f->lblResp->getCaption(), QString("Ana"));
            QCOMPARE(f->img[0]->getTop(), eyeTop + 500 - 20 * j);
            QVERIFY(f->tmr->getEnabled());
        }
        oracle.tick(); // the 49th and last
        QVERIFY(oracle.visibleFlames().isEmpty());
        QVERIFY(!f->tmr->getEnabled());
        QVERIFY(f->img[0]->isHidden());
        QCOMPARE(int(f->indChama), 0);
        QCOMPARE(f->respSecreta, QString());
        QCOMPARE(f->TxtP->getText(), QString());
        QCOMPARE(f->lblResp->getCaption(), QString("Ana"));
        // The last tick took the eye up once more, from 40 to 20 below its start. The next reveal
        // begins from there, because nothing puts the eye back.
        QCOMPARE(f->img[0]->getTop(), eyeTop + 20);
        QCOMPARE(f->focusWidget(), f->TxtP);
    }

    // The band shows the whole answer: each of its characters on a line that lies wholly in the
    // label, and the ink that the caption adds to the picture beneath on as many lines.
    void theAnswerShowsWholeInTheBand_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("wordsWhole");
        const QString abracadabra = QStringLiteral("ABRACADABRA");
        QTest::newRow("a name, on one line") << "Maria" << 1 << true;
        QTest::newRow("words wrap at a space") << "O SEU AMOR VEM DO OUTRO LADO DO MAR, NUM NAVIO" << 2 << true;
        QTest::newRow("a word without spaces wraps anywhere") << abracadabra.repeated(3) + "ABRACA" << 2 << false;
        // The long word does not fit beside the short one but does fit on a line of its own, so
        // the break comes at the space and the first line is "NO " with the space kept.
        QTest::newRow("a long word after a short one") << "NO " + abracadabra.repeated(3) << 2 << true;
        // Descenders come closest to the line beneath. The test needs at least one row without ink
        // between two lines, so this row would count a single line if they touched.
        QTest::newRow("letters that reach below the line") << QStringLiteral("pqgjy").repeated(12) << 2 << false;
        QTest::newRow("an answer three lines long") << abracadabra.repeated(12) << 3 << false;
    }

    void theAnswerShowsWholeInTheBand()
    {
        QFETCH(QString, answer);
        QFETCH(int, lines);
        QFETCH(bool, wordsWhole);
        Oracle oracle;
        QVERIFY(QTest::qWaitForWindowExposed(oracle.f));
        const Label* band = oracle.f->lblResp;
        // The band is taken from the window and not from the label, so that the picture behind it
        // is in both images. What differs later is the caption's ink.
        const QImage bare = oracle.f->grab(band->geometry()).toImage();
        oracle.reveal(answer);
        QCOMPARE(band->getCaption(), answer);
        const QStringList shown = band->shownLines();
        // The lines joined without a separator give the answer back, so nothing was cut off and a
        // space at a break stays at the end of its line.
        QCOMPARE(shown.join(QString()), answer);
        QCOMPARE(shown.size(), lines);
        if (wordsWhole) {
            // The last line is left out, since the answer ends there and not at a break. For an
            // answer on one line the loop has nothing to check.
            for (int i = 0; i + 1 < shown.size(); ++i)
                QVERIFY2(shown[i].endsWith(' '), qPrintable(shown[i]));
        }
        const QImage drawn = oracle.f->grab(band->geometry()).toImage();
        // Collects every row that has at least one changed pixel, from top to bottom. One pixel is
        // enough, so the scan leaves the row at once and no row is listed twice.
        QList<int> inkRows;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) != bare.pixel(x, y)) {
                    inkRows << y;
                    break;
                }
            }
        }
        // Lines of ink: runs of rows with ink, apart from one another.
        int inkLines = 0;
        // The first row starts a line, and so does each row that does not follow directly on the
        // one before. Rows 3, 4, 5, 9, 10 give two lines.
        for (int i = 0; i < inkRows.size(); ++i)
            inkLines += i == 0 || inkRows[i] > inkRows[i - 1] + 1;
        QCOMPARE(inkLines, lines);
        // The label's own font stays as the stored look gave it; only its drawing may be smaller.
        QCOMPARE(band->getFontSize(), 14.25);
    }

    void tenRevealsLeaveTheEye200TwipsLower()
    {
        Oracle oracle;
        const double eyeTop = oracle.f->img[0]->getTop();
        // Each complete reveal leaves the eye 20 lower, and ten of them add up to 200: the shift
        // is carried over and neither reset nor limited.
        for (int i = 0; i < 10; ++i)
            oracle.reveal("x");
        QCOMPARE(oracle.f->img[0]->getTop(), eyeTop + 200);
    }

    void aClickWhileFallingTurnsTheFlames_data()
    {
        QTest::addColumn<int>("fallingTicks");
        // The number is how many boxes have gone out when the button is pressed again. At 23 only
        // box 0 is still lit, the last moment before the reveal would end.
        QTest::newRow("after one falling tick") << 1;
        QTest::newRow("after ten falling ticks") << 10;
        QTest::newRow("just before the end") << 23;
    }

    void aClickWhileFallingTurnsTheFlames()
    {
        QFETCH(int, fallingTicks);
        Oracle oracle({"p1", "p2", "p3"});
        Form1* f = oracle.f;
        const double eyeTop = f->img[0]->getTop();
        oracle.type(";x\r");
        f->cmdPerg_Click();
        // 24 rising ticks and the turn make 25; the rest are falling ones. The second click then
        // finds the flames on their way down with the hidden answer still there, so it starts
        // another rise instead of giving a canned answer.
        oracle.tick(25 + fallingTicks);
        QCOMPARE(oracle.visibleFlames(), range(0, 24 - fallingTicks));
        f->cmdPerg_Click();
        QVERIFY(f->revelando);
        // Each click that starts a rise moves the question on, so the second click of one trick
        // goes from "p2" to "p3" although the first reveal never ended.
        QCOMPARE(f->pergAtual, QString("p3"));
        oracle.tick(); // relights the box that had not gone out yet
        QCOMPARE(oracle.visibleFlames(), range(0, 24 - fallingTicks));
        int ticks = 1;
        // With ten falling ticks, 36 follow the second click: 11 that light boxes 13 to 23, the
        // turn, and 24 that fall. The index is checked on every tick, because a turn in the middle
        // must not carry it past the flames at either end.
        while (f->tmr->getEnabled()) {
            oracle.tick();
            ++ticks;
            QVERIFY(f->indChama >= 0 && f->indChama <= 24);
        }
        // The turn adds f falling and f + 2 rising ticks to the 49 of a reveal.
        QCOMPARE(25 + fallingTicks + ticks, 49 + fallingTicks + fallingTicks + 2);
        // The result is the same for every row. With ten falling ticks the eye goes down 500, up
        // 200, down 240 for the twelve ticks to the second turn, and up 480, which leaves it 60
        // below its start.
        QCOMPARE(f->img[0]->getTop(), eyeTop + 60);
    }

    void keysTypedDuringARevealAreShownThenDropped()
    {
        Oracle oracle;
        Form1* f = oracle.f;
        // Enter is left out on purpose: secret mode stays on through the reveal, and that is what
        // lets the later c join the hidden answer.
        oracle.type(";ab");
        f->cmdPerg_Click();
        // 26 ticks are the 24 rising ones, the turn and the first falling one, the earliest moment
        // at which the band shows the answer.
        oracle.tick(26);
        QCOMPARE(f->lblResp->getCaption(), QString("ab"));
        // A secret key clears the band at once, as it does before a reveal. The next falling tick
        // writes the hidden answer again, now with the new letter in it.
        oracle.type("c");
        QCOMPARE(f->lblResp->getCaption(), QString());
        oracle.tick();
        QCOMPARE(f->lblResp->getCaption(), QString("abc"));
        while (f->tmr->getEnabled())
            oracle.tick();
        QCOMPARE(f->respSecreta, QString());
        QCOMPARE(f->TxtP->getText(), QString());
        // Secret mode was never left, so the next key into the emptied box is captured again.
        oracle.type("z");
        QCOMPARE(f->respSecreta, QString("z"));
    }

    void cannedAnswersComeInTurn()
    {
        Oracle oracle({Question}, {"r1", "r2", "r3"});
        QStringList seen;
        // Text typed in the open hides nothing, so every click gives a canned answer. It starts no
        // timer and leaves the question in the box, and the fourth click wraps round to the first
        // answer.
        oracle.type("minha pergunta");
        for (int i = 0; i < 4; ++i) {
            oracle.f->cmdPerg_Click();
            seen << oracle.f->lblResp->getCaption();
        }
        QCOMPARE(seen, (QStringList{"r1", "r2", "r3", "r1"}));
        QVERIFY(!oracle.f->tmr->getEnabled());
        QCOMPARE(oracle.f->TxtP->getText(), QString("minha pergunta"));
        QCOMPARE(int(oracle.f->posPerg), 1);
    }

    void aRevealSkipsOneCannedAnswer()
    {
        Oracle oracle({"p1", "p2"}, {"r1", "r2", "r3"});
        // The canned answer is "r1"; the reveal then uses up the place of "r2" without showing it,
        // so the next click gives "r3".
        oracle.f->cmdPerg_Click();
        QCOMPARE(oracle.f->lblResp->getCaption(), QString("r1"));
        oracle.reveal("x");
        oracle.f->cmdPerg_Click();
        QCOMPARE(oracle.f->lblResp->getCaption(), QString("r3"));
    }

    // The questions the box spells, the first one at the start and then one more after each reveal.
    void revealsCycleThroughTheQuestions_data()
    {
        QTest::addColumn<QStringList>("pergs");
        QTest::addColumn<QStringList>("spelled");
        QTest::newRow("two questions wrap to the first")
            << QStringList{"p1", "p2"} << QStringList{"p1", "p2", "p1", "p2"};
        QTest::newRow("one question comes every time") << QStringList{"só"} << QStringList{"só", "só", "só"};
        // A Null takes no turn of its own: the list goes from "p1" straight to "p3". The next row
        // puts Nulls at both ends, so the start and the wrap have to pass over them as well.
        QTest::newRow("a Null question is passed over")
            << QStringList{"p1", "<null>", "p3"} << QStringList{"p1", "p3", "p1", "p3"};
        QTest::newRow("a Null first and last question too")
            << QStringList{"<null>", "p2", "p3", "<null>"} << QStringList{"p2", "p3", "p2", "p3"};
    }

    void revealsCycleThroughTheQuestions()
    {
        QFETCH(QStringList, pergs);
        QFETCH(QStringList, spelled);
        Oracle oracle(pergs);
        // The first question is recorded before any reveal, as the one chosen when the window
        // opened. Each reveal then adds the one that follows it.
        QStringList seen{oracle.f->pergAtual};
        while (seen.size() < spelled.size()) {
            oracle.reveal("x");
            seen << oracle.f->pergAtual;
        }
        QCOMPARE(seen, spelled);
    }

    void aNullCannedAnswerIsPassedOver()
    {
        // Nulls stand first and third, so both the opening position and the step between two
        // answers meet one. The third click must also pass the first Null again after the wrap.
        Oracle oracle({Question}, {"<null>", "r2", "<null>", "r4"});
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            oracle.f->cmdPerg_Click();
            seen << oracle.f->lblResp->getCaption();
        }
        QCOMPARE(seen, (QStringList{"r2", "r4", "r2"}));
    }

    // The whole file's check tells every Null phrase as the window opens, before any key.
    void nullPhrasesAreToldAsTheWindowOpens()
    {
        // Three Nulls in two tables must end up in one message. Phrases are numbered from 1, so
        // the Nulls among the questions are numbers 2 and 4, told as two phrases with the first at
        // number 2.
        Oracle oracle({"p1", "<null>", "p3", "<null>"}, {"<null>", "r2"});
        const auto& shown = oracle.program.dialogs.messages;
        // The check retries while events are handled, so it holds whether the message comes while
        // the window opens or a moment later.
        QTRY_COMPARE(shown.size(), 1);
        for (const QString& part :
             {QDir::toNativeSeparators(oracle.program.database.file()), QStringLiteral("frases vazias (Null)"),
              QStringLiteral("na tabela Pergs, 2 frases, a primeira de número 2"),
              QStringLiteral("na tabela Resps, a frase número 1"), QStringLiteral("continua com as frases")})
            QVERIFY2(shown[0].prompt.contains(part), qPrintable(shown[0].prompt));
        QCOMPARE(shown[0].style, int(Dialogs::Critical));
        QCOMPARE(oracle.f->pergAtual, QString("p1"));
    }

    void theCannedBranchSpellsTheSameQuestionAgain()
    {
        Oracle oracle({"p1", "p2"});
        oracle.type(";ab\r\x7f");
        // Clearing the field by hand leaves the position at 3 with nothing hidden, so the click
        // takes the canned branch. That branch must put the position back to 1: the next secret
        // key then spells "p", the first character, where position 3 would lie past the end of
        // "p1".
        oracle.f->respSecreta.clear();
        oracle.f->cmdPerg_Click();
        oracle.type(";a");
        QCOMPARE(oracle.f->TxtP->getText(), QString("p"));
    }

    void storedLookApplies_data()
    {
        // The SQL runs before the window opens, and the other columns are what the controls must
        // then show. Properties that a row does not change keep the laid-out values, which the
        // first row lists.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<qint32>("labelColor");
        QTest::addColumn<qint32>("boxColor");
        QTest::addColumn<bool>("bold");

        QTest::newRow("as laid out") << ""
                                     << "Faça aqui a sua Pergunta..." << qint32(0xFFFFFF) << colors::WindowText
                                     << false;
        QTest::newRow("texts are trimmed") << "UPDATE Config SET lbl1caption = '  Olá  ';"
                                           << "Olá" << qint32(0xFFFFFF) << colors::WindowText << false;
        QTest::newRow("a colour held as text with spaces")
            << "UPDATE Config SET lbl1cor = ' 255 ';"
            << "Faça aqui a sua Pergunta..." << qint32(255) << colors::WindowText << false;
        // As unsigned numbers these are 80000008 and 80000005 in hexadecimal. The database holds
        // them as negative because the top bit is set, and they must come back as the same system
        // colours.
        QTest::newRow("a system colour stored negative")
            << "UPDATE Config SET txtCor = -2147483640, lbl1cor = -2147483643;"
            << "Faça aqui a sua Pergunta..." << colors::WindowBackground << colors::WindowText << false;
        QTest::newRow("a flag read as a flag")
            << "UPDATE Config SET lbl1bold = -1;"
            << "Faça aqui a sua Pergunta..." << qint32(0xFFFFFF) << colors::WindowText << true;
        QTest::newRow("Null fields leave their properties")
            << "UPDATE Config SET lbl1caption = NULL, lbl1cor = NULL, lbl1bold = NULL;"
            << "Faça aqui a sua Pergunta..." << qint32(0xFFFFFF) << colors::WindowText << false;
        // A word, a number one past the 32-bit range and a flag that is neither a number nor a
        // truth value: each is ignored by itself, and the window opens with its laid-out look.
        QTest::newRow("unreadable colours leave their properties")
            << "UPDATE Config SET lbl1cor = 'azul', txtCor = 4294967296, lbl1bold = 'talvez';"
            << "Faça aqui a sua Pergunta..." << qint32(0xFFFFFF) << colors::WindowText << false;
        QTest::newRow("a colour with two signs is not a number")
            << "UPDATE Config SET lbl1cor = '+-5';"
            << "Faça aqui a sua Pergunta..." << qint32(0xFFFFFF) << colors::WindowText << false;
        QTest::newRow("a second row is never read")
            << "INSERT INTO Config (lbl1caption, lbl1cor) VALUES ('segunda', 1);"
            << "Faça aqui a sua Pergunta..." << qint32(0xFFFFFF) << colors::WindowText << false;
    }

    void storedLookApplies()
    {
        QFETCH(QString, sql);
        Oracle oracle({Question}, {"r1"}, sql);
        QTEST(oracle.f->lbl->getCaption(), "caption");
        QTEST(oracle.f->lbl->getForeColor(), "labelColor");
        QTEST(oracle.f->TxtP->getForeColor(), "boxColor");
        QTEST(oracle.f->lbl->getFontBold(), "bold");
    }

    // Another program writes a row the oracle cannot read while it runs: the window keeps its look
    // and says why, once, and the trick goes on.
    void aConfigRowThatCannotBeReadKeepsTheLookAndIsTold()
    {
        // The button's stored caption is one that the layout does not have, so the later check can
        // tell a look that was kept from one that fell back to the layout.
        Oracle oracle({Question}, {"r1"}, "UPDATE Config SET cmdCaption = '&Já';");
        // Written after the window has opened, so the first reading succeeded and only a later one
        // can fail. SQLite's printf repeats the x 200000 times, longer than the reader accepts.
        oracle.program.database.exec(QStringLiteral("UPDATE Config SET lbl1caption = printf('%.*c', 200000, 'x');"));
        // Each activation reads the row again and fails again, but the message must be shown only
        // the first time.
        for (int activation = 0; activation < 2; ++activation)
            oracle.f->Form_Activate();
        const auto& shown = oracle.program.dialogs.messages;
        QCOMPARE(shown.size(), 1);
        for (const QString& part :
             {QStringLiteral("tabela Config"), QDir::toNativeSeparators(oracle.program.database.file()),
              QStringLiteral("passa do limite"), QStringLiteral("aparência")})
            QVERIFY2(shown[0].prompt.contains(part), qPrintable(shown[0].prompt));
        QCOMPARE(oracle.f->lbl->getCaption(), QString("Faça aqui a sua Pergunta..."));
        QCOMPARE(oracle.f->cmdPerg->getCaption(), QString("&Já"));
        oracle.f->cmdPerg_Click();
        QCOMPARE(oracle.f->lblResp->getCaption(), QString("r1"));
    }

    void theLookRoundTripsThroughTheWriter()
    {
        // A second row is added so that the test can tell whether the writer keeps to the first
        // one.
        Oracle oracle({Question}, {"r1"}, "INSERT INTO Config (lbl1caption) VALUES ('segunda');");
        store::Appearance look;
        look.lbl1font = "Arial";
        // The spaces at both ends are there on purpose: the writer must store them untouched, and
        // only the window trims them when it applies the caption.
        look.lbl1caption = "  Pergunte ao além  ";
        look.lbl1cor = colors::rgb(255, 255, 0);
        look.txtFont = "Courier New";
        look.txtCor = colors::WindowText;
        look.cmdCaption = "&Consultar";
        look.lbl1sublinhado = true;
        look.lbl1italic = true;
        look.txtbold = true;
        store::AppearanceWriter(oracle.program.database.dir().toStdString()).save(look);

        const QStringList row = oracle.program.database.row("SELECT * FROM Config ORDER BY rowid");
        // The yellow is 255 + 255 * 256 = 65535, with red in the lowest byte. Flags are stored as
        // -1 for true and 0 for false, and the flags that were never set on look are written as 0.
        QCOMPARE(row, (QStringList{"Arial", "  Pergunte ao além  ", "65535", "Courier New", "-2147483640", "&Consultar",
                                   "-1", "0", "-1", "-1", "0"}));
        QCOMPARE(oracle.program.database.row("SELECT lbl1caption FROM Config ORDER BY rowid DESC"),
                 QStringList{"segunda"});

        Form1* f = oracle.f;
        // The window was opened before the save, so it has to be activated once more to read the
        // row and take on the new look.
        f->Form_Activate();
        QCOMPARE(f->lbl->getFontName(), QString("Arial"));
        QCOMPARE(f->lbl->getCaption(), QString("Pergunte ao além"));
        QCOMPARE(f->lbl->getForeColor(), colors::rgb(255, 255, 0));
        QCOMPARE(f->TxtP->getFontName(), QString("Courier New"));
        QCOMPARE(f->TxtP->getForeColor(), colors::WindowText);
        QCOMPARE(f->cmdPerg->getCaption(), QString("&Consultar"));
        QVERIFY(f->lbl->getFontUnderline());
        QVERIFY(!f->lbl->getFontBold());
        QVERIFY(f->lbl->getFontItalic());
        QVERIFY(f->TxtP->getFontBold());
        QVERIFY(!f->TxtP->getFontItalic());
        // What the row does not hold stays as laid out.
        QCOMPARE(f->lbl->getFontSize(), 8.25);
        QCOMPARE(f->TxtP->getFontSize(), 8.25);
        QVERIFY(!f->TxtP->getFontUnderline());
        QCOMPARE(f->cmdPerg->getFontName(), QString("MS Sans Serif"));
        QVERIFY(!f->cmdPerg->getFontBold());
        QVERIFY(f->lblResp->getFontBold());
        QCOMPARE(f->lblResp->getFontSize(), 14.25);
    }

    void anEmptyPhraseShrinksThePromptToNothing()
    {
        // An empty caption is a value and is applied, unlike a Null, which leaves the laid-out
        // text. The label fits its width to its text, so it ends up with no width at all.
        Oracle oracle({Question}, {"r1"}, "UPDATE Config SET lbl1caption = '';");
        QCOMPARE(oracle.f->lbl->getCaption(), QString());
        QCOMPARE(oracle.f->lbl->getWidth(), 0.0);
    }
};

// Builds the QApplication that the widgets need and runs the slots. The class with Q_OBJECT is
// defined in a source file and not in a header, so its generated moc code has to be included here,
// after the class.
QTEST_MAIN(TestTrick)
#include "test_trick.moc"
