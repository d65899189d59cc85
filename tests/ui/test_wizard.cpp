/*
 * Drives the wizard that edits the oracle window's look, with Qt Test, from the hidden
 * double-click that opens it to the row it stores in the Config table. Each test builds a Session,
 * which starts the program on its own database, wraps the loading window's and the wizard's
 * handlers to record them, and shows the oracle window. A test then opens the wizard, acts on its
 * controls and checks the previews, the open windows, the scripted messages and the stored row.
 * Replies to input boxes and colour dialogs are queued before the click that asks for them.
 */
#include "shell/Application.h"
#include "shell/Colors.h"
#include "shell/Twips.h"
#include "support/TestSupport.h"
#include "windows/credits/frmAbout.h"
#include "windows/oracle/Form1.h"
#include "windows/wizard/Backdrop.h"
#include "windows/wizard/FrmConfig.h"
#include "windows/wizard/Frmcarrega.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <map>

using namespace kivo;
using kivo::test::Program;
using kivo::test::TempDatabase;

namespace {

// Compared as a whole with the prompt of the first message, so line breaks, accents and capitals
// all count.
const QString Welcome = QStringLiteral("Bem-Vindo ao config do Velmora KIVO\n"
                                       "Este produto foi feito baseado nos programas:\n"
                                       "TREMOZ E VALKUR\n"
                                       "Mas esta foi a primeira versão para windows que eu VI\n"
                                       "A distribuição desta é gratuita");

// The column order here is the order of EditedRow and DeliveredRow. The wheel test also indexes
// the result directly, with 0 for lbl1font and 3 for txtFont, so a reordered column must be moved
// in those places too.
const QString ConfigRow = QStringLiteral("SELECT lbl1font, lbl1caption, lbl1cor, txtFont, txtCor, cmdCaption, "
                                         "lbl1sublinhado, lbl1bold, lbl1italic, txtbold, Txtitalic FROM Config");

// One of the wizard's controls, found by its name.
template <class C> C* named(const FrmConfig* f, const QString& name)
{
    // The search goes by plain widget and name, and the cast checks the type afterwards. A wrong
    // name and a wrong type therefore both give null, and end in the same fatal message instead of
    // a null pointer in a test.
    auto* control = dynamic_cast<C*>(f->findChild<QWidget*>(name));
    if (!control)
        qFatal("the wizard has no %s", qPrintable(name));
    return control;
}

// The control that holds the focus: the focused widget, or the control it is part of.
QString focusedControl(const FrmConfig* f)
{
    // Climbs from the focused widget towards the window and stops below it. The edit field inside
    // a font list thus answers with the list's name, while focus on the window itself, or no focus
    // at all, gives "nothing".
    for (const QWidget* w = QApplication::focusWidget(); w && w != f; w = w->parentWidget()) {
        if (dynamic_cast<const Control*>(w))
            return w->objectName();
    }
    return QStringLiteral("nothing");
}

// Listed front-most first. visiblePages keeps this order, so an expected list naming two pages
// must follow it, as in frm1 before frmButton.
const QStringList Pages = {"frm1", "frm2", "frmButton", "frafim"};
// The boxes whose click handlers Session wraps. The first three style the phrase and the last two
// the question box.
const QStringList CheckBoxes = {"ckSublinhado", "ckbold", "ckItalico", "cknegrito", "ckIt"};

// What the loading windows of a run went through: how many were built, and each gauge change as
// "value/max".
struct LoadingLog {
    int built = 0;
    // Filled from the gauge's change handler, so setting the value the gauge already holds adds
    // nothing. Three fonts count 0, 1, 2 and leave "1/2" and "2/2".
    QStringList changes;
};

// Click handlers run, by check box.
using Clicks = std::map<QString, int>;

// The program with every loading window and wizard it builds watched. `beforeStart` shapes the
// program's folder before the oracle loads.
struct Session {
    explicit Session(QStringList fonts = {"Fonte A", "Fonte B", "Fonte C"}, const QString& extraSql = {},
                     const std::function<void(Program&)>& beforeStart = {})
        : program(extraSql, std::move(fonts))
    {
        // Runs when the database file exists but no window has been shown, so a file changed or
        // added here is in place by the time the oracle first reads.
        if (beforeStart)
            beforeStart(program);
        program.forms().registerForm(Frmcarrega::Name, [this](FormManager& m) {
            auto* f = new Frmcarrega(m);
            ++loading.built;
            // The capture copies the handler that the window's constructor installed before the
            // assignment replaces it. The gauge is read first and the old handler called last,
            // because at the full count that handler closes the window.
            f->GG->onChange = [this, f, close = f->GG->onChange] {
                loading.changes << QStringLiteral("%1/%2").arg(f->GG->getValue()).arg(f->GG->getMax());
                close();
            };
            return f;
        });
        program.forms().registerForm(FrmConfig::Name, [this](FormManager& m) {
            auto* f = new FrmConfig(m);
            // Counts runs of the handler and not mouse clicks, so a run caused by the wizard
            // setting a box while it loads is counted too. The original handler still does its
            // work after the count.
            for (const QString& name : CheckBoxes) {
                CheckBox* box = named<CheckBox>(f, name);
                box->onClick = [this, name, click = box->onClick] {
                    ++clicks[name];
                    click();
                };
            }
            return f;
        });
        // Comes after both registrations, so a wizard opened from this window is already a watched
        // one. The pointer is not cleared when the oracle closes; a test that unloads the oracle
        // must not use it afterwards.
        oracle = static_cast<Form1*>(program.forms().Show(Form1::Name));
    }

    FormManager& forms() { return program.forms(); }
    FrmConfig* wizard() { return program.form<FrmConfig>(FrmConfig::Name); }
    Frmcarrega* loadingWindow() { return program.form<Frmcarrega>(Frmcarrega::Name); }

    FrmConfig* openWizard()
    {
        // Calls the handler itself, without a mouse event. The lists are filled and the loading
        // window has finished its count by the time this returns, so callers check both at once
        // without waiting.
        oracle->lblopt_DblClick();
        return wizard();
    }

    // The user clicks into another window of the program, as the platform reports it.
    // Closes the credits window as its OK button does, and waits for the oracle window to take over.
    void closeCredits()
    {
        // The credits window opens when the wizard is finished by cmdsim or cmdNao, so this helper
        // belongs after one of those clicks.
        QVERIFY(forms().isOpen(frmAbout::Name));
        forms().Unload(frmAbout::Name);
        // A test may have unloaded the oracle before, and then there is no window to wait for.
        // Otherwise the wait runs the event loop until the oracle is active again, which tests
        // that read its new look rely on.
        if (forms().isOpen(Form1::Name))
            QTRY_COMPARE(forms().activeForm(), static_cast<Form*>(oracle));
    }

