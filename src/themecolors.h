#ifndef THEMECOLORS_H
#define THEMECOLORS_H

#include <QString>

// The colours that fill the main window's per-widget style sheets, for the appearance in
// force. Each is "#" and six upper-case hexadecimal digits.
struct ThemeColors
{
    QString cardBackground;
    QString controlBackground;
    QString functionButtonBackground;
    QString pressedBackground;
    QString accent;
    QString primaryText;
    QString secondaryText;
    QString helpButtonBorder;
    QString helpButtonBackground;
    QString helpButtonPressedBackground;
};

// The dark set when the dark appearance is in force, the light set otherwise.
ThemeColors currentThemeColors();

#endif // THEMECOLORS_H
