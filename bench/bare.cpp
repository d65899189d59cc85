// The start-up baseline: a bare Qt program that shows one window with the oracle window's widgets,
// a picture, a label, a line edit and a button, the picture being the one the oracle shows. The
// window has the oracle's size and the widgets its places, so that all four are on screen and paint.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window;
    window.setObjectName(QStringLiteral("bare"));
    window.setPixmap(QPixmap(QStringLiteral(":/images/background.png")));
    window.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    window.resize(430, 431);
    QLabel prompt(QStringLiteral("Faça aqui a sua Pergunta..."), &window);
    prompt.move(8, 344);
    QLineEdit question(&window);
    question.setGeometry(8, 360, 409, 25);
    QPushButton ask(QStringLiteral("&Pergunta..."), &window);
    ask.setGeometry(336, 384, 81, 25);
    window.show();
    return app.exec();
}
