#include "mainwindow.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Every pixel size in the window is meant as a device pixel, on every screen.
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication app(argc, argv);
    prepareApplication(app);

    MainWindow window;
    centreOnPrimaryScreen(window);
    window.show();
    return QApplication::exec();
}
