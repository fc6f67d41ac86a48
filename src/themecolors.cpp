#include "themecolors.h"

#include "appearance.h"

ThemeColors currentThemeColors()
{
    // String literals only: building the record allocates nothing.
    if (isDarkMode()) {
        return ThemeColors {
                QStringLiteral("#2C2C2E"), // cardBackground
                QStringLiteral("#3A3A3C"), // controlBackground
                QStringLiteral("#545458"), // functionButtonBackground
                QStringLiteral("#48484A"), // pressedBackground
                QStringLiteral("#0A84FF"), // accent
                QStringLiteral("#FFFFFF"), // primaryText
                QStringLiteral("#AEAEB2"), // secondaryText
                QStringLiteral("#545458"), // helpButtonBorder
                QStringLiteral("#3A3A3C"), // helpButtonBackground
                QStringLiteral("#2C2C2E"), // helpButtonPressedBackground
        };
    }
    return ThemeColors {
            QStringLiteral("#9A9A9A"), // cardBackground
            QStringLiteral("#E5E5EA"), // controlBackground
            QStringLiteral("#AEAEB2"), // functionButtonBackground
            QStringLiteral("#C7C7CC"), // pressedBackground
            QStringLiteral("#007AFF"), // accent
            QStringLiteral("#000000"), // primaryText
            QStringLiteral("#333333"), // secondaryText
            QStringLiteral("#CCCCCC"), // helpButtonBorder
            QStringLiteral("#FFFFFF"), // helpButtonBackground
            QStringLiteral("#E5E5EA"), // helpButtonPressedBackground
    };
}