    Program program;
    Form1* oracle;
    LoadingLog loading;
    Clicks clicks;
};

QStringList itemsOf(const ComboBox* list)
{
    // Keeps the list's own order and its duplicates, which is how the tests see names appended a
    // second time. An empty list gives an empty result.
    QStringList items;
    for (int i = 0; i < list->getListCount(); ++i)
        items << list->getList(i);
    return items;
}

// The frames shown, front-most first.
QStringList visiblePages(const FrmConfig* f)
{
    QStringList pages;
    for (const QString& page : Pages) {
        // isHidden answers for the frame's own flag, whatst isVisible would also need its window
        // to be on screen. More than one page can be unhidden at a time, so the result may hold
        // several names.
        if (!named<Frame>(f, page)->isHidden())
            pages << page;
    }
    return pages;
}

void showOnly(FrmConfig* f, const QString& shown)
{
    // Jumps straight to a page without the arrow buttons, and clears pages that an earlier step
    // left showing behind it. A name that is not in Pages hides all four.
    for (const QString& page : Pages)
        named<Frame>(f, page)->setVisible(page == shown);
}

// A look as three controls show it: the phrase with its font, colour, underline, bold and italic;
// the question box's font, colour, bold and italic; the button's caption.
QStringList lookOf(const kivo::Label* phrase, const TextBox* box, const CommandButton* button)
{
    // Flags come out as "1" and "0" here, while a set flag is stored as "-1" in the Config row.
    // The two kinds of expected list can therefore not be swapped.
    auto flag = [](bool on) { return QString::number(on); };
    return {phrase->getCaption(),
            phrase->getFontName(),
            QString::number(phrase->getForeColor()),
            flag(phrase->getFontUnderline()),
            flag(phrase->getFontBold()),
            flag(phrase->getFontItalic()),
            box->getFontName(),
            QString::number(box->getForeColor()),
            flag(box->getFontBold()),
            flag(box->getFontItalic()),
            button->getCaption()};
}

QStringList previewState(const FrmConfig* f)
{
    // Reads the wizard's three preview controls in the same order as the oracle's, so a look can
    // be compared across both windows or before and after an edit.
    return lookOf(f->lbl1, f->txt, f->cmd);
}

// The user picks item `index` from the list with the keyboard.
void pick(ComboBox* list, int index)
{
    // With nothing chosen the current index is -1, so item 1 takes two presses and passes through
    // item 0. It moves down only: an index at or above the current row does nothing, and an index
    // past the last item would keep the loop running.
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
}

// Edits every preview: phrase, colours, fonts, styles and caption.
void editEverything(Session& s)
{
    // Needs the wizard open, at least three fonts in the lists, and the boxes as delivered, since
    // a click toggles them.
    FrmConfig* f = s.wizard();
    // Replies are used up in the order of the clicks. The first text goes to the phrase by
    // cmdAltera and the second to the button's caption by Command1; likewise the first colour goes
    // to cmdCor and the second to cmdPcor.
    s.program.dialogs.inputReplies = {"  Pergunte ao oráculo  ", "&Responda"};
    s.program.dialogs.colorReplies = {0x0000FF, 0x00FF00};
    f->cmdAltera->click();
    f->cmdCor->click();
    pick(f->CbFonte, 1);
    // The phrase gets underline and bold but no italic, and the question box gets italic but no
    // bold. Differing flags show up a value that lands in its neighbour's column.
    f->ckSublinhado->click();
    f->ckbold->click();
    f->cmdPcor->click();
    pick(f->CbPfonte, 2);
    f->ckIt->click();
    f->Command1->click();
}

// What editEverything leaves in ConfigRow's order. Colour 0x0000FF is stored as 255 and 0x00FF00
// as 65280, a set flag is -1, and the phrase keeps its outer spaces.
const QStringList EditedRow = {
    "Fonte B", "  Pergunte ao oráculo  ", "255", "Fonte C", "65280", "&Responda", "-1", "-1", "0", "0", "-1"};

// The row as the program's database starts out, in ConfigRow's order. The question box's colour,
// -2147483640, is 0x80000008 read as a signed 32-bit number.
const QStringList DeliveredRow = {"MS Sans Serif",
                                  "Faça aqui a sua Pergunta...",
                                  "16777215",
                                  "MS Sans Serif",
                                  "-2147483640",
                                  "&Pergunta...",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0"};

// The same delivered values in lookOf's order: the phrase's text comes first, and its flags stand
// before the question box's font. A change to the delivered row has to be made in both lists.
const QStringList DeliveredLook = {"Faça aqui a sua Pergunta...",
                                   "MS Sans Serif",
                                   "16777215",
                                   "0",
                                   "0",
                                   "0",
                                   "MS Sans Serif",
                                   "-2147483640",
                                   "0",
                                   "0",
                                   "&Pergunta..."};

} // namespace

// Qt Test runs a private slot as a test, once for each row that its "_data" twin adds. QFETCH
// finds a column by the variable's name, so the names and types must agree between the twins.
// Every test builds a new Session, so no edit reaches the next row.
class TestWizard : public QObject {
    Q_OBJECT
private slots:
    // The program's own look: its style and the faces that stand in for the layout's fonts.
    void initTestCase() { applyPlatformLook(); }

    void hotspotTakesADoubleClickInsideOnly_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<bool>("opens");
        // The hotspot covers x 168 to 176 and y 120 to 128, nine pixels each way, with both ends
        // included. The two corner rows lie just inside, and the four rows after them lie one
        // pixel outside a different side.
        QTest::newRow("double-click on its top-left pixel") << QPoint(168, 120) << true << true;
        QTest::newRow("double-click on its bottom-right pixel") << QPoint(176, 128) << true << true;
        QTest::newRow("double-click one pixel to its left") << QPoint(167, 124) << true << false;
        QTest::newRow("double-click one pixel to its right") << QPoint(177, 124) << true << false;
        QTest::newRow("double-click one pixel above it") << QPoint(172, 119) << true << false;
        QTest::newRow("double-click one pixel below it") << QPoint(172, 129) << true << false;
        QTest::newRow("single click in its middle") << QPoint(172, 124) << false << false;
    }

    void hotspotTakesADoubleClickInsideOnly()
    {
        QFETCH(QPoint, pixel);
        QFETCH(bool, twice);
        QFETCH(bool, opens);
        Session s;
        // The click goes to the native window at a pixel, and Qt then finds the control under it.
        // The window must be on screen first, and the hotspot's position and size are tested along
        // with its handler.
        QVERIFY(QTest::qWaitForWindowExposed(s.oracle));
        if (twice)
            QTest::mouseDClick(s.oracle->windowHandle(), Qt::LeftButton, {}, pixel);
        else
            QTest::mouseClick(s.oracle->windowHandle(), Qt::LeftButton, {}, pixel);
        QCOMPARE(s.forms().isOpen(FrmConfig::Name), opens);
        // The welcome is the one message expected when the wizard opens. A click that misses must
        // stay silent as well as leave the wizard closed.
        QCOMPARE(s.program.dialogs.messages.size(), opens ? 1 : 0);
        if (!opens)
            return;
        const auto& welcome = s.program.dialogs.messages.first();
        QCOMPARE(welcome.prompt, Welcome);
        QCOMPARE(welcome.style, 16);
        QCOMPARE(welcome.title, QString("Velmora Corporation"));
        QCOMPARE(s.loading.built, 1);
    }

    void activationFillsBothListsWhileTheGaugeCounts_data()
    {
        // The gauge's maximum is one less than the number of fonts: -1 for none, 0 for one, 2 for
        // three. The max column is compared only in rows where the loading window stays open.
        QTest::addColumn<QStringList>("fonts");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("loadingStaysOpen");
        QTest::newRow("no fonts: the gauge never moves and its window stays")
            << QStringList() << QStringList() << -1 << true;
        QTest::newRow("one font: the value it holds is set again, so its window stays")
            << QStringList{"Fonte A"} << QStringList() << 0 << true;
        // The gauge starts at 0, so counting the first font changes nothing. The second and third
        // give 1 and 2, and reaching the maximum closes the window.
        QTest::newRow("three fonts: the window closes at the last")
            << QStringList{"Fonte A", "Fonte B", "Fonte C"} << QStringList{"1/2", "2/2"} << 2 << false;
    }

