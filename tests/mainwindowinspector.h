#ifndef MAINWINDOWINSPECTOR_H
#define MAINWINDOWINSPECTOR_H

// Read access for tests to the window's widgets and working state. Tests drive the window
// through its widgets (clicking keys, reading labels); this only saves them from finding the
// widgets by text or by position in the object tree.

#include "mainwindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

class MainWindowInspector
{
public:
    explicit MainWindowInspector(MainWindow &window) : w(window) { }

    QString input() const { return w.input; }
    CalculationMode mode() const { return w.mode; }
    bool useUkUnits() const { return w.useUkUnits; }
    bool justCalculated() const { return w.justCalculated; }

    QGridLayout *keypadLayout() const { return w.keypadLayout; }
    QPushButton *eagModeButton() const { return w.eagModeButton; }
    QPushButton *hba1cModeButton() const { return w.hba1cModeButton; }
    QButtonGroup *modeGroup() const { return w.modeGroup; }
    QCheckBox *ukCheckBox() const { return w.ukCheckBox; }
    QCheckBox *darkModeCheckBox() const { return w.darkModeCheckBox; }
    QPushButton *helpButton() const { return w.helpButton; }
    QWidget *segmentedControl() const { return w.segmentedControl; }
    QLabel *calculationLabel() const { return w.calculationLabel; }
    QLabel *inputCaptionLabel() const { return w.inputCaptionLabel; }
    QLabel *inputValueLabel() const { return w.inputValueLabel; }
    QLabel *result1CaptionLabel() const { return w.result1CaptionLabel; }
    QLabel *result1ValueLabel() const { return w.result1ValueLabel; }
    QLabel *result2CaptionLabel() const { return w.result2CaptionLabel; }
    QLabel *result2ValueLabel() const { return w.result2ValueLabel; }
    QWidget *displayCard() const { return w.displayCard; }
    QList<QPushButton *> digitButtons() const { return w.digitButtons; }
    QList<QPushButton *> functionButtons() const { return w.functionButtons; }
    QPushButton *equalsButton() const { return w.equalsButton; }

    // The key whose text is `text` ("0"-"9", ".", "C", "=", and the erase key by its shown
    // text), or nullptr.
    QPushButton *key(const QString &text) const
    {
        QList<QPushButton *> keys = w.digitButtons + w.functionButtons;
        keys.append(w.equalsButton);
        for (QPushButton *k : keys) {
            if (k && k->text() == text)
                return k;
        }
        return nullptr;
    }
    QPushButton *eraseKey() const { return w.functionButtons.value(1); }

    // Test-only edits of the state, for cases a user reaches only through long sequences.
    void setInput(const QString &text) { w.input = text; }
    void updateDisplay() { w.updateDisplay(); }
    void applyTheme() { w.applyTheme(); }

private:
    MainWindow &w;
};

#endif // MAINWINDOWINSPECTOR_H
