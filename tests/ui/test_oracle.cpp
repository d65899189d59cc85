/*
 * Opens the program's windows over a temporary phrase database and checks what they hold before
 * the user does anything, where the controls stand, how often the reveal ticks, and how a faulty
 * database stops the start. Each test makes a Program of its own, some with SQL that first changes
 * the database, so no state passes from one to the next. The oracle's form is reached by casting
 * what the form manager returns, and its controls and fields are then read directly.
 */
#include "shell/Twips.h"
#include "support/TestSupport.h"
#include "windows/oracle/Form1.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kivo;
using kivo::test::Program;

class TestOracle : public QObject {
    Q_OBJECT
private slots:
    void opensAtRestWithTheFirstQuestion()
    {
        // The stored questions are replaced by two known ones, so that the current question can be
        // compared with the first of them.
        Program program("DELETE FROM Pergs; INSERT INTO Pergs VALUES ('Primeira?'), ('Segunda?');");
        auto* f = static_cast<Form1*>(program.forms().Show(Form1::Name));
        // What the form does on activation belongs to the state under test, so the checks wait
        // until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(f));
        QCOMPARE(f->focusWidget(), f->TxtP);
        QCOMPARE(f->TxtP->getText(), QString());
        QCOMPARE(f->lblResp->getCaption(), QString());
        for (auto* box : f->PCT)
            QVERIFY(box->isHidden());
        QVERIFY(f->img[0]->isHidden());
        QVERIFY(!f->tmr->getEnabled());
        QCOMPARE(f->posPerg, 1);
        QCOMPARE(f->indChama, 0);
        QVERIFY(!f->modoSecreto);
        QCOMPARE(f->pergAtual, QString("Primeira?"));
    }

    // The places the trick rests on: the window's size, the flame row that ends at 5940 and leaves
    // the answer's right end bare, and the hotspot over the eye socket, pixel 168, 120 of the picture.
    void layoutStandsAtItsTwips()
    {
        Program program;
        auto* f = static_cast<Form1*>(program.forms().Show(Form1::Name));
        QCOMPARE(f->getWidth(), 6450.0);
        QCOMPARE(f->getHeight(), 6465.0);
        // Box 23 starts at 120 + 240 × 23 = 5640 and ends at 5940, so it is 300 wide, 60 more than
        // the step between boxes: neighbours overlap and leave no gap in the row.
        QCOMPARE(f->PCT[23]->getLeft(), 120.0 + 240 * 23);
        QCOMPARE(f->PCT[23]->getLeft() + f->PCT[23]->getWidth(), 5940.0);
        QCOMPARE(f->lblopt->getLeft(), 2520.0);
        QCOMPARE(f->lblopt->getWidth(), 135.0);
        // The same place in pixels, at 15 twips each: 2520 / 15 = 168 from the left and 135 / 15 =
        // 9 wide.
        QCOMPARE(f->lblopt->geometry(), QRect(168, 120, 9, 9));
        QCOMPARE(f->cmdPerg->getCaption(), QString("&Pergunta..."));
        QCOMPARE(f->lbl->getCaption(), QString("Faça aqui a sua Pergunta..."));
        QCOMPARE(f->getCaption(), QString("É só perguntar que eu adivinho"));
        // Flames draw above the answer label.
        QVERIFY(f->children().indexOf(f->PCT[0]) > f->children().indexOf(f->lblResp));
    }

    void theRevealTicksEvery100Milliseconds()
    {
        Program program;
        auto* f = static_cast<Form1*>(program.forms().Show(Form1::Name));
        QCOMPARE(f->tmr->getInterval(), 100);
        QElapsedTimer clock;
        QList<qint64> ticks;
        // The capture copies the form's own handler before the assignment replaces it. The wrapper
        // notes the time and then calls the copy, so the reveal goes on as usual while it is
        // measured.
        f->tmr->onTimer = [&, tick = f->tmr->onTimer] {
            ticks << clock.elapsed();
            tick();
        };
        f->respSecreta = QStringLiteral("Maria");
        // Started before the click, so the times measured can be a little longer than the timer's
        // own but not shorter, which is what the lower limits below need.
        clock.start();
        f->cmdPerg->click();
        // Three ticks are due after 300 ms; the 5 seconds leave room for a slow machine. The
        // checks that follow allow one millisecond for rounding, so tick 3 may be read at 299.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 5000);
        // A timer is never early, so tick n comes no sooner than n intervals after the click;
        // a shorter interval shows here, a longer one in the interval read back above.
        for (int n = 1; n <= 3; ++n)
            QVERIFY2(ticks[n - 1] >= n * 100 - 1,
                     qPrintable(QStringLiteral("tick %1 at %2 ms").arg(n).arg(ticks[n - 1])));
    }