    void activationFillsBothListsWhileTheGaugeCounts()
    {
        QFETCH(QStringList, fonts);
        QFETCH(QStringList, changes);
        QFETCH(int, max);
        QFETCH(bool, loadingStaysOpen);
        Session s(fonts);
        FrmConfig* f = s.openWizard();
        QCOMPARE(s.loading.changes, changes);
        QCOMPARE(s.forms().isOpen(Frmcarrega::Name), loadingStaysOpen);
        // The loading window can be asked for its gauge only while it is open, hence the
        // condition.
        if (loadingStaysOpen)
            QCOMPARE(s.loadingWindow()->GG->getMax(), max);
        QCOMPARE(itemsOf(f->CbFonte), fonts);
        QCOMPARE(itemsOf(f->CbPfonte), fonts);
        // Filling the list chooses no entry, so the field stays empty even though the phrase
        // already has a font.
        QCOMPARE(f->CbFonte->getText(), QString());
        QCOMPARE(visiblePages(f), QStringList{"frm1"});
    }

    void everyActivationAppendsEveryNameAgain()
    {
        const QStringList fonts = {"Fonte A", "Fonte B", "Fonte C"};
        Session s(fonts);
        FrmConfig* f = s.openWizard();
        // Goes on to the third page, so that the page left showing differs from the one a new
        // activation brings up.
        f->Next_Click();
        f->Command2_Click();
        // Going to the oracle and back gives the wizard a second activation while it stays loaded.
        // The fill runs again and does not clear the lists first, so three names become six.
        s.program.comeBackTo(s.oracle);
        s.program.comeBackTo(f);
        QCOMPARE(itemsOf(f->CbFonte), fonts + fonts);
        QCOMPARE(itemsOf(f->CbPfonte), fonts + fonts);
        // No loading window was opened again, and the closed one was left alone.
        QCOMPARE(s.loading.built, 1);
        QCOMPARE(s.loading.changes, QStringList({"1/2", "2/2"}));
        // Back on the first page, which lies in front of the page that was left showing.
        QCOMPARE(visiblePages(f), QStringList({"frm1", "frmButton"}));
        // An arrow button sets two frames, here hiding frm1 and showing frm2. The frmButton page
        // left from before is not one of them and stays visible behind.
        f->Next_Click();
        QCOMPARE(visiblePages(f), QStringList({"frm2", "frmButton"}));
    }

    void aDoubleClickWhileTheWizardIsOpenCountsAgainWithoutLoading()
    {
        Session s;
        FrmConfig* f = s.openWizard();
        // The edited caption marks this wizard: if opening it again reloaded the look, the
        // oracle's own phrase would replace the mark.
        s.program.dialogs.inputReplies = {"Editada"};
        f->cmdAltera_Click();
        s.program.comeBackTo(s.oracle);
        // The same window must come back, not a second one. Its welcome message and its loading
        // window do appear again, and the lists grow from three names to six.
        QCOMPARE(s.openWizard(), f);
        QCOMPARE(s.program.dialogs.messages.size(), 2);
        QCOMPARE(s.program.dialogs.messages.last().prompt, Welcome);
        QCOMPARE(s.loading.built, 2);
        QCOMPARE(s.loading.changes, QStringList({"1/2", "2/2", "1/2", "2/2"}));
        QVERIFY(!s.forms().isOpen(Frmcarrega::Name));
        QCOMPARE(f->lbl1->getCaption(), QString("Editada"));
        QCOMPARE(itemsOf(f->CbFonte).size(), 6);
    }

