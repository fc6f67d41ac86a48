#include "appearance.h"
#include "mainwindow.h"
#include "startup.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    // Every pixel size in the window is meant as a device pixel, on every screen.
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/AppIcon-512.png")));
    // Without the font, the platform default stays and the sheets name fallbacks.
    installInterfaceFont();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    applyApplicationStyle(app);

    MainWindow window;
    centreOnPrimaryScreen(window);
    window.show();
    return QApplication::exec();
}
