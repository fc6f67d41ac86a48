#ifndef MAINWINDOW_H
#define MAINWINDOW_H

// The calculator window. A key press reaches one of the slots below; the keypad slots edit
// the typed text `input` within the typing limits, "=" parses it and writes both converted
// results (the arithmetic lives in conversions.h, the number format in numberformat.h), the
// mode buttons and the "UK (IFCC)" box change how the typed text is read, and every slot ends
// by refreshing the display card, where a figure too wide for its row is drawn smaller
// (figurefit.h). "Dark Mode" stores the choice (appearance.h) and re-styles
// the application and the window's own widgets (themecolors.h). The window holds all the
// working state; nothing here is remembered between runs but the appearance.
//
// The code is split by responsibility: construction and display (mainwindow.cpp), the typing
// rules (mainwindow_keypad.cpp), "=" with the mode and unit switches
// (mainwindow_calculation.cpp) and the appearance (mainwindow_theme.cpp).

#include "calculationmode.h"

#include <QList>
#include <QMainWindow>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private slots:
    void digitPressed();
    void dotPressed();
    void backspacePressed();
    void clearPressed();
    void equalsPressed();
    void modeChanged(int id);
    void toggleUKUS();
    void toggleTheme();
    void showHelp();

private:
    // Construction steps, in the order the constructor runs them. Each puts its widgets on
    // the central widget and its row into the main layout.
    void buildTopRow(QWidget *central, QVBoxLayout *mainLayout);
    void buildHelpMenu();
    void buildDisplayCard(QWidget *central, QVBoxLayout *mainLayout);
    void buildModeRow(QWidget *central, QVBoxLayout *mainLayout);
    QHBoxLayout *buildOptionsRow(QWidget *central);
    void addDarkModeBox(QWidget *central, QHBoxLayout *optionsRow, QVBoxLayout *mainLayout);
    void buildKeypad(QWidget *central, QVBoxLayout *mainLayout);

    void updateDisplay();
    void updateLabels();
    void applyTheme();

    // Every figure reaches the display card through these. A figure wider than the room its
    // row leaves beside the caption is drawn smaller, or shortened with an ellipsis
    // (figurefit.h), so that no digit and no caption is ever cut off unseen.
    void showInputFigure(const QString &figure);
    void showResultFigures(const QString &first, const QString &second);
    void showFigure(QLabel *valueLabel, const QLabel *captionLabel, int ownPixelSize,
                    const QString &figure);
    int figureRoom(const QLabel *captionLabel) const;
    QString figureSheet(const QLabel *valueLabel, int pixelSize, int ownPixelSize) const;

    static constexpr int InputFigurePixelSize = 34;
    static constexpr int ResultFigurePixelSize = 20;

    // Tests read the widgets and the state through this one friend.
    friend class MainWindowInspector;

    QString input;
    CalculationMode mode = CalculateHbA1c;
    bool useUkUnits = false;
    bool justCalculated = false;

    QGridLayout *keypadLayout = nullptr;
    QPushButton *eagModeButton = nullptr;
    QPushButton *hba1cModeButton = nullptr;
    QButtonGroup *modeGroup = nullptr;
    QCheckBox *ukCheckBox = nullptr;
    QCheckBox *darkModeCheckBox = nullptr;
    QPushButton *helpButton = nullptr;
    QWidget *segmentedControl = nullptr;
    QLabel *calculationLabel = nullptr;
    QLabel *inputCaptionLabel = nullptr;
    QLabel *inputValueLabel = nullptr;
    QLabel *result1CaptionLabel = nullptr;
    QLabel *result1ValueLabel = nullptr;
    QLabel *result2CaptionLabel = nullptr;
    QLabel *result2ValueLabel = nullptr;
    QWidget *displayCard = nullptr;
    QList<QPushButton *> digitButtons;
    QList<QPushButton *> functionButtons;
    QPushButton *equalsButton = nullptr;
};

#endif // MAINWINDOW_H