    void theLoadingWindowIsDrawnAsItsBarGrowsNotForEveryFont()
    {
        constexpr int Fonts = 3000;
        QStringList fonts;
        for (int i = 0; i < Fonts; ++i)
            fonts << QStringLiteral("Fonte %1").arg(i);
        Session s(fonts);
        // The gauge's value at each drawing of the loading window, and the gauge's width in pixels.
        struct PaintSpy : QObject {
            QList<int> values;
            int width = 0;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                // The filter sees the paint event before the window draws, so it notes the value
                // about to be shown. Returning false afterwards lets the drawing go ahead.
                if (event->type() == QEvent::Paint) {
                    values << static_cast<Frmcarrega*>(watched)->GG->getValue();
                    width = static_cast<Frmcarrega*>(watched)->GG->QWidget::width();
                }
                return false;
            }
        } spy;
        // Registering the name again replaces Session's factory for windows built from here on.
        // The spy must be in place before openWizard, and s.loading records nothing in this test.
        s.program.forms().registerForm(Frmcarrega::Name, [&spy](FormManager& m) {
            auto* f = new Frmcarrega(m);
            f->installEventFilter(&spy);
            return f;
        });
        s.openWizard();
        QVERIFY(!s.forms().isOpen(Frmcarrega::Name));
        QVERIFY(!spy.values.isEmpty());
        // The window is drawn once at zero, before the counting starts.
        QCOMPARE(spy.values.first(), 0);
        // About once a pixel of the bar: never a run of fonts longer than two pixels' worth undrawn,
        // and never many drawings for one pixel.
        const int fontsPerPixel = Fonts / spy.width;
        // If the bar were 200 pixels wide, 3000 fonts would make 15 to a pixel. Two drawings could
        // then lie at most 30 fonts apart.
        for (qsizetype i = 1; i < spy.values.size(); ++i)
            QVERIFY2(spy.values[i] - spy.values[i - 1] <= 2 * fontsPerPixel, qPrintable(QString::number(i)));
        // Allows one drawing for each pixel of the bar and one more for the empty bar at the
        // start, which is 201 for a bar of 200 pixels.
        QCOMPARE_LE(spy.values.size(), spy.width + 1);
    }

    void theGaugeCountsInTheHighlightWhileTheWizardIsActive_data()
    {
        QTest::addColumn<QPalette>("palette");
        // Windows' accent, and its inactive highlight the window's colour, as Qt's Windows theme has them.
        QPalette windows = QApplication::style()->standardPalette();
        windows.setColor(QPalette::Highlight, QColor(0, 120, 215));
        // With this palette an inactive highlight has the window's own colour, so a bar drawn with
        // it could not be told from its background. The row thus shows whether the gauge takes the
        // active colour.
        windows.setColor(QPalette::Inactive, QPalette::Highlight, windows.color(QPalette::Inactive, QPalette::Window));
        // Headless, the platform's is Linux's; on Windows' own platform, Windows'.
        QTest::newRow("the platform's palette") << QApplication::palette();
        QTest::newRow("Windows' palette") << windows;
    }

    void theGaugeCountsInTheHighlightWhileTheWizardIsActive()
    {
        QFETCH(QPalette, palette);
        // The palette belongs to the whole application and would carry over into later tests. The
        // guard puts it back even when a failed check returns early, and being declared before the
        // Session it does so after the Session is gone.
        const QPalette before = QApplication::palette();
        QApplication::setPalette(palette);
        const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
        QStringList fonts;
        // Eleven fonts give a maximum of 10, so the count meets exactly half, 5, as one of its
        // changes.
        for (int i = 0; i < 11; ++i)
            fonts << QStringLiteral("Fonte %1").arg(i);
        Session s(fonts);
        // The gauge as its window draws it halfway through the count.
        QImage halfway;
        bool loadingActive = true;
        s.program.forms().registerForm(Frmcarrega::Name, [&](FormManager& m) {
            auto* f = new Frmcarrega(m);
            // As in Session, the installed handler is kept and called last. The picture and the
            // active state have to be taken while the window is still open.
            f->GG->onChange = [&, f, close = f->GG->onChange] {
                if (f->GG->getValue() == f->GG->getMax() / 2) {
                    halfway = f->GG->grab().toImage();
                    // Expected to be false: the wizard stays the active window while the loading
                    // window counts. The gauge is therefore drawn in an inactive window and must
                    // still show the active highlight.
                    loadingActive = f->isActiveWindow();
                }
                close();
            };
            return f;
        });
        s.openWizard();
        QVERIFY(!halfway.isNull());
        QVERIFY(!loadingActive);
        const qreal ratio = halfway.devicePixelRatio();
        // Takes a share of the bar's width on its middle row and returns the colour there. The
        // image is measured in device pixels: at a ratio of 2, an image of 400 by 40 and a share
        // of 0.25 give the point (50, 10), which becomes pixel (100, 20).
        const auto at = [&](double share) {
            return halfway.pixelColor(QPointF(halfway.width() / ratio * share, halfway.height() / ratio / 2).toPoint() *
                                      ratio);
        };
        // Allows 32 steps in each colour channel, since the style may shade the bar instead of
        // filling it with the flat highlight.
        const auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) <= 32 && qAbs(a.green() - b.green()) <= 32 &&
                   qAbs(a.blue() - b.blue()) <= 32;
        };
        const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
        // At half the count, a quarter of the way along lies in the filled part and three quarters
        // lies in the empty part. The second check fails if the whole bar is highlighted.
        QVERIFY2(near(at(0.25), highlight), qPrintable(at(0.25).name()));
        QVERIFY2(!near(at(0.75), highlight), qPrintable(at(0.75).name()));
    }

    void closingTheOracleLeavesTheProgramRunningUntilTheLastWindow_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saving") << true;
        QTest::newRow("discarding") << false;
    }

    void closingTheOracleLeavesTheProgramRunningUntilTheLastWindow()
    {
        QFETCH(bool, save);
        Session s;
        s.openWizard();
        const QByteArray before = s.program.database.bytes();
        // The wizard is still open, so closing the oracle must not report the last window closed.
        // The edits and the save that follow run without the oracle.
        s.forms().Unload(Form1::Name);
        QCOMPARE(s.program.lastFormClosedSignals, 0);
        editEverything(s);
        (save ? s.wizard()->cmdsim : s.wizard()->cmdNao)->click();
        QVERIFY(!s.forms().isOpen(FrmConfig::Name));
        QVERIFY(s.forms().isOpen(frmAbout::Name));
        if (save)
            QCOMPARE(s.program.database.row(ConfigRow), EditedRow);
        else
            QCOMPARE(s.program.database.bytes(), before);
        // Runs the event loop for a moment, so that a signal queued too early would be counted.
        // The credits window is still open here and must hold it back.
        QTest::qWait(10);
        QCOMPARE(s.program.lastFormClosedSignals, 0);
        // With the oracle gone the helper returns without waiting for it, and the credits window
        // was the last one open.
        s.closeCredits();
        QTRY_COMPARE(s.program.lastFormClosedSignals, 1);
    }

    void bandHeightIsTheOuterHeightOver255RoundedHalfToEven_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("reach");
        // 11640 / 255 is 45.65, giving bands 46 high, and 256 of them reach 11776, beyond the
        // window's height. In the next row 45 high bands reach 11520, which is 75 twips less than
        // the height.
        QTest::newRow("11640 twips, 45.65 rounds up") << 11640.0 << 46 << 11776;
        QTest::newRow("11595 twips, 45.47 rounds down") << 11595.0 << 45 << 11520;
        QTest::newRow("the stored size, 6015 twips") << 6015.0 << 24 << 6144;
        // 382.5 / 255 is 1.5 and 637.5 / 255 is 2.5. Both give 2, where rounding halves upwards
        // would make the second one 3.
        QTest::newRow("exactly 1.5 goes up to the even 2") << 382.5 << 2 << 512;
        QTest::newRow("exactly 2.5 goes down to the even 2") << 637.5 << 2 << 512;
    }

    void bandHeightIsTheOuterHeightOver255RoundedHalfToEven()
    {
        QFETCH(double, height);
        QFETCH(int, h);
        QFETCH(int, reach);
        QCOMPARE(backdrop::bandHeight(height), h);
        const auto bands = backdrop::bands(10680, height);
        QCOMPARE(bands.size(), size_t(256));
        // The end of the last band is 256 times the rounded height, so a rounding slip of one twip
        // shows here as 256.
        QCOMPARE(bands.back().y2, reach);
    }

    void bandsFadeFromPureBlueToBlackTopDown()
    {
        const auto bands = backdrop::bands(10680, 6015);
        // Blue sits in the third byte of a colour, so 0x00FF0000 is pure blue. The height 6015
        // gives bands of 24.
        QCOMPARE(bands.front(), (FilledBox{0, 0, 10680, 24, 0x00FF0000}));
        // Band k holds blue 255 - k, so band 127 holds 128, which is 0x80.
        QCOMPARE(bands[127].color, 0x00800000);
        QCOMPARE(bands.back(), (FilledBox{0, 255 * 24, 10680, 256 * 24, 0x00000000}));
        // Each band starts where the one before ends, so there is neither a gap nor an overlap,
        // and its blue is exactly one step lower.
        for (size_t k = 1; k < bands.size(); ++k) {
            QCOMPARE(bands[k].y1, bands[k - 1].y2);
            QCOMPARE(bands[k].color, bands[k - 1].color - 0x10000);
        }
    }

    void theBackdropLiesUnderThePagesAndSurvivesARepaint()
    {
        Session s;
        FrmConfig* f = s.openWizard();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const auto bands = backdrop::bands(f->getWidth(), f->getHeight());
        const QImage shot = f->grab().toImage();
        for (int k : {0, 100, 200}) {
            // Takes the middle of a band, away from its edges, so that rounding from twips to
            // pixels cannot land in a neighbouring band. A band whose middle falls below the
            // picture is passed over.
            const int y = twips::toPixels((bands[k].y1 + bands[k].y2) / 2.0);
            if (y < shot.height())
                QCOMPARE(shot.pixelColor(shot.width() - 2, y), QColor(0, 0, 255 - k));
        }
        // The page's light blue, give or take the shade the style lays over a frame.
        const QColor page = shot.pixelColor(f->frm1->geometry().bottomRight() - QPoint(3, 3));
        QVERIFY2(qAbs(page.red() - 0x80) + qAbs(page.green() - 0x80) + qAbs(page.blue() - 0xFF) <= 12,
                 qPrintable(page.name()));
        // Drawn again from what was painted, without painting the bands again.
        f->repaint();
        // Compares whole pictures, so a repaint that lost the bands or any control would show.
        QCOMPARE(f->grab().toImage(), shot);
    }

    void loadGivesThePreviewsTheirStyleThroughTheBoxes_data()
    {
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("txtBold");
        QTest::addColumn<bool>("txtItalic");
        // The rows that set one flag alone show up a box wired to the wrong preview or the wrong
        // flag, which the row with every style could not tell apart.
        QTest::newRow("a bold prompt, not italic") << false << true << false << false << false;
        QTest::newRow("an italic prompt, not bold") << false << false << true << false << false;
        QTest::newRow("an underlined prompt") << true << false << false << false << false;
        QTest::newRow("a bold question box, not italic") << false << false << false << true << false;
        QTest::newRow("an italic question box, not bold") << false << false << false << false << true;
        QTest::newRow("no style anywhere: no Click runs") << false << false << false << false << false;
        QTest::newRow("every style") << true << true << true << true << true;
    }

    void loadGivesThePreviewsTheirStyleThroughTheBoxes()
    {
        QFETCH(bool, underline);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, txtBold);
        QFETCH(bool, txtItalic);
        Session s;
        // Set on the oracle's live controls before the wizard opens, because the wizard loads its
        // look from them. The database still holds the delivered style.
        s.oracle->lbl->letFontUnderline(underline);
        s.oracle->lbl->letFontBold(bold);
        s.oracle->lbl->letFontItalic(italic);
        s.oracle->TxtP->letFontBold(txtBold);
        s.oracle->TxtP->letFontItalic(txtItalic);
        FrmConfig* f = s.openWizard();
        // Each entry has the box, the state it should have, and the flag its preview really shows.
        // The previews are read here, after the load has finished.
        const QList<std::tuple<QString, bool, bool>> boxes = {
            {"ckSublinhado", underline, f->lbl1->getFontUnderline()},
            {"ckbold", bold, f->lbl1->getFontBold()},
            {"ckItalico", italic, f->lbl1->getFontItalic()},
            {"cknegrito", txtBold, f->txt->getFontBold()},
            {"ckIt", txtItalic, f->txt->getFontItalic()},
        };
        for (const auto& [name, on, previewFlag] : boxes) {
            QVERIFY2(named<CheckBox>(f, name)->getValue() == (on ? 1 : 0), qPrintable(name));
            QVERIFY2(previewFlag == on, qPrintable(name));
            // Looking up a box whose handler never ran inserts a zero, which is the expected count
            // for a box that is off. A box that is on must have run its handler exactly once.
            QVERIFY2(s.clicks[name] == (on ? 1 : 0), qPrintable(name));
        }
    }

    void loadCopiesTheOraclesLookAsItStands_data()
    {
        QTest::addColumn<qint32>("lblColor");
        QTest::addColumn<qint32>("txtColor");
        QTest::newRow("plain colours") << qint32(0x000000FF) << qint32(0x0000FF00);
        // These values are references to system colours, not mixtures of red, green and blue.
        // Comparing the raw numbers shows that they were not turned into a plain colour on the
        // way.
        QTest::newRow("system colours, copied as the same references")
            << qint32(0x80000012u) << qint32(colors::WindowText);
    }

    void loadCopiesTheOraclesLookAsItStands()
    {
        QFETCH(qint32, lblColor);
        QFETCH(qint32, txtColor);
        Session s;
        s.oracle->lbl->letFontName("Liberation Serif");
        s.oracle->lbl->letCaption("Pergunte, mortal");
        s.oracle->lbl->letForeColor(lblColor);
        s.oracle->TxtP->letFontName("DejaVu Sans");
        s.oracle->TxtP->letForeColor(txtColor);
        s.oracle->cmdPerg->letCaption("&Consultar");
        FrmConfig* f = s.openWizard();
        QCOMPARE(f->lbl1->getFontName(), QString("Liberation Serif"));
        QCOMPARE(f->lbl1->getCaption(), QString("Pergunte, mortal"));
        QCOMPARE(f->lbl1->getForeColor(), lblColor);
        QCOMPARE(f->txt->getFontName(), QString("DejaVu Sans"));
        QCOMPARE(f->txt->getForeColor(), txtColor);
        // The sample text in the question box is the wizard's own and is not taken from the
        // oracle.
        QCOMPARE(f->txt->getText(), QString("Simples Exemplo"));
        QCOMPARE(f->cmd->getCaption(), QString("&Consultar"));
        // Sizes are the wizard's own.
        QCOMPARE(f->lbl1->getFontSize(), QApplication::font().pointSizeF());
    }

    void eachCheckBoxSetsOneFlagOfItsPreview_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("Sublinhado underlines the phrase") << "ckSublinhado";
        QTest::newRow("Negrito makes the phrase bold") << "ckbold";
        QTest::newRow("Italico makes the phrase italic") << "ckItalico";
        QTest::newRow("Negrito makes the question box bold") << "cknegrito";
        QTest::newRow("Italico makes the question box italic") << "ckIt";
    }

    void eachCheckBoxSetsOneFlagOfItsPreview()
    {
        QFETCH(QString, box);
        Session s;
        FrmConfig* f = s.openWizard();
        const QStringList before = previewState(f);
        named<CheckBox>(f, box)->click();
        const QStringList ticked = previewState(f);
        int changed = 0;
        // Counts how many of the eleven values of the look differ after one click. Exactly one
        // may, so a box that also touches the other preview fails.
        for (qsizetype i = 0; i < before.size(); ++i)
            changed += before[i] != ticked[i];
        QCOMPARE(changed, 1);
        // A second click must undo the first and bring the whole look back.
        named<CheckBox>(f, box)->click();
        QCOMPARE(previewState(f), before);
    }

    void colorButtonsSetTheirPreviewOrSayNothingChanged_data()
    {
        QTest::addColumn<bool>("phrase");
        // An empty optional stands for a cancelled colour dialog, so that no colour value has to
        // be set aside for it.
        QTest::addColumn<std::optional<std::int32_t>>("reply");
        QTest::newRow("Altera Cor of the phrase, a colour chosen") << true << std::optional<std::int32_t>(0x00123456);
        QTest::newRow("Altera Cor of the phrase, cancelled") << true << std::optional<std::int32_t>();
        QTest::newRow("Altera Cor of the question box, a colour chosen")
            << false << std::optional<std::int32_t>(0x00654321);
        QTest::newRow("Altera Cor of the question box, cancelled") << false << std::optional<std::int32_t>();
    }

    void colorButtonsSetTheirPreviewOrSayNothingChanged()
    {
        QFETCH(bool, phrase);
        QFETCH(std::optional<std::int32_t>, reply);
        Session s;
        FrmConfig* f = s.openWizard();
        // A copy of the messages so far, the welcome included. The later size check then counts
        // just what the colour button adds: one message on cancelling, none on a choice.
        const QList<test::ScriptedDialogs::Message> welcome = s.program.dialogs.messages;
        s.program.dialogs.colorReplies = {reply};
        // The cast gives both branches one type, since the phrase and the question box are
        // different classes that share Control.
        Control* preview = phrase ? static_cast<Control*>(f->lbl1) : f->txt;
        Control* other = phrase ? static_cast<Control*>(f->txt) : f->lbl1;
        const std::int32_t before = preview->getForeColor();
        const std::int32_t untouched = other->getForeColor();
        (phrase ? f->cmdCor : f->cmdPcor)->click();
        QCOMPARE(s.program.dialogs.colorRequests, 1);
        // A cancelled dialog must leave the old colour in place, and in either case the other
        // preview must not move.
        QCOMPARE(preview->getForeColor(), reply.value_or(before));
        QCOMPARE(other->getForeColor(), untouched);
        QCOMPARE(s.program.dialogs.messages.size(), welcome.size() + (reply ? 0 : 1));
        if (!reply) {
            const auto& said = s.program.dialogs.messages.last();
            QCOMPARE(said.prompt, QString("Cor não alterada"));
            QCOMPARE(said.style, 0);
            QCOMPARE(said.title, QString("Kivo"));
        }
    }

    void inputBoxesSetThePhraseAndTheCaption_data()
    {
        QTest::addColumn<bool>("phrase");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a new phrase keeps its spaces")
            << true << QString("  Olá, mortal  ") << QString("  Olá, mortal  ");
        // A cancelled input box answers with an empty text. The phrase takes it as its new text,
        // while the caption ignores it and keeps the old one.
        QTest::newRow("cancelling empties the phrase") << true << QString("") << QString("");
        QTest::newRow("a new caption") << false << QString("&Responda") << QString("&Responda");
        QTest::newRow("cancelling keeps the caption") << false << QString("") << QString("&Pergunta...");
    }

    void inputBoxesSetThePhraseAndTheCaption()
    {
        QFETCH(bool, phrase);
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        Session s;
        FrmConfig* f = s.openWizard();
        s.program.dialogs.inputReplies = {reply};
        (phrase ? f->cmdAltera : f->Command1)->click();
        const auto& asked = s.program.dialogs.inputs.last();
        if (phrase) {
            QCOMPARE(asked.prompt, QString("Digite nova frase"));
            QCOMPARE(asked.title, QString("Alterar frase"));
            // Compared with its outer spaces, since the preview does not trim what was typed.
            QCOMPARE(f->lbl1->getCaption(), expected);
            // The label sizes itself to its phrase, down to nothing.
            QCOMPARE(f->lbl1->getWidth() == 0, expected.isEmpty());
        } else {
            QCOMPARE(asked.prompt, QString("Digite o novo rótulo"));
            QCOMPARE(asked.title, QString("Velmora"));
            QCOMPARE(f->cmd->getCaption(), expected);
        }
    }

    void fontListsSetTheirPreviewsFontOnASelectionOnly()
    {
        Session s({"Liberation Sans", "Liberation Serif", "Liberation Mono"});
        FrmConfig* f = s.openWizard();
        const QString txtFont = f->txt->getFontName();
        // The name typed is in the list and complete, yet the preview must keep its font until an
        // entry is selected.
        QTest::keyClicks(f->CbFonte, "Liberation Mono");
        QCOMPARE(f->lbl1->getFontName(), QString("MS Sans Serif"));
        // Removes the typed text, so that the next steps choose from the list with an empty field.
        f->CbFonte->clearEditText();
        pick(f->CbFonte, 1);
        // Each list changes its own preview and leaves the other one alone, which is checked in
        // both directions.
        QCOMPARE(f->lbl1->getFontName(), QString("Liberation Serif"));
        QCOMPARE(f->txt->getFontName(), txtFont);
        pick(f->CbPfonte, 2);
        QCOMPARE(f->txt->getFontName(), QString("Liberation Mono"));
        QCOMPARE(f->lbl1->getFontName(), QString("Liberation Serif"));
    }

    // A face missing here is drawn by its stand-in, while the previews and the oracle answer with
    // the name chosen, and "Sim" stores that name.
    void aChosenFontNameGoesRoundWhileItsStandInDraws_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("stretch");
        // The stretch column is the percentage expected on the control's font. The other rows
        // expect AnyStretch, the value of a font that asks for no particular width.
        QTest::newRow("MS Sans Serif, by Liberation Sans at 95%") << "MS Sans Serif"
                                                                  << "Liberation Sans" << 95;
        QTest::newRow("Times New Roman, by Liberation Serif") << "Times New Roman"
                                                              << "Liberation Serif" << int(QFont::AnyStretch);
        QTest::newRow("Arial, by Liberation Sans") << "Arial"
                                                   << "Liberation Sans" << int(QFont::AnyStretch);
        QTest::newRow("an installed face, by itself") << "Liberation Mono"
                                                      << "Liberation Mono" << int(QFont::AnyStretch);
    }

    void aChosenFontNameGoesRoundWhileItsStandInDraws()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, face);
        QFETCH(int, stretch);
        const QStringList installed = QFontDatabase::families();
        if (chosen != face && installed.contains(chosen, Qt::CaseInsensitive))
            QSKIP("The face is installed here, and draws itself.");
        if (!installed.contains(face, Qt::CaseInsensitive))
            QSKIP("No stand-in is installed here.");
        // Listed as Windows lists it, whatever this machine has; the stored look is another face.
        Session s({"Liberation Serif", chosen}, "UPDATE Config SET lbl1font = 'Liberation Serif', "
                                                "txtFont = 'Liberation Serif';");
        // Checks three separate things: the name the control answers with, the family Qt really
        // draws with, and the stretch. QFontInfo reports the face used, where the font itself
        // would report the one asked for.
        const auto drawn = [&](std::initializer_list<QWidget*> controls) {
            for (QWidget* control : controls) {
                QCOMPARE(dynamic_cast<Control*>(control)->getFontName(), chosen);
                QCOMPARE(QFontInfo(control->font()).family(), face);
                QCOMPARE(control->font().stretch(), stretch);
            }
        };
        FrmConfig* f = s.openWizard();
        // Item 1 is the chosen name in both lists. Item 0 is the stored face, so the pick is a
        // real change of font.
        pick(f->CbFonte, 1);
        pick(f->CbPfonte, 1);
        drawn({f->lbl1, f->txt});
        f->cmdsim->click();
        QCOMPARE(s.program.database.row("SELECT lbl1font, txtFont FROM Config"), (QStringList{chosen, chosen}));
        // The oracle takes up the stored look once it is active again, so its controls are checked
        // after this wait.
        s.closeCredits();
        drawn({s.oracle->lbl, s.oracle->TxtP});
    }

    // A control given no font takes its window's, or else the application's, by the name asked.
    void aControlWithNoFontOfItsOwnAnswersTheNameItTakes_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("face");
        QTest::newRow("the oracle's hotspot, in the oracle's Times New Roman") << Form1::Name << "lblopt"
                                                                               << "Times New Roman"
                                                                               << "Liberation Serif";
        QTest::newRow("the wizard's button preview, in the application's MS Sans Serif") << FrmConfig::Name << "cmd"
                                                                                         << "MS Sans Serif"
                                                                                         << "Liberation Sans";
    }

    void aControlWithNoFontOfItsOwnAnswersTheNameItTakes()
    {
        QFETCH(QString, form);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, face);
        const QStringList installed = QFontDatabase::families();
        if (installed.contains(name, Qt::CaseInsensitive))
            QSKIP("The face is installed here, and draws itself.");
        if (!installed.contains(face, Qt::CaseInsensitive))
            QSKIP("No stand-in is installed here.");
        Session s;
        // With the oracle already shown, this makes both forms available to the lookup below,
        // whichever of them the row names.
        s.openWizard();
        const auto* shown = s.forms().find(form)->findChild<QWidget*>(control);
        QCOMPARE(dynamic_cast<const Control*>(shown)->getFontName(), name);
        QCOMPARE(QFontInfo(shown->font()).family(), face);
    }

    // Each turn of the wheel over the closed list shows the next or the previous name; the preview
    // takes it at once, and "Sim" stores what both show.
    void theWheelOverAClosedFontListIsAChoice_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<int>>("turns");
        QTest::addColumn<QString>("shown");
        // A turn of 120 is one notch of the wheel, and a negative turn moves down the list. From
        // nothing chosen, the first notch down shows the first name.
        QTest::newRow("the phrase's list, one turn down from nothing chosen")
            << "CbFonte" << QList<int>{-120} << "Liberation Sans";
        QTest::newRow("the phrase's list, down twice and up once")
            << "CbFonte" << QList<int>{-120, -120, 120} << "Liberation Sans";
        // Four notches down a list of three names stop at the last one, without wrapping round to
        // the first.
        QTest::newRow("the box's list, down past the last name")
            << "CbPfonte" << QList<int>{-120, -120, -120, -120} << "Liberation Mono";
        // One notch down chooses the first name, and the two up must stay there instead of
        // returning to no choice.
        QTest::newRow("the box's list, up past the first name")
            << "CbPfonte" << QList<int>{-120, 120, 120} << "Liberation Sans";
    }

    void theWheelOverAClosedFontListIsAChoice()
    {
        QFETCH(QString, list);
        QFETCH(QList<int>, turns);
        Session s({"Liberation Sans", "Liberation Serif", "Liberation Mono"});
        FrmConfig* f = s.openWizard();
        // The list for the question box lies on the second page, which is hidden when the wizard
        // opens.
        showOnly(f, list == "CbFonte" ? "frm1" : "frm2");
        auto* box = named<ComboBox>(f, list);
        const Control* preview = list == "CbFonte" ? static_cast<const Control*>(f->lbl1) : f->txt;
        for (int turn : turns) {
            const QPointF inside(box->width() / 2.0, box->height() / 2.0);
            // The event is built by hand and sent to the list directly, with a point inside it
            // given both in its own and in screen coordinates.
            QWheelEvent wheel(inside, box->mapToGlobal(inside), {}, QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(box, &wheel);
            // Checked after every notch, so a preview that follows late or skips a name fails even
            // when the last one matches.
            QCOMPARE(preview->getFontName(), box->getText());
        }
        QTEST(box->getText(), "shown");
        f->cmdsim->click();
        const QStringList row = s.program.database.row(ConfigRow);
        // Index 0 is lbl1font and index 3 is txtFont in ConfigRow.
        QTEST(row[list == "CbFonte" ? 0 : 3], "shown");
    }

    void arrowButtonsSetTwoFramesEach_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("Next: page 1 to 2") << QString("Next") << QString(">>") << QString("frm1") << QString("frm2");
        QTest::newRow("Command3: page 2 back to 1")
            << QString("Command3") << QString("<<") << QString("frm2") << QString("frm1");
        QTest::newRow("Command2: page 2 to 3")
            << QString("Command2") << QString(">>") << QString("frm2") << QString("frmButton");
        // This button's caption points back, but its handler goes forward to page 4, the same page
        // as Command5. The test holds it to that.
        QTest::newRow("Command4, captioned <<, leads on to page 4")
            << QString("Command4") << QString("<<") << QString("frmButton") << QString("frafim");
        QTest::newRow("Command5: page 3 to 4")
            << QString("Command5") << QString(">>") << QString("frmButton") << QString("frafim");
        QTest::newRow("Command6: page 4 back to 3")
            << QString("Command6") << QString("<<") << QString("frafim") << QString("frmButton");
    }

    void arrowButtonsSetTwoFramesEach()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, from);
        QFETCH(QString, to);
        Session s;
        FrmConfig* f = s.openWizard();
        // Each button hides one frame and shows another without touching the remaining two.
        // Starting with a single visible page makes the single page expected afterwards exact.
        showOnly(f, from);
        QCOMPARE(named<CommandButton>(f, button)->getCaption(), caption);
        named<CommandButton>(f, button)->click();
        QCOMPARE(visiblePages(f), QStringList{to});
    }

    void tabWalksEachPageInItsOrder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("page 1") << "frm1" << QStringList{"CbFonte",      "cmdCor",    "cmdAltera", "ckbold",
                                                         "ckSublinhado", "ckItalico", "Next"};
        QTest::newRow("page 2") << "frm2" << QStringList{"ckIt", "cknegrito", "cmdPcor", "CbPfonte",
                                                         "txt",  "Command2",  "Command3"};
        QTest::newRow("page 3") << "frmButton" << QStringList{"Command1", "Command4", "Command5"};
        QTest::newRow("page 4") << "frafim" << QStringList{"cmdsim", "cmdNao", "Command6"};
    }

    void tabWalksEachPageInItsOrder()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, order);
        Session s;
        FrmConfig* f = s.openWizard();
        // Keyboard focus can move between controls only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(f));
        // Tab passes over hidden controls, so showing one page keeps the walk inside it.
        showOnly(f, page);
        named<QWidget>(f, order.first())->setFocus(Qt::TabFocusReason);
        QStringList walked{focusedControl(f)};
        // Presses Tab once for each control on the page. Seven controls give eight names, the last
        // being the first again, which also proves that the walk closes into a ring.
        for (qsizetype i = 1; i <= order.size(); ++i) {
            // The key goes to the widget that really has the focus, which may be a part inside a
            // control, such as a list's edit field.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << focusedControl(f);
        }
        QCOMPARE(walked, order + QStringList{order.first()});
    }

    // No button is the wizard's default or cancel button: a key that a focused button does not
    // take finishes nothing. (Enter on a focused button presses that button, like Space.)
    void noDefaultOrCancelButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Enter in the window") << int(Qt::Key_Return) << "FrmConfig";
        QTest::newRow("keypad Enter in the window") << int(Qt::Key_Enter) << "FrmConfig";
        QTest::newRow("Escape in the window") << int(Qt::Key_Escape) << "FrmConfig";
        QTest::newRow("Escape on Não") << int(Qt::Key_Escape) << "cmdNao";
    }

    void noDefaultOrCancelButton()
    {
        QFETCH(int, key);
        QFETCH(QString, focus);
        Session s;
        FrmConfig* f = s.openWizard();
        // The last page holds the saving and the discarding button, the two that a default or
        // cancel key would otherwise press.
        showOnly(f, "frafim");
        const QByteArray before = s.program.database.bytes();
        // A search among children does not find the window itself, so rows that focus the window
        // are matched by its name first.
        QWidget* focused = focus == f->objectName() ? static_cast<QWidget*>(f) : f->findChild<QWidget*>(focus);
        QVERIFY(focused);
        focused->setFocus();
        // The keypad's Enter is sent with the keypad modifier, as a real key press carries it.
        QTest::keyClick(focused, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QVERIFY(s.forms().isOpen(FrmConfig::Name));
        QVERIFY(!s.forms().isOpen(frmAbout::Name));
        QCOMPARE(s.program.database.bytes(), before);
    }

    // Text typed into a font list's field changes nothing, whether it names a font exactly, in
    // another case, as a prefix the field completes, or none, and however the field is left.
    void typedFontNamesChangeNothing_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leave");
        // Two lists, four typed texts and three ways of leaving the field make 24 rows, each with
        // a name of its own.
        for (const char* list : {"CbFonte", "CbPfonte"}) {
            for (const char* typed : {"Liberation Serif", "liberation serif", "Liberation Se", "Courier Nova"}) {
                for (const char* leave : {"Enter", "Tab", ">>"}) {
                    QTest::addRow("%s, \"%s\", left by %s", list, typed, leave) << list << typed << leave;
                }
            }
        }
    }

    void typedFontNamesChangeNothing()
    {
        QFETCH(QString, list);
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        Session s({"Liberation Sans", "Liberation Serif", "Liberation Mono"});
        FrmConfig* f = s.openWizard();
        QVERIFY(QTest::qWaitForWindowActive(f));
        const bool first = list == "CbFonte";
        ComboBox* fontList = first ? f->CbFonte : f->CbPfonte;
        Control* preview = first ? static_cast<Control*>(f->lbl1) : static_cast<Control*>(f->txt);
        // The second list is on page 2, reached here by a real click on the arrow, as a user
        // would.
        if (!first)
            QTest::mouseClick(f->Next, Qt::LeftButton);
        // Noted before typing, because this name must still be both in the preview and in the
        // database at the end.
        const QString font = preview->getFontName();
        fontList->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(fontList, typed);
        if (leave == "Enter")
            QTest::keyClick(fontList, Qt::Key_Return);
        else if (leave == "Tab")
            QTest::keyClick(fontList, Qt::Key_Tab);
        else
            QTest::mouseClick(first ? f->Next : f->Command2, Qt::LeftButton);
        // Enter keeps the focus in the field, while Tab and a click on the arrow button take it
        // away. This makes sure that the way of leaving really happened.
        QCOMPARE(fontList->hasFocus(), leave == "Enter");
        QCOMPARE(preview->getFontName(), font);
        showOnly(f, "frafim");
        // Saving carries the check through to the stored row, so typed text must not slip in at
        // that point either.
        QTest::mouseClick(f->cmdsim, Qt::LeftButton);
        QVERIFY(s.forms().isOpen(frmAbout::Name));
        const QString column = first ? "lbl1font" : "txtFont";
        QCOMPARE(s.program.database.row("SELECT " + column + " FROM Config"), QStringList{font});
    }

    void finishingSavesOrDropsTheEdits_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("oracleShows");
        // The stored phrase keeps its outer spaces, as EditedRow shows, but the oracle displays it
        // without them. The flags also change form, from -1 in the row to 1 in the look.
        QTest::newRow("Sim stores the edits, and the oracle shows them trimmed")
            << true << true << EditedRow
            << QStringList{
                   "Pergunte ao oráculo", "Fonte B", "255", "1", "1", "0", "Fonte C", "65280", "0", "1", "&Responda"};
        QTest::newRow("Sim without edits writes back what the oracle showed")
            << false << true << DeliveredRow << DeliveredLook;
        QTest::newRow("Não drops the edits") << true << false << DeliveredRow << DeliveredLook;
    }

    void finishingSavesOrDropsTheEdits()
    {
        QFETCH(bool, edit);
        QFETCH(bool, save);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, oracleShows);
        Session s;
        FrmConfig* f = s.openWizard();
        if (edit)
            editEverything(s);
        // Taken after the edits and just before the finishing click, so the comparison covers what
        // that click writes to the file.
        const QByteArray before = s.program.database.bytes();
        showOnly(f, "frafim");
        (save ? f->cmdsim : f->cmdNao)->click();
        QVERIFY(!s.forms().isOpen(FrmConfig::Name));
        QVERIFY(s.forms().isOpen(frmAbout::Name));
        QCOMPARE(s.program.database.row(ConfigRow), stored);
        if (!save)
            QCOMPARE(s.program.database.bytes(), before);
        // The oracle shows the new look only after the credits window has closed and it is active
        // again.
        s.closeCredits();
        QCOMPARE(lookOf(s.oracle->lbl, s.oracle->TxtP, s.oracle->cmdPerg), oracleShows);
    }

    void simWritesAnUntouchedTextBackAsStored_data()
    {
        QTest::addColumn<QString>("untouched");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("editPhrase");
        // The stored column holds an SQL expression, not a value. The cast puts raw bytes into a
        // text column, bytes which a trip through the wizard's controls might not give back.
        QTest::newRow("a phrase with a NUL inside, beside a new caption") << "lbl1caption"
                                                                          << "CAST(X'4F6C6100787978' AS TEXT)" << false;
        QTest::newRow("a phrase in Latin-1, beside a new caption") << "lbl1caption"
                                                                   << "CAST(X'4F6CE1' AS TEXT)" << false;
        QTest::newRow("a caption with spaces around it, beside a new phrase") << "cmdCaption"
                                                                              << "'  &Vai  '" << true;
        QTest::newRow("a font name with spaces around it, beside a new phrase") << "txtFont"
                                                                                << "'  Fonte A  '" << true;
    }

    void simWritesAnUntouchedTextBackAsStored()
    {
        QFETCH(QString, untouched);
        QFETCH(QString, stored);
        QFETCH(bool, editPhrase);
        Session s({"Fonte A"}, "UPDATE Config SET " + untouched + " = " + stored + ";");
        // Compares the column's bytes as hexadecimal digits. Read as text, an embedded NUL, an odd
        // encoding or outer spaces could be lost on the way to the comparison.
        const QString bytes = "SELECT hex(" + untouched + ") FROM Config";
        const QStringList before = s.program.database.row(bytes);
        FrmConfig* f = s.openWizard();
        // One text is really edited, so the save does write the row, and the untouched column must
        // come through that write unchanged.
        s.program.dialogs.inputReplies = {"Nova"};
        (editPhrase ? f->cmdAltera : f->Command1)->click();
        showOnly(f, "frafim");
        f->cmdsim->click();
        QVERIFY(s.forms().isOpen(frmAbout::Name));
        QCOMPARE(s.program.database.row(bytes), before);
        const QString edited = editPhrase ? "lbl1caption" : "cmdCaption";
        QCOMPARE(s.program.database.row("SELECT " + edited + " FROM Config"), QStringList{"Nova"});
    }

    void theCloseBoxSavesNothingAndOpensNothing()
    {
        Session s;
        FrmConfig* f = s.openWizard();
        editEverything(s);
        const QByteArray before = s.program.database.bytes();
        // Closing the window directly counts as neither yes nor no: the edits are dropped and the
        // credits, which both buttons open, stay closed.
        f->close();
        QVERIFY(!s.forms().isOpen(FrmConfig::Name));
        QVERIFY(!s.forms().isOpen(frmAbout::Name));
        QCOMPARE(s.program.database.bytes(), before);
    }

    void aFailedSaveSaysWhyAndKeepsEveryEdit_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("why");
        QTest::newRow("Config has no row") << false << "Config";
        QTest::newRow("another program is writing to the database") << true << "em uso por outro programa";
    }

    void aFailedSaveSaysWhyAndKeepsEveryEdit()
    {
        QFETCH(bool, locked);
        QFETCH(QString, why);
        Session s;
        FrmConfig* f = s.openWizard();
        editEverything(s);
        showOnly(f, "frafim");
        sqlite3* other = nullptr;
        if (locked) {
            // A second connection plays the other program. BEGIN IMMEDIATE takes the write lock at
            // once without changing any data, so the file's bytes can still be compared.
            sqlite3_open(s.program.database.file().toUtf8().constData(), &other);
            QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            // With its one row gone, the save finds nothing to update. The bytes are noted after
            // this step, so the deletion itself does not count as a change.
            s.program.database.exec("DELETE FROM Config");
        }
        const QByteArray before = s.program.database.bytes();
        const QStringList edits = previewState(f);
        const qsizetype said = s.program.dialogs.messages.size();
        f->cmdsim->click();
        // Ends the other connection's transaction and releases the lock before the checks, which
        // may return early. Closing a null connection, as in the row without a lock, does nothing.
        sqlite3_close(other);
        QCOMPARE(s.program.dialogs.messages.size(), said + 1);
        const auto& message = s.program.dialogs.messages.last();
        // The prompt begins with a fixed sentence and also gives the reason. Just a part of the
        // reason is compared, so its wording may vary around it.
        QVERIFY2(message.prompt.startsWith("As modificações não foram salvas."), qPrintable(message.prompt));
        QVERIFY2(message.prompt.contains(why), qPrintable(message.prompt));
        QCOMPARE(message.style, 16);
        QCOMPARE(s.program.database.bytes(), before);
        QVERIFY(s.forms().isOpen(FrmConfig::Name));
        QVERIFY(!s.forms().isOpen(frmAbout::Name));
        // The user stays on the last page with every edit still in the previews, and can try to
        // save again.
        QCOMPARE(visiblePages(f), QStringList{"frafim"});
        QCOMPARE(previewState(f), edits);
    }

    // On a file system where case counts, the other spelling of the name is another file; the
    // oracle and the wizard must still agree on one of them.
    void bothSpellingsInOneFolderReachOneFile()
    {
        if (kivo::test::fileSystemIgnoresCase())
            QSKIP("This file system takes both spellings for one file (Windows'): there is no other file.");
        QString other;
        QByteArray otherBytes;
        // Runs inside Session's constructor and fills the two variables by reference, so they are
        // declared before the Session.
        Session s({"Fonte A", "Fonte B", "Fonte C"}, {}, [&](Program& program) {
            other = QDir(program.database.dir()).filePath("kivo.mdb");
            QVERIFY(QFile::copy(program.database.file(), other));
            // A different phrase in the second file reveals which one was read. Its bytes are
            // noted after this change, to compare once the save is done.
            TempDatabase::execOn(other, "UPDATE Config SET lbl1caption = 'O outro arquivo';");
            otherBytes = TempDatabase::bytesOf(other);
        });
        // The delivered phrase shows that the oracle opened the program's own file. The row and
        // byte checks further down hold the wizard's save to the same file.
        QCOMPARE(s.oracle->lbl->getCaption(), QString("Faça aqui a sua Pergunta..."));
        FrmConfig* f = s.openWizard();
        editEverything(s);
        showOnly(f, "frafim");
        f->cmdsim->click();
        QCOMPARE(s.program.database.row(ConfigRow), EditedRow);
        QCOMPARE(TempDatabase::bytesOf(other), otherBytes);
        s.closeCredits();
        QCOMPARE(s.oracle->lbl->getCaption(), QString("Pergunte ao oráculo"));
        QCOMPARE(s.oracle->cmdPerg->getCaption(), QString("&Responda"));
    }
};

// Supplies main and the application object that the widgets need. The include after it brings in
// the generated code for TestWizard, which is needed here because the class is declared in a
// source file and not in a header.
QTEST_MAIN(TestWizard)
#include "test_wizard.moc"
