// A seeded storm of 100,000 user events on the live windows, the oracle's invariants checked after
// every one. Set KIVO_SEED to replay a storm; a failure names its seed and the events before it.
#include "support/TestSupport.h"
#include "windows/credits/frmAbout.h"
#include "windows/oracle/Form1.h"
#include "windows/wizard/FrmConfig.h"
#include "windows/wizard/Frmcarrega.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <random>

using namespace kivo;
using kivo::test::Program;

namespace {

// Plays random user input against a live Program and checks its state after each event. Storm::run
// starts a Program and sends events until its windows are all closed, then starts another, until
// the budget is spent or a check fails. oneEvent makes a weighted choice among what the open
// windows offer; the chosen helper notes the event before sending it, so the count and the history
// include it. Storm draws its choices from one generator, so adding, dropping or reordering a draw
// changes what a given seed plays. The first failure is kept in broken, and that ends the run.
constexpr int Events = 100000;
// Past the top of posPerg's 16 bits.
constexpr int LongRun = 33000;

// checkForms looks windows up by these names, so a window missing here makes its count fall short
// of openCount() and fails the storm.
const QStringList FormNames = {Form1::Name, Frmcarrega::Name, FrmConfig::Name, frmAbout::Name};

// Owns the Program under test and what must be remembered between events. Window pointers are not
// kept in fields: closing a window can delete it, so each step asks for them again.
class Storm {
public:
    explicit Storm(quint32 seed) : seed(seed), random(seed) {}

    // Runs the storm; the first broken invariant, or "" when all held.
    QString run()
    {
        // Drawn once for the whole storm. The long run sends 33,002 events, so even a start at
        // 50,000 ends near 83,000, inside the budget of 100,000.
        const int longRunAt = pick(0, Events / 2);
        while (sent < Events) {
            startProgram();
            while (sent < Events && program->forms().openCount() > 0) {
                // If the oracle is closed when the mark is reached, the long run waits for a
                // program that has it open.
                if (sent >= longRunAt && !longRunDone && oracle())
                    longRun();
                else
                    oneEvent();
                if (!broken.isEmpty())
                    return broken;
            }
        }
        return {};
    }

    int programs = 0;
    int reveals = 0;
    // Counts clicks on cmdsim, not rows found written.
    int saves = 0;

private:
    // Each program gets a font list of its own length; with none or one the loading window stays open.
    void startProgram()
    {
        QStringList fonts;
        // The count is drawn once, then runs down: 3 gives the fonts numbered 3, 2 and 1, and 0
        // gives an empty list.
        for (int i = pick(0, 4); i > 0; --i)
            fonts << QStringLiteral("Liberation Sans %1").arg(i);
        // The old program is destroyed before the new one is built. Assignment alone would build
        // the new one first, and two would be alive together.
        program.reset();
        program = std::make_unique<Program>(QString(), fonts);
        ++programs;
        program->forms().Show(Form1::Name);
        // Both flags describe a reveal in the previous program and mean nothing in this one.
        wasRevealing = false;
        ticked = false;
        settle();
        // The opening state has to hold too, before an event is sent.
        check();
    }

    // This and the three lookups below give null when the window is not open, and callers branch
    // on that.
    Form1* oracle() const { return program->form<Form1>(Form1::Name); }
    FrmConfig* wizard() const { return program->form<FrmConfig>(FrmConfig::Name); }
    Frmcarrega* loading() const { return program->form<Frmcarrega>(Frmcarrega::Name); }
    frmAbout* credits() const { return program->form<frmAbout>(frmAbout::Name); }

    // Both ends are included, so callers pass size - 1 for an index, and the range must not be
    // empty.
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }
    // chance(300) is true for draws 0 to 299 out of 10,000, which is 3%.
    bool chance(int inTenThousand) { return pick(0, 9999) < inTenThousand; }

