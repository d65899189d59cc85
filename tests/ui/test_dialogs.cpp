/*
 * Opens the program's real dialogs and checks what the user sees and what the caller gets back:
 * Portuguese texts, room for the title, fixed size, owner, details and answers. The calls under
 * test block until their dialog closes, so the tests go through a helper that polls for the modal
 * dialog from a timer and hands it to a callback. The callback copies out what the test needs and
 * closes the dialog; most comparisons follow once the call has returned. Translations must be
 * installed before the first test runs.
 */
#include "shell/Application.h"
#include "shell/Dialogs.h"
#include "translations/QtTranslations.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kivo;

namespace {

// Every text a dialog shows: its title, its buttons and its labels.
QStringList textsOf(const QWidget* dialog)
{
    QStringList texts{dialog->windowTitle()};
    // The search covers the whole widget tree, so buttons nested in a button box are found too.
    for (const auto* button : dialog->findChildren<QAbstractButton*>())
        texts << button->text();
    for (const auto* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    // Labels without text, such as one that holds an icon, would only clutter the list that a
    // failure prints.
    texts.removeAll(QString());
    return texts;
}

// Runs `open`, which waits for its dialog; once the dialog is up, `use` works it as a user would.
void whileOpen(const std::function<void()>& open, const std::function<void(QDialog*)>& use)
{
    // The call in open() does not return while its dialog is up, so the timer has to be running
    // beforehand; it fires inside the dialog's own event loop. The callback must close the dialog,
    // or open() never comes back.
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the callback, which may itself run the event loop while waiting for
            // the window; another tick would then enter it a second time.
            poll.stop();
            seen = true;
            use(dialog);
        }
    });
    poll.start(10);
    open();
    // A failure here returns from this helper alone. The caller carries on with its starting
    // values, which is why several tests start from values that cannot pass for an answer.
    QVERIFY2(seen, "no dialog came up");
}

// The wizard's three dialogs, by kind: "color", "input" or "message".
void openByKind(Dialogs& dialogs, const QString& kind)
{
    // A kind that is neither "color" nor "input" falls through to the message box.
    if (kind == "color")
        dialogs.ShowColor();
    else if (kind == "input")
        dialogs.InputBox("Digite nova frase", "Alterar frase");
    else
        dialogs.MsgBox("Cor não alterada", Dialogs::OkOnly, Dialogs::AppTitle);
}

} // namespace

