#include "startup.h"

#include "appearance.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

void prepareApplication(QApplication &app)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/AppIcon-512.png")));
    // Without the font, the platform default stays and the sheets name fallbacks.
    installInterfaceFont();
    // The light palette is the standard palette of the style in force, so the style goes first.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    applyApplicationStyle(app);
}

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