    // One user event on a window that is open, chosen by weight.
    void oneEvent()
    {
        // The actions capture raw window pointers, so the list is built anew for each event and
        // dropped after it.
        std::vector<std::pair<int, std::function<void()>>> choices;
        if (Form1* f = oracle()) {
            // Ticks come thick during a reveal and clicks seldom, or no reveal would ever end.
            const bool revealing = f->tmr->getEnabled();
            // With only the oracle open, the weights add up to 71 when idle. During a reveal they
            // add up to 135, of which ticks hold 100, about three events in four.
            choices.push_back({revealing ? 30 : 60, [this, f] { key(f->TxtP); }});
            choices.push_back({revealing ? 2 : 8, [this, f] { click(f->cmdPerg, "cmdPerg"); }});
            if (revealing)
                choices.push_back({100, [this, f] { tick(f); }});
            choices.push_back({1, [this, f] { doubleClickOnPicture(f); }});
            choices.push_back({2, [this, f] { comeBackTo(f); }});
        }
        if (FrmConfig* w = wizard()) {
            choices.push_back({12, [this, w] { wizardPage(w); }});
            choices.push_back({12, [this, w] { wizardEdit(w); }});
            choices.push_back({2, [this, w] { comeBackTo(w); }});
        }
        if (Frmcarrega* l = loading())
            choices.push_back({2, [this, l] { closeBox(l); }});
        if (frmAbout* c = credits()) {
            choices.push_back({3, [this, c] { click(c->cmdOk, "cmdOk"); }});
            choices.push_back({1, [this, c] { closeBox(c); }});
            choices.push_back({1, [this, c] { comeBackTo(c); }});
        }
        // Closing the oracle is rare, about once in ten thousand events: it ends the show, and the
        // storm goes on in the windows left, then in a new program.
        if (Form1* f = oracle(); f && chance(1))
            choices = {{1, [this, f] { closeBox(f); }}};
        // The draw below needs a total of at least 1. run() calls this only while a form is open,
        // and checkForms fails on a form that is not among the four handled above.
        int total = 0;
        for (const auto& c : choices)
            total += c.first;
        // Walks the weights, taking each one off the draw. With 60, 8, 1 and 2, a draw of 65
        // passes the first, leaves 5, and 5 < 8 picks the second.
        int at = pick(0, total - 1);
        for (const auto& [weight, send] : choices) {
            if (at < weight) {
                send();
                break;
            }
            at -= weight;
        }
        // Queued work such as activation and deletion must be finished first, or the checks would
        // judge a half-done state.
        settle();
        check();
    }

