/*
 * Checks the exact bytes kivo::latinTitle returns for a table of Unicode titles, from plain ASCII
 * to characters Latin-1 lacks. Qt Test pairs the two slots by the _data suffix: it fills the table
 * first, then runs the comparison once per row.
 */
#include "shell/LatinTitle.h"

#include <QTest>

// The bytes of a window's WM_NAME, which X types STRING: Latin-1, whatever the locale.
class TestTitles : public QObject {
    Q_OBJECT
private slots:
    void latinTitleKeepsLatin1AndFallsBackOutsideIt_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("latin");
        QTest::newRow("plain ASCII as it is") << QStringLiteral("Frases do Kivo") << QByteArray("Frases do Kivo");
        // The o after \xe3 ends the hex escape; a following letter from a to f would be read as
        // part of it.
        QTest::newRow("accents of Latin-1 in one byte each") << QStringLiteral("Cor não alterada, Configuração")
                                                             << QByteArray("Cor n\xe3o alterada, Configura\xe7\xe3o");
        QTest::newRow("an em dash as a hyphen")
            << QStringLiteral("Kivo.mdb — Frases do Kivo") << QByteArray("Kivo.mdb - Frases do Kivo");
        QTest::newRow("an en dash and a figure dash as hyphens") << QStringLiteral("1–2‒3") << QByteArray("1-2-3");
        QTest::newRow("curly quotes as straight ones")
            << QStringLiteral("“Maria’s” ‘x’") << QByteArray("\"Maria's\" 'x'");
        QTest::newRow("an ellipsis as three full stops") << QStringLiteral("Salvando…") << QByteArray("Salvando...");
        QTest::newRow("a letter Latin-1 lacks without its accent") << QStringLiteral("Erdős") << QByteArray("Erdos");
        QTest::newRow("a ligature in its letters") << QStringLiteral("ﬁm") << QByteArray("fim");
        QTest::newRow("no plain form: a question mark") << QStringLiteral("10 €") << QByteArray("10 ?");
        QTest::newRow("a character beyond the 16-bit plane: one question mark")
            << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void latinTitleKeepsLatin1AndFallsBackOutsideIt()
    {
        // Name and type must match the addColumn calls, or the fetch aborts the test.
        QFETCH(QString, title);
        QFETCH(QByteArray, latin);
        QCOMPARE(kivo::latinTitle(title), latin);
    }
};

// No application object is created, so this runs without a display.
QTEST_APPLESS_MAIN(TestTitles)
#include "test_titles.moc"
