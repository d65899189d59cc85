// The start-up baseline: a bare Qt program that shows one window with one picture, the same
// picture the oracle window shows.
#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window;
    window.setObjectName(QStringLiteral("bare"));
    window.setPixmap(QPixmap(QStringLiteral(":/images/background.png")));
    window.show();
    return app.exec();
}
