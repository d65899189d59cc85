#include "shell/Application.h"

#include <QTest>

namespace {

// Where the user has set none: X11, then Wayland; on Windows Qt's own, which Qt takes by itself.
#ifdef Q_OS_WIN
const QByteArray Unset;
#else
const QByteArray Unset("xcb;wayland");
#endif

} // namespace

// The platform the program asks Qt for, by what the user has set.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void theUsersChoiceStandsAndX11ComesFirstOtherwise_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("runsOn");
        QTest::newRow("nothing set: X11, then Wayland") << false << QByteArray() << Unset;
        QTest::newRow("set but empty: as if unset") << true << QByteArray() << Unset;
        QTest::newRow("wayland chosen") << true << QByteArray("wayland") << QByteArray("wayland");
        QTest::newRow("offscreen chosen") << true << QByteArray("offscreen") << QByteArray("offscreen");
    }
    void theUsersChoiceStandsAndX11ComesFirstOtherwise()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, runsOn);
        if (set)
            qputenv("QT_QPA_PLATFORM", chosen);
        else
            qunsetenv("QT_QPA_PLATFORM");
        kivo::choosePlatform();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), runsOn);
    }
};

QTEST_APPLESS_MAIN(TestPlatform)
#include "test_platform.moc"
