#include "startup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QWidget>

bool installInterfaceFont()
{
    const int fontId = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/DejaVuSans.ttf"));
    if (fontId == -1)
        return false;
    // A registered id always has at least one family.
    QFont font(QFontDatabase::applicationFontFamilies(fontId).constFirst());
    font.setPixelSize(12);
    QApplication::setFont(font);
    return true;
}

void centreOnPrimaryScreen(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           screen->availableGeometry()));
}