    // Keys of every sort: the trick's own, letters, control characters, accented characters typed
    // or composed, and keys without a character.
    void key(QWidget* box, bool letterOnly = false)
    {
        static const QString Accented = QStringLiteral("çãéõáêíúÇÃ");
        // The bounds below are running percentages: 10% semicolons, 8% Enter, 8% Backspace, 34%
        // letters and digits, and so on. The fixed 30 falls in the letters and digits, so a long
        // run gets no semicolon, Enter or editing key.
        const int kind = letterOnly ? 30 : pick(0, 99);
        if (kind < 10)
            press(box, Qt::Key_Semicolon, ";", "';'");
        else if (kind < 18)
            press(box, Qt::Key_Return, "\r", "Enter");
        else if (kind < 26)
            press(box, Qt::Key_Backspace, "\b", "Backspace");
        else if (kind < 60) {
            const QChar c = QChar(pick(0, 1) ? 'a' + pick(0, 25) : '0' + pick(0, 9));
            // The key code is Key_A even for a digit; the character typed is carried by the text.
            press(box, Qt::Key_A, QString(c), QString("'%1'").arg(c));
        } else if (kind < 66) {
            const int letter = pick(0, 25);
            // The text is the control character itself, 1 for Ctrl+A up to 26 for Ctrl+Z. Ctrl+H
            // therefore carries 8, the same as Backspace, and Ctrl+M carries 13, the same as
            // Enter.
            QKeyEvent e(QEvent::KeyPress, Qt::Key_A + letter, Qt::ControlModifier, QString(QChar(1 + letter)));
            send(box, e, QString("Ctrl+%1").arg(QChar('A' + letter)));
        } else if (kind < 68)
            press(box, Qt::Key_Escape, "\x1b", "Escape");
        else if (kind < 76) {
            const QString c = Accented.mid(pick(0, Accented.size() - 1), 1);
            press(box, Qt::Key_unknown, c, "'" + c + "'");
        } else if (kind < 84) {
            // One composed text in four is the emoji, which takes two UTF-16 units, so it is sent
            // whole and not cut out with mid().
            const QString c = pick(0, 3) ? Accented.mid(pick(0, Accented.size() - 1), 1) : QStringLiteral("🎃");
            // Composed text arrives as an input method event, not as a key press, so it reaches
            // the box by another path than the keys above.
            QInputMethodEvent composed;
            composed.setCommitString(c);
            send(box, composed, "composed '" + c + "'");
        } else if (kind < 96) {
            static const Qt::Key Moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Delete};
            press(box, Moves[pick(0, 4)], QString(), "a key without a character");
        } else {
            // Emptying the box by hand.
            if (auto* edit = qobject_cast<QLineEdit*>(box))
                edit->selectAll();
            press(box, Qt::Key_Delete, QString(), "select all, Delete");
        }
    }

    // Sends the press without a release. The name goes only into the history.
    void press(QWidget* box, int code, const QString& text, const QString& name)
    {
        QKeyEvent e(QEvent::KeyPress, code, Qt::NoModifier, text);
        send(box, e, name);
    }

    void send(QWidget* target, QEvent& e, const QString& name)
    {
        // Noted before delivery, so a failure raised while the event is handled already names it.
        note(name);
        QCoreApplication::sendEvent(target, &e);
    }

    // The hidden answer past 32,767 keys, none of them a click.
    void longRun()
    {
        // Set before the keys go out; it is never cleared, so a storm has one long run at most.
        longRunDone = true;
        Form1* f = oracle();
        f->TxtP->selectAll();
        press(f->TxtP, Qt::Key_Delete, QString(), "select all, Delete, to start a long run");
        press(f->TxtP, Qt::Key_Semicolon, ";", "';' to start a long run");
        // The event loop does not run between these keys: check() follows each one without
        // settle().
        for (int i = 0; i < LongRun && broken.isEmpty(); ++i) {
            key(f->TxtP, true);
            check();
        }
        // The count must stop at the top of 16 bits, not wrap. A wrap to a negative value would
        // already have failed the posPerg check in checkOracle.
        if (broken.isEmpty() && f->posPerg != 32767)
            fail(QString("posPerg is %1 after a long run").arg(f->posPerg));
    }

    void click(QWidget* button, const QString& name)
    {
        note("click " + name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void tick(Form1* f)
    {
        note("tick");
        // Calls the timer's handler directly, since settle() holds back real timer events.
        f->tmr_Timer();
        ticked = true;
        // A tick is offered only while the timer runs, so finding it stopped here means this tick
        // ended the reveal, which is counted once.
        reveals += !f->tmr->getEnabled();
    }

    // Mostly on the hotspot, sometimes just beside it or anywhere on the picture.
    void doubleClickOnPicture(Form1* f)
    {
        const QRect spot = f->lblopt->geometry();
        QPoint at;
        const int where = pick(0, 2);
        if (where == 0)
            at = QPoint(pick(spot.left(), spot.right()), pick(spot.top(), spot.bottom()));
        else if (where == 1)
            at = QPoint(pick(0, 1) ? spot.left() - 1 : spot.right() + 1, pick(spot.top(), spot.bottom()));
        else
            at = QPoint(pick(0, f->QWidget::width() - 1), pick(0, 349));
        // childAt() gives null where the form itself lies bare. The click goes to the widget
        // really under the point, with the point mapped into its own coordinates.
        QWidget* target = f->childAt(at) ? f->childAt(at) : f;
        note(QString("double-click at %1,%2").arg(at.x()).arg(at.y()));
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(f, at));
    }

    // The user clicks into another window of the program: it becomes the active form.
    void comeBackTo(Form* form)
    {
        note("come back to " + form->name());
        form->activateWindow();
        // Activation may arrive as queued events, so they are delivered before the active form is
        // compared.
        settle();
        if (program->forms().activeForm() != form)
            fail(form->name() + " did not become the active form");
    }

    void closeBox(Form* form)
    {
        // The name is read before close(), which may set the form's deletion going.
        note("close box of " + form->name());
        form->close();
    }

    // The arrow buttons of the page in front, the finishing buttons, now and then the close box.
    void wizardPage(FrmConfig* w)
    {
        if (chance(300)) {
            closeBox(w);
            return;
        }
        const QList<QPair<CommandButton*, QString>> buttons = {
            {w->Next, "Next"},         {w->Command3, "Command3"}, {w->Command2, "Command2"}, {w->Command4, "Command4"},
            {w->Command5, "Command5"}, {w->Command6, "Command6"}, {w->cmdsim, "cmdsim"},     {w->cmdNao, "cmdNao"}};
        QList<QPair<CommandButton*, QString>> reachable;
        for (const auto& b : buttons) {
            // Only buttons placed directly on the front page count. With no page in front, none
            // match and the list stays empty.
            if (b.first->parentWidget() == frontPage(w))
                reachable << b;
        }
        if (reachable.isEmpty()) {
            // Still noted, so the event count moves on and the storm can end.
            note("no page in front");
            return;
        }
        const auto& b = reachable[pick(0, int(reachable.size()) - 1)];
        click(b.first, b.second);
        saves += b.first == w->cmdsim;
    }

    // The editors of the page in front, with the dialogs' answers scripted first.
    void wizardEdit(FrmConfig* w)
    {
        QWidget* page = frontPage(w);
        if (!page) {
            note("no page in front");
            return;
        }
        auto& dialogs = program->dialogs;
        const QStringList phrases = {"", "  Pergunte ao oráculo  ", "🎃", QString(300, 'x'), "Ω;\r\b"};
        // A kind that the front page has no editor for falls through the tests below to the last
        // note. Kind 1 on frmButton, for example, finds no list and edits nothing.
        const int kind = pick(0, 5);
        if (kind == 0) {
            QList<QPair<CheckBox*, QString>> boxes;
            for (auto b : {qMakePair(w->ckSublinhado, QString("ckSublinhado")), qMakePair(w->ckbold, QString("ckbold")),
                           qMakePair(w->ckItalico, QString("ckItalico")), qMakePair(w->cknegrito, QString("cknegrito")),
                           qMakePair(w->ckIt, QString("ckIt"))})
                if (b.first->parentWidget() == page)
                    boxes << b;
            if (!boxes.isEmpty()) {
                const auto& b = boxes[pick(0, int(boxes.size()) - 1)];
                click(b.first, b.second);
                return;
            }
        }
        if (kind == 1) {
            ComboBox* list = page == w->frm1 ? w->CbFonte : page == w->frm2 ? w->CbPfonte : nullptr;
            if (list && list->count() > 0) {
                // For index 0 the current item is first set to -1, meaning none, and Down then
                // lands on the first font.
                const int index = pick(0, list->count() - 1);
                note(QString("pick font %1").arg(index));
                // Down on the closed list picks the item after the current one, as a user would.
                list->setCurrentIndex(index - 1);
                QTest::keyClick(list, Qt::Key_Down);
                return;
            }
        }
        if (kind == 2) {
            CommandButton* colour = page == w->frm1 ? w->cmdCor : page == w->frm2 ? w->cmdPcor : nullptr;
            if (colour) {
                // One answer in three carries no colour, half are a random 24-bit value, and one
                // in six is 0x80000008, which is negative as an int.
                if (pick(0, 2))
                    dialogs.colorReplies.push_back(pick(0, 3) ? pick(0, 0xFFFFFF) : int(0x80000008u));
                else
                    dialogs.colorReplies.push_back(std::nullopt);
                click(colour, "a colour button");
                // An answer the click did not use up would otherwise be given to a later dialog.
                dialogs.colorReplies.clear();
                return;
            }
        }
        if (kind == 3) {
            CommandButton* input = page == w->frm1 ? w->cmdAltera : page == w->frmButton ? w->Command1 : nullptr;
            if (input) {
                // Queued before the click, because the dialog is answered while the click is being
                // handled.
                dialogs.inputReplies.push_back(phrases[pick(0, int(phrases.size()) - 1)]);
                click(input, "an input button");
                dialogs.inputReplies.clear();
                return;
            }
        }
        if (kind == 4 && page == w->frm2) {
            key(w->txt);
            return;
        }
        if (kind == 5 && (page == w->frm1 || page == w->frm2)) {
            key(page == w->frm1 ? static_cast<QWidget*>(w->CbFonte->lineEdit()) : w->CbPfonte->lineEdit());
            return;
        }
        note("nothing to edit there");
    }

    // The page the user sees: the front-most frame that is shown.
    static QWidget* frontPage(FrmConfig* w)
    {
        // The order is front to back, and the first page not hidden wins. isHidden() looks at the
        // page's own state, whereas isVisible() would also need its parents to be shown.
        for (QWidget* page : {static_cast<QWidget*>(w->frm1), static_cast<QWidget*>(w->frm2),
                              static_cast<QWidget*>(w->frmButton), static_cast<QWidget*>(w->frafim)})
            if (!page->isHidden())
                return page;
        return nullptr;
    }

    // What the event loop does between two user events, all but the timer's ticks, which the storm
    // gives itself so that a storm plays the same way every time.
    void settle()
    {
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
        // What those events posted in turn, such as the runtime's own activation.
        QCoreApplication::sendPostedEvents();
        // Objects given to deleteLater() wait for control to return to an event loop. Asking for
        // this event type deletes them now, so closed windows are gone before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The only place that advances sent, so an event path that skips it would not use up the
    // budget.
    void note(const QString& event)
    {
        ++sent;
        history.push_back(event);
        if (history.size() > 12)
            history.pop_front();
    }

    void fail(const QString& what)
    {
        // Later failures may only follow from the first, so the first message stands.
        if (!broken.isEmpty())
            return;
        QStringList last(history.begin(), history.end());
        broken = QString("seed %1, event %2 (%3), program %4: %5\n  last events: %6")
                     .arg(seed)
                     .arg(sent)
                     .arg(history.empty() ? QString() : history.back())
                     .arg(programs)
                     .arg(what, last.join(" | "));
    }

    void check()
    {
        checkOracle();
        checkForms();
    }

    void checkOracle()
    {
        Form1* f = oracle();
        if (!f)
            return;
        // A 16-bit count that wrapped would turn negative and be caught here.
        if (f->posPerg < 1)
            return fail(QString("posPerg is %1").arg(f->posPerg));
        if (f->indChama < 0 || f->indChama > 24)
            return fail(QString("indChama is %1").arg(f->indChama));
        // Counts the unbroken row of lit flames from 0. With flames 0, 1, 2 and 5 lit it stops at
        // 3, and the loop below reports flame 5.
        int lit = 0;
        while (lit < 24 && f->PCT[lit]->isVisible())
            ++lit;
        for (int i = lit; i < 24; ++i) {
            if (f->PCT[i]->isVisible())
                return fail(QString("flame %1 is lit beyond the wall of %2").arg(i).arg(lit));
        }
        const bool revealing = f->tmr->getEnabled();
        // A reveal has just begun, and the eye is not required until its first tick.
        if (revealing && !wasRevealing)
            ticked = false;
        wasRevealing = revealing;
        if (!revealing) {
            if (lit != 0 || f->img[0]->isVisible() || f->indChama != 0)
                return fail(QString("idle with %1 flames, eye %2, indChama %3")
                                .arg(lit)
                                .arg(f->img[0]->isVisible() ? "shown" : "hidden")
                                .arg(f->indChama));
            return;
        }
        if (ticked && !f->img[0]->isVisible())
            return fail("the eye is hidden during a reveal");
        // While rising, indChama may equal the lit count or be one behind it: at 5, either 5 or 6
        // flames pass. While falling, only 6 pass.
        const bool wallFits = f->revelando ? (lit == f->indChama || lit == f->indChama + 1) : lit == f->indChama + 1;
        if (!wallFits)
            return fail(QString("%1 flames with indChama %2 while %3")
                            .arg(lit)
                            .arg(f->indChama)
                            .arg(f->revelando ? "rising" : "falling"));
    }

    void checkForms()
    {
        FormManager& forms = program->forms();
        int open = 0;
        for (const QString& name : FormNames) {
            if (Form* form = forms.find(name)) {
                ++open;
                if (!form->isVisible())
                    return fail(name + " is open but not shown");
            }
        }
        // openCount() also counts forms under other names, so a difference shows one that the
        // lookups above did not find.
        if (open != forms.openCount())
            return fail("a form is open under a name the program does not have");
        // Goes through Qt's own list of windows, which still holds a form that its manager has let
        // go. It also catches a second form shown under a name already in use.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<Form*>(w);
            if (form && form->isVisible() && forms.find(form->name()) != form)
                return fail(form->name() + " is shown after it closed");
        }
        if (Form* active = forms.activeForm(); active && forms.find(active->name()) != active)
            return fail("the active form is not open");
        if (FrmConfig* w = wizard(); w && !frontPage(w))
            return fail("the wizard shows no page");
        // The signal must come exactly once, when the last form closes, and not while one is still
        // open.
        if (program->lastFormClosedSignals != (open == 0 ? 1 : 0))
            return fail(
                QString("the program ended %1 times with %2 forms open").arg(program->lastFormClosedSignals).arg(open));
        for (const auto& message : program->dialogs.messages) {
            if (message.title != QStringLiteral("Velmora Corporation") &&
                message.prompt != QStringLiteral("Cor não alterada"))
                return fail("unexpected message: " + message.prompt);
        }
        // Emptied so that each message is judged once, straight after the event that raised it.
        program->dialogs.messages.clear();
    }

    quint32 seed;
    std::mt19937 random;
    std::unique_ptr<Program> program;
    int sent = 0;
    // Unlike the two flags below, this one is not reset when a new program starts.
    bool longRunDone = false;
    bool wasRevealing = false;
    bool ticked = false;
    std::deque<QString> history;
    QString broken;
};

} // namespace

class TestStorm : public QObject {
    Q_OBJECT
private slots:
    void invariantsHoldThroughAStormOfEvents()
    {
        const quint32 seed = test::testSeed();
        // Printed before the storm starts, so the seed is known even if the process crashes and no
        // failure text is built.
        qInfo("storm seed %u (replay with KIVO_SEED=%u)", seed, seed);
        Storm storm(seed);
        const QString broken = storm.run();
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        qInfo("%d events over %d programs: %d reveals, %d saves", Events, storm.programs, storm.reveals, storm.saves);
    }
};

// The windows are real widgets, so the application object made here must exist before the storm
// builds its first Program.
QTEST_MAIN(TestStorm)
#include "test_storm.moc"