    void eachWindowCarriesItsIconInBothSizes_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("the oracle") << "Form1";
        QTest::newRow("the wizard") << "FrmConfig";
        QTest::newRow("the credits") << "frmAbout";
    }

    void eachWindowCarriesItsIconInBothSizes()
    {
        QFETCH(QString, form);
        Program program;
        // The oracle is loaded before the window asked for, as the keyboard tests do too. Load()
        // is enough here, since an icon can be read without showing the window.
        program.forms().Load(Form1::Name);
        const QList<QSize> sizes = program.forms().Load(form)->windowIcon().availableSizes();
        QVERIFY2(sizes.contains(QSize(32, 32)) && sizes.contains(QSize(16, 16)), qPrintable(form));
    }

    void everyControlGoesByAName_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("the oracle") << "Form1";
        QTest::newRow("the loading window") << "Frmcarrega";
        QTest::newRow("the wizard") << "FrmConfig";
        QTest::newRow("the credits") << "frmAbout";
    }

    // Tests and tools find a control by its name, so each has one that finds it and no other.
    void everyControlGoesByAName()
    {
        QFETCH(QString, form);
        Program program;
        program.forms().Load(Form1::Name);
        const Form* window = program.forms().Load(form);
        QStringList misnamed;
        int controls = 0;
        // Searches at all depths, so controls inside frames and wizard pages are included.
        for (QObject* child : window->findChildren<QObject*>()) {
            // Keeps only the program's own kinds of control. Qt's internal children, such as the
            // parts of a combo box, may be unnamed and are passed over.
            if (!dynamic_cast<const Control*>(child) && !dynamic_cast<const Timer*>(child) &&
                !dynamic_cast<const Line*>(child))
                continue;
            ++controls;
            const QString name = child->objectName();
            // The search by name has to give exactly this one object. Two controls that share a
            // name each find both, so both are listed as misnamed.
            if (name.isEmpty() || window->findChildren<QObject*>(name) != QList<QObject*>{child})
                misnamed << (name.isEmpty() ? QStringLiteral("(unnamed %1)").arg(child->metaObject()->className())
                                            : name);
        }
        // Without this, a filter that matched nothing would leave the list of misnamed controls
        // empty and let the test pass.
        QVERIFY2(controls > 0, "no controls found");
        QVERIFY2(misnamed.isEmpty(), qPrintable(misnamed.join(' ')));
    }

    void startupFailsBeforeAnyWindowShows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no Pergs") << "DROP TABLE Pergs;"
                                  << "A tabela Pergs não existe";
        QTest::newRow("no Resps") << "DROP TABLE Resps;"
                                  << "A tabela Resps não existe";
        QTest::newRow("no Config") << "DROP TABLE Config;"
                                   << "A tabela Config não existe";
        QTest::newRow("empty Pergs") << "DELETE FROM Pergs;"
                                     << "A tabela Pergs";
        QTest::newRow("empty Resps") << "DELETE FROM Resps;"
                                     << "A tabela Resps";
        QTest::newRow("empty Config") << "DELETE FROM Config;"
                                      << "A tabela Config";
    }

    void startupFailsBeforeAnyWindowShows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        Program program(sql);
        // Taken after the SQL has made the database faulty, so the comparison at the end shows
        // that the failed start wrote nothing into it.
        const QByteArray before = program.database.bytes();
        QVERIFY(!program.forms().Show(Form1::Name));
        // The start is expected to ask for the program's end with code 1, besides returning no
        // form.
        QCOMPARE(program.takeProgramEnd(), std::optional<int>(1));
        QCOMPARE(program.dialogs.messages.size(), 1);
        const auto& shown = program.dialogs.messages[0];
        QVERIFY2(shown.prompt.contains(expected), qPrintable(shown.prompt));
        QCOMPARE(shown.style, int(Dialogs::Critical));
        QVERIFY(!program.forms().isOpen(Form1::Name));
        // topLevelWidgets() lists hidden windows as well, so this also finds a form that was built
        // and left behind unseen.
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
        QCOMPARE(program.database.bytes(), before);
    }
};

QTEST_MAIN(TestOracle)
#include "test_oracle.moc"
