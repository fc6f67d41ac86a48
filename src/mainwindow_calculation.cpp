// "=" and the two switches that decide what it computes: the calculation mode and the unit
// system of the typed value.

#include "mainwindow.h"

#include "conversions.h"
#include "numberformat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void MainWindow::buildModeRow(QWidget *central, QVBoxLayout *mainLayout)
{
    auto *modeRow = new QHBoxLayout;
    calculationLabel = new QLabel(QStringLiteral("Calculation"), central);
    modeRow->addWidget(calculationLabel);
    modeRow->addStretch();

    segmentedControl = new QWidget(central);
    auto *segmentLayout = new QHBoxLayout(segmentedControl);
    segmentLayout->setContentsMargins(2, 2, 2, 2);
    segmentLayout->setSpacing(2);

    eagModeButton = new QPushButton(QStringLiteral("Calculate eAG"), segmentedControl);
    hba1cModeButton = new QPushButton(QStringLiteral("Calculate HbA1c"), segmentedControl);
    for (QPushButton *button : {eagModeButton, hba1cModeButton}) {
        button->setCheckable(true);
        button->setFixedHeight(28);
    }

    modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    modeGroup->addButton(eagModeButton, CalculateEag);
    modeGroup->addButton(hba1cModeButton, CalculateHbA1c);
    // Checked before the connection, so that building the window runs no slot.
    hba1cModeButton->setChecked(true);
    mode = CalculateHbA1c;

    segmentLayout->addWidget(eagModeButton);
    segmentLayout->addWidget(hba1cModeButton);
    connect(modeGroup, &QButtonGroup::idClicked, this, &MainWindow::modeChanged);

    modeRow->addWidget(segmentedControl);
    mainLayout->addLayout(modeRow);
}

QHBoxLayout *MainWindow::buildOptionsRow(QWidget *central)
{
    auto *optionsRow = new QHBoxLayout;
    ukCheckBox = new QCheckBox(QStringLiteral("UK (IFCC)"), central);
    connect(ukCheckBox, &QCheckBox::toggled, this, &MainWindow::toggleUKUS);
    optionsRow->addWidget(ukCheckBox);
    optionsRow->addStretch();
    return optionsRow;
}

void MainWindow::equalsPressed()
{
    if (input.isEmpty())
        return;
    bool ok = false;
    const double typed = input.toDouble(&ok);
    if (!ok || typed <= 0)
        return;

    // The result in the unit system of the typed value comes first, from the two-way
    // formula; the other unit is derived from that result.
    const std::int32_t unitSelector = useUkUnits ? UkUnitSelector : UsUnitSelector;
    double usResult = 0;
    double ukResult = 0;
    if (mode == CalculateEag) {
        const double eag = a1cToEag(typed, unitSelector);
        usResult = useUkUnits ? mmolToMgdl(eag) : eag;
        ukResult = useUkUnits ? eag : mgdlToMmol(eag);
    } else {
        const double a1c = eagToA1c(typed, unitSelector);
        usResult = useUkUnits ? ifccToNgsp(a1c) : a1c;
        ukResult = useUkUnits ? a1c : ngspToIfcc(a1c);
    }

    showResultFigures(formatResult(usResult), formatResult(ukResult));
    justCalculated = true;
    updateDisplay();
}

void MainWindow::modeChanged(int id)
{
    // The typed text is kept as it is and read as the other quantity from now on.
    justCalculated = false;
    mode = id != CalculateEag ? CalculateHbA1c : CalculateEag;
    updateLabels();
    updateDisplay();
}

void MainWindow::toggleUKUS()
{
    const bool toUkUnits = ukCheckBox->isChecked();
    if (toUkUnits == useUkUnits)
        return;

    bool ok = false;
    double typed = input.toDouble(&ok);
    if (!ok)
        typed = 0;

    if (input.isEmpty() || typed <= 0) {
        // Nothing to convert: only the unit system and the captions change.
        useUkUnits = toUkUnits;
        justCalculated = false;
        updateLabels();
        updateDisplay();
        return;
    }

    double converted = 0;
    if (mode == CalculateEag)
        converted = toUkUnits ? ngspToIfcc(typed) : ifccToNgsp(typed);
    else
        converted = toUkUnits ? mgdlToMmol(typed) : mmolToMgdl(typed);
    input = formatConvertedInput(converted);
    useUkUnits = toUkUnits;
    updateLabels();

    if (!justCalculated) {
        updateDisplay();
        return;
    }
    // A result on show is recomputed from the converted value. When that value is not
    // positive, "=" turns it away; the old results still describe the same quantity, so
    // they stay, and only the typed text is refreshed.
    equalsPressed();
    const double recomputed = input.toDouble(&ok);
    if (!ok || recomputed <= 0)
        updateDisplay();
}

void MainWindow::updateLabels()
{
    const bool typedIsEag = mode != CalculateEag;
    if (typedIsEag) {
        inputCaptionLabel->setText(useUkUnits ? QStringLiteral("Enter eAG below (mmol/L)")
                                              : QStringLiteral("Enter eAG below (mg/dl)"));
        result1CaptionLabel->setText(QStringLiteral("NGSP HbA1c (%)"));
        result2CaptionLabel->setText(QStringLiteral("IFCC HbA1c (mmol/mol)"));
    } else {
        inputCaptionLabel->setText(useUkUnits ? QStringLiteral("Enter HbA1c below (mmol/mol)")
                                              : QStringLiteral("Enter HbA1c below (%)"));
        result1CaptionLabel->setText(QStringLiteral("Calculated eAG (mg/dl)"));
        result2CaptionLabel->setText(QStringLiteral("Calculated eAG (mmol/L)"));
    }
}
