#include "appearance.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>
#include <QSettings>
#include <QStyle>

namespace {

const char *const OrganizationName = "Marvent";
const char *const ApplicationName = "Pellidor";
const char *const DarkModeKey = "darkMode";

// The copy in memory: the store is read once per run, and a toggle updates the copy before
// it writes, so the run follows the user's choice even when the write fails.
bool darkModeLoaded = false;
bool darkModeCache = false;

QString readStyleSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::All, QPalette::Window, QColor(28, 28, 30));
    palette.setColor(QPalette::All, QPalette::WindowText, QColor(235, 235, 245));
    palette.setColor(QPalette::All, QPalette::Base, QColor(28, 28, 30));
    palette.setColor(QPalette::All, QPalette::AlternateBase, QColor(44, 44, 46));
    palette.setColor(QPalette::All, QPalette::ToolTipBase, QColor(44, 44, 46));
    palette.setColor(QPalette::All, QPalette::ToolTipText, QColor(235, 235, 245));
    palette.setColor(QPalette::All, QPalette::Text, QColor(235, 235, 245));
    palette.setColor(QPalette::All, QPalette::Button, QColor(58, 58, 60));
    palette.setColor(QPalette::All, QPalette::ButtonText, QColor(235, 235, 245));
    palette.setColor(QPalette::All, QPalette::BrightText, QColor(255, 255, 255));
    palette.setColor(QPalette::All, QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::All, QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::All, QPalette::Link, QColor(10, 132, 255));
    palette.setColor(QPalette::All, QPalette::PlaceholderText, QColor(142, 142, 147));
    return palette;
}

} // namespace

bool isDarkMode()
{
    if (darkModeLoaded)
        return darkModeCache;
    const QSettings settings(QString::fromLatin1(OrganizationName),
                             QString::fromLatin1(ApplicationName));
    darkModeCache = settings.value(QString::fromLatin1(DarkModeKey), QVariant(false)).toBool();
    darkModeLoaded = true;
    return darkModeCache;
}

void setDarkMode(bool dark)
{
    darkModeCache = dark;
    darkModeLoaded = true;
    QSettings settings(QString::fromLatin1(OrganizationName), QString::fromLatin1(ApplicationName));
    settings.setValue(QString::fromLatin1(DarkModeKey), QVariant(dark));
    // Destroying the settings object writes the change; a failed write goes unnoticed, and
    // the run carries on in the chosen appearance.
}

void applyApplicationStyle(QApplication &app)
{
    const QString path =
            isDarkMode() ? QStringLiteral(":/style-dark.qss") : QStringLiteral(":/style.qss");
    // An unreadable sheet is installed as an empty one, which clears the previous sheet.
    app.setStyleSheet(readStyleSheet(path));

    // The sheet always goes in before the palette.
    if (isDarkMode())
        QApplication::setPalette(darkPalette());
    else
        QApplication::setPalette(QApplication::style()->standardPalette());
}
