// The window's own colours, and the "Dark Mode" box that switches the whole application.

#include "mainwindow.h"

#include "appearance.h"
#include "themecolors.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Restyles the main window's own widgets for the current appearance by filling style sheet
// templates with the colours from currentThemeColors. QString::arg fills each template's %1 to %5
// placeholders in order. Toggling the Dark Mode box stores the choice, then restyles the whole
// application and then the window. figureSheet rebuilds a value label's sheet with the same
// colours when a figure has to be drawn at a smaller size.
const char *const HelpButtonSheet =
        "#helpButton { border-radius: 16px; border: 1px solid %1; background-color: %2; color: "
        "%3; padding: 0px; }#helpButton:pressed { background-color: %4; }#helpButton:hover { "
        "border-color: %5; }";
const char *const DisplayCardSheet =
        "#displayCard { background-color: %1; border-radius: 16px; } QLabel { background: "
        "transparent; }";
const char *const InputCaptionSheet = "color: %1; font-size: 13px;";
const char *const InputValueSheet = "color: %1; font-size: 34px; font-weight: bold;";
const char *const ColorOnlySheet = "color: %1;";
const char *const SegmentedControlSheet = "background: %1; border-radius: 8px;";
const char *const ModeButtonSheet =
        "QPushButton { border: none; border-radius: 6px; padding: 4px 12px; background: "
        "transparent; }QPushButton:checked { background: %1; color: white; }";
const char *const KeySheet = "QPushButton { background: %1; color: %2; border-radius: 14px; "
                             "border: none; }QPushButton:pressed { background: %3; }";
const char *const EqualsKeySheet = "QPushButton { background: %1; color: white; border-radius: "
                                   "14px; border: none; }QPushButton:pressed { background: %2; }";

// The templates are plain ASCII, so reading them as Latin-1 leaves them unchanged.
QString sheet(const char *templateText)
{
    return QString::fromLatin1(templateText);
}

} // namespace

void MainWindow::addDarkModeBox(QWidget *central, QHBoxLayout *optionsRow, QVBoxLayout *mainLayout)
{
    darkModeCheckBox = new QCheckBox(QStringLiteral("Dark Mode"), central);
    // Set before the connection: a box that starts checked must not store or re-style.
    darkModeCheckBox->setChecked(isDarkMode());
    darkModeCheckBox->setToolTip(QStringLiteral("Toggle light/dark theme"));
    // toggled also fires when the checked state is changed programmatically, so any later state
    // change stores the choice and restyles.
    connect(darkModeCheckBox, &QCheckBox::toggled, this, &MainWindow::toggleTheme);
    optionsRow->addWidget(darkModeCheckBox);
    mainLayout->addLayout(optionsRow);
}

void MainWindow::toggleTheme()
{
    // setDarkMode goes first because applyTheme takes its colours from currentThemeColors, which
    // chooses the set by isDarkMode. Restyling before storing would apply the old colours.
    setDarkMode(darkModeCheckBox->isChecked());
    applyApplicationStyle(*qApp);
    applyTheme();
}

void MainWindow::applyTheme()
{
    const ThemeColors colors = currentThemeColors();

    // The accent fills both the text colour (%3) and the hover border (%5) of the help button.
    helpButton->setStyleSheet(sheet(HelpButtonSheet)
                                      .arg(colors.helpButtonBorder, colors.helpButtonBackground,
                                           colors.accent, colors.helpButtonPressedBackground,
                                           colors.accent));
    displayCard->setStyleSheet(sheet(DisplayCardSheet).arg(colors.cardBackground));
    inputCaptionLabel->setStyleSheet(sheet(InputCaptionSheet).arg(colors.secondaryText));
    inputValueLabel->setStyleSheet(sheet(InputValueSheet).arg(colors.primaryText));
    result1CaptionLabel->setStyleSheet(sheet(ColorOnlySheet).arg(colors.secondaryText));
    result2CaptionLabel->setStyleSheet(sheet(ColorOnlySheet).arg(colors.secondaryText));
    result1ValueLabel->setStyleSheet(sheet(ColorOnlySheet).arg(colors.primaryText));
    result2ValueLabel->setStyleSheet(sheet(ColorOnlySheet).arg(colors.primaryText));
    // The Calculation label reuses the 13-pixel caption template, but in the primary text colour
    // instead of the secondary one.
    calculationLabel->setStyleSheet(sheet(InputCaptionSheet).arg(colors.primaryText));
    segmentedControl->setStyleSheet(sheet(SegmentedControlSheet).arg(colors.controlBackground));

    const QString modeButtonSheet = sheet(ModeButtonSheet).arg(colors.accent);
    eagModeButton->setStyleSheet(modeButtonSheet);
    hba1cModeButton->setStyleSheet(modeButtonSheet);

    // Digit keys, including the point, use the control background, while C and backspace use the
    // function background. Both kinds share the pressed colour.
    const QString digitKeySheet = sheet(KeySheet).arg(colors.controlBackground, colors.primaryText,
                                                      colors.pressedBackground);
    // std::as_const keeps the range-for from detaching the shared QList.
    for (QPushButton *key : std::as_const(digitButtons))
        key->setStyleSheet(digitKeySheet);
    const QString functionKeySheet = sheet(KeySheet).arg(
            colors.functionButtonBackground, colors.primaryText, colors.pressedBackground);
    for (QPushButton *key : std::as_const(functionButtons))
        key->setStyleSheet(functionKeySheet);

    if (equalsButton)
        equalsButton->setStyleSheet(
                sheet(EqualsKeySheet).arg(colors.accent, colors.pressedBackground));

    // The sheets above draw every figure at its own size again; one too wide for its row is
    // drawn smaller once more.
    showInputFigure(inputValueLabel->text());
    showResultFigures(result1ValueLabel->text(), result2ValueLabel->text());
}

QString MainWindow::figureSheet(const QLabel *valueLabel, int pixelSize, int ownPixelSize) const
{
    const ThemeColors colors = currentThemeColors();
    // Only the input value's template carries a font size and weight. The result labels' sheets
    // set the colour alone.
    QString figureSheet = valueLabel == inputValueLabel
            ? sheet(InputValueSheet).arg(colors.primaryText)
            : sheet(ColorOnlySheet).arg(colors.primaryText);
    // The input value's sheet fixes its font size, so a smaller size has to be in the sheet
    // too; declared last, it wins.
    if (pixelSize != ownPixelSize)
        figureSheet += QStringLiteral(" font-size: %1px;").arg(pixelSize);
    // In light mode, the input label with pixelSize 28 and ownPixelSize 34 gets "color: #000000;
    // font-size: 34px; font-weight: bold; font-size: 28px;". Equal sizes give exactly the sheet
    // applyTheme sets.
    return figureSheet;
}