// Qt Test runs a slot that has a _data partner once per row. The tests build their own
// QtFormDialogs, so no owner or answer carries over from one to the next.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Runs before the tests, and a failure here keeps them from running, so the Portuguese
    // captions are looked for only with the translations in place.
    void initTestCase() { QVERIFY(installQtTranslations()); }

    void standardDialogsSpeakPortuguese_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("english");
        // Button texts are compared with their mnemonic mark, hence the ampersand in "Cores
        // &básicas".
        QTest::newRow("the colour chooser") << "color" << QStringList{"Selecionar cor", "Cores &básicas", "Cancelar"}
                                            << QStringList{"Select Color", "&Basic colors", "Cancel"};
        QTest::newRow("an input box") << "input" << QStringList{"Alterar frase", "Digite nova frase", "OK", "Cancelar"}
                                      << QStringList{"Cancel"};
        QTest::newRow("a message box") << "message" << QStringList{"Kivo", "Cor não alterada", "OK"}
                                       << QStringList{"Cancel"};
    }

    void standardDialogsSpeakPortuguese()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, english);
        QtFormDialogs dialogs;
        QStringList texts;
        whileOpen([&] { openByKind(dialogs, dialog); },
                  [&](QDialog* open) {
                      // Read before closing, since the dialog need not outlive the call that
                      // opened it.
                      texts = textsOf(open);
                      open->reject();
                  });
        for (const QString& text : shown)
            QVERIFY2(texts.contains(text), qPrintable(text + " is missing from: " + texts.join(" | ")));
        // The list is searched for whole entries, so "Cancelar" does not count as a leftover
        // "Cancel".
        for (const QString& text : english)
            QVERIFY2(!texts.contains(text), qPrintable(text + " is shown"));
    }

    // A window manager draws an icon and about three buttons beside the title, each a square of the
    // title bar's height, and cuts the title to "..." where the bar has no room left for it.
    void aDialogIsWideEnoughForItsTitle_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::newRow("a short message under the program's title") << false << "Cor não alterada"
                                                                   << "Kivo";
        QTest::newRow("a one-word message under a long title") << false << "Sim"
                                                               << "Velmora Corporation";
        QTest::newRow("the input box for the phrase") << true << "Digite nova frase"
                                                      << "Alterar frase";
        QTest::newRow("an input box under a long title") << true << "Rótulo"
                                                         << "Velmora Corporation, Configuração do Kivo";
    }

    void aDialogIsWideEnoughForItsTitle()
    {
        QFETCH(bool, input);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QtFormDialogs dialogs;
        int width = 0;
        int needed = 0;
        // Starts false so that a dialog that never appeared cannot pass the width check as 0 >= 0.
        bool exposed = false;
        whileOpen(
            [&] {
                if (input)
                    dialogs.InputBox(prompt, title);
                else
                    dialogs.MsgBox(prompt, Dialogs::OkOnly, title, QString());
            },
            [&](QDialog* open) {
                // The width is read only after the window is on screen, when its layout has
                // settled. The result is stored instead of verified here, so accept() is reached
                // either way and the blocking call returns.
                exposed = QTest::qWaitForWindowExposed(open);
                QFont font = QApplication::font("QMdiSubWindowTitleBar");
                font.setBold(true);
                const int bar = open->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, open);
                // The icon and three buttons take four bar heights, and two more are spare. With a
                // 20 px bar and a title 200 px long in bold, the dialog must be at least 200 + 6 *
                // 20 = 320 px wide.
                needed = QFontMetrics(font).horizontalAdvance(title) + 6 * bar;
                width = open->width();
                open->accept();
            });
        QVERIFY(exposed);
        QVERIFY2(width >= needed,
                 qPrintable(QStringLiteral("%1 px wide, %2 needed for \"%3\"").arg(width).arg(needed).arg(title)));
    }

    // The input box keeps its size and has a close button alone, as a message box.
    void theInputBoxIsFixedWithoutMinimiseOrMaximise()
    {
        QtFormDialogs dialogs;
        QSize minimum, maximum;
        Qt::WindowFlags flags;
        whileOpen([&] { dialogs.InputBox("Digite nova frase", "Alterar frase"); },
                  [&](QDialog* open) {
                      QVERIFY(QTest::qWaitForWindowExposed(open));
                      minimum = open->minimumSize();
                      maximum = open->maximumSize();
                      flags = open->windowFlags();
                      open->reject();
                  });
        // Two QSize values that were never set are both -1 by -1 and would compare equal, so a
        // real minimum is required before equality can mean a fixed size.
        QVERIFY(!minimum.isEmpty());
        QCOMPARE(maximum, minimum);
        // With this flag Qt takes the title bar hints as given instead of adding its defaults, so
        // the button hints checked next are the ones in force.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

    // Each dialog is owned by the window it is told of, even when no window is active, as just after
    // the colour chooser has closed.
    void aDialogIsOwnedByTheWindowThatOpensIt_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("a message box") << "message";
        QTest::newRow("an input box") << "input";
        QTest::newRow("the colour chooser") << "color";
    }

    void aDialogIsOwnedByTheWindowThatOpensIt()
    {
        QFETCH(QString, dialog);
        // Declared before the dialogs object, so it outlives the callback that refers to it. It is
        // never shown and so cannot become the active window.
        QWidget opener;
        QtFormDialogs dialogs;
        dialogs.ownedBy([&opener] { return &opener; });
        // With no active window to fall back on, the parent found below can come only from the
        // ownedBy callback.
        QVERIFY(!QApplication::activeWindow());
        QWidget* owner = nullptr;
        whileOpen([&] { openByKind(dialogs, dialog); },
                  [&](QDialog* open) {
                      owner = open->parentWidget();
                      open->reject();
                  });
        QCOMPARE(owner, &opener);
    }

    // The engine's own words on a fault stay out of the message, behind the box's details button.
    void engineDetailsShowApart()
    {
        QtFormDialogs dialogs;
        QString text;
        QString details;
        QStringList buttons;
        whileOpen(
            [&] {
                dialogs.MsgBox("O banco de dados está danificado.\nO Kivo continua com as frases que consegue ler.",
                               Dialogs::Critical, Dialogs::AppTitle, "*** in database main ***");
            },
            [&](QDialog* open) {
                // The cast also checks the kind of dialog: the detailed text exists only on a
                // QMessageBox.
                auto* box = qobject_cast<QMessageBox*>(open);
                QVERIFY(box);
                text = box->text();
                details = box->detailedText();
                for (const auto* button : box->findChildren<QAbstractButton*>())
                    buttons << button->text();
                open->reject();
            });
        QCOMPARE(text, QString("O banco de dados está danificado.\nO Kivo continua com as frases que consegue ler."));
        QCOMPARE(details, QString("*** in database main ***"));
        // QMessageBox adds this button itself once a detailed text is set; the Portuguese caption
        // depends on the installed translations.
        QVERIFY2(buttons.contains("Mostrar detalhes..."), qPrintable(buttons.join(" | ")));
    }

    void theColourChooserAnswersTheChosenColourOrNothing_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<std::optional<std::int32_t>>("answer");
        // QColor(255, 0, 0) must come back as 0x000000FF, that is 255, whereas Qt's own rgb()
        // keeps red in bits 16 to 23.
        QTest::newRow("OK on a red: red in the low byte") << true << std::optional<std::int32_t>(0x000000FF);
        QTest::newRow("Cancel: nothing") << false << std::optional<std::int32_t>();
    }

    void theColourChooserAnswersTheChosenColourOrNothing()
    {
        QFETCH(bool, accept);
        QFETCH(std::optional<std::int32_t>, answer);
        QtFormDialogs dialogs;
        // Matches neither row's answer, so the Cancel row passes only if the call really returns
        // an empty optional.
        std::optional<std::int32_t> chosen = 0x123456;
        whileOpen([&] { chosen = dialogs.ShowColor(); },
                  [&](QDialog* open) {
                      auto* chooser = qobject_cast<QColorDialog*>(open);
                      QVERIFY(chooser);
                      // The colour is changed in both rows, so Cancel is shown to discard a choice
                      // already made.
                      chooser->setCurrentColor(QColor(255, 0, 0));
                      accept ? chooser->accept() : chooser->reject();
                  });
        QCOMPARE(chosen, answer);
    }

    void theInputBoxAnswersTheTypedTextOrEmpty_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("answer");
        // The spaces at both ends are part of the expected answer: a reply that was trimmed would
        // fail.
        QTest::newRow("OK: the text as typed") << true << QString(" Olá, oráculo ");
        QTest::newRow("Cancel: empty") << false << QString();
    }

    void theInputBoxAnswersTheTypedTextOrEmpty()
    {
        QFETCH(bool, accept);
        QFETCH(QString, answer);
        QtFormDialogs dialogs;
        // Differs from both expected answers, so an empty reply after Cancel must come from the
        // call itself.
        QString reply = "untouched";
        whileOpen([&] { reply = dialogs.InputBox("Digite o novo rótulo", "Velmora"); },
                  [&](QDialog* open) {
                      auto* field = open->findChild<QLineEdit*>();
                      QVERIFY(field);
                      // The box has to open empty; otherwise the text inserted next would join or
                      // replace what was there.
                      QCOMPARE(field->text(), QString());
                      // Typed in both rows, so Cancel must answer empty even with text in the
                      // field.
                      field->insert(" Olá, oráculo ");
                      accept ? open->accept() : open->reject();
                  });
        QCOMPARE(reply, answer);
    }
};

// Creates the QApplication that widgets need and runs the private slots. The moc output is
// included afterwards because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
