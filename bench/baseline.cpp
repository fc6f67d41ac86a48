// The bare window Pellidor's start-up is measured against: an application object, the Fusion
// style and a 445 x 640 main window holding one label, shown until it is closed.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setCentralWidget(new QLabel(QStringLiteral("0"), &window));
    window.setFixedSize(445, 640);
    window.show();
    return QApplication::exec();
}
