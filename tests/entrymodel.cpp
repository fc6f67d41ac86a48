#include "entrymodel.h"

#include <initializer_list>

namespace {

// Every conversion is a chain of single double operations, each rounded before the next, in
// the order the published formulas are written. Keeping them as data makes the order visible.
struct Operation
{
    char op; // '+', '-', '*' or '/'
    double operand;
};

double evaluate(double value, std::initializer_list<Operation> chain)
{
    for (const Operation &step : chain) {
        switch (step.op) {
        case '+':
            value = value + step.operand;
            break;
        case '-':
            value = value - step.operand;
            break;
        case '*':
            value = value * step.operand;
            break;
        case '/':
            value = value / step.operand;
            break;
        }
    }
    return value;
}

// NGSP/IFCC master equations, one pair of constants per direction.
double percentToMmolPerMol(double ngsp)
{
    return evaluate(ngsp, {{'*', 10.93}, {'-', 23.5}});
}
double mmolPerMolToPercent(double ifcc)
{
    return evaluate(ifcc, {{'*', 0.09148}, {'+', 2.152}});
}
// Glucose: 18 mg/dl per mmol/L.
double mgPerDlToMmolPerL(double mgdl)
{
    return evaluate(mgdl, {{'/', 18.0}});
}
double mmolPerLToMgPerDl(double mmol)
{
    return evaluate(mmol, {{'*', 18.0}});
}
// ADAG regression and its inverse, in US units.
double percentToMgPerDl(double ngsp)
{
    return evaluate(ngsp, {{'*', 28.7}, {'-', 46.7}});
}
double mgPerDlToPercent(double mgdl)
{
    return evaluate(mgdl, {{'+', 46.7}, {'/', 28.7}});
}

QString resultText(double value)
{
    return QStringLiteral("%1").arg(value, 0, 'f', 2);
}

QString convertedInputText(double value)
{
    return QString::number(value, 'f', 2);
}

const QString Zero = QStringLiteral("0");

} // namespace

EntryModel::EntryModel(bool darkAtStart) : dark(darkAtStart)
{
    inputValue = Zero;
    result1Value = Zero;
    result2Value = Zero;
    showCaptions();
}

void EntryModel::apply(Action action)
{
    switch (action) {
    case Action::Point:
        pressPoint();
        break;
    case Action::Clear:
        pressClear();
        break;
    case Action::Erase:
        pressErase();
        break;
    case Action::Equals:
        pressEquals();
        break;
    case Action::EagModeButton:
        clickMode(Mode::Eag);
        break;
    case Action::HbA1cModeButton:
        clickMode(Mode::HbA1c);
        break;
    case Action::UkBox:
        clickUkBox();
        break;
    case Action::DarkModeBox:
        // A change of appearance re-styles; it touches no text and no state of the calculator.
        dark = !dark;
        break;
    default:
        pressDigit(QChar(u'0' + (int(action) - int(Action::Digit0))));
        break;
    }
}

QString EntryModel::actionName(Action action)
{
    switch (action) {
    case Action::Point:
        return QStringLiteral(".");
    case Action::Clear:
        return QStringLiteral("C");
    case Action::Erase:
        return QString(QChar(0x232B));
    case Action::Equals:
        return QStringLiteral("=");
    case Action::EagModeButton:
        return QStringLiteral("[eAG]");
    case Action::HbA1cModeButton:
        return QStringLiteral("[HbA1c]");
    case Action::UkBox:
        return QStringLiteral("[UK]");
    case Action::DarkModeBox:
        return QStringLiteral("[Dark]");
    default:
        return QString::number(int(action) - int(Action::Digit0));
    }
}

void EntryModel::pressDigit(QChar digit)
{
    // After a result the digit starts a new number, so the limits meet an empty text.
    if (justCalculated) {
        input.clear();
        justCalculated = false;
    }

    const int point = input.lastIndexOf(QLatin1Char('.'));
    const bool full = point >= 0 ? input.size() - point - 1 >= 2 : input.size() >= 3;
    if (full)
        return; // ignored entirely: not even the display is refreshed

    if (input == Zero)
        input = digit;
    else
        input += digit;
    showInput();
}

void EntryModel::pressPoint()
{
    if (justCalculated) {
        input.clear();
        justCalculated = false;
    }
    if (input.isEmpty())
        input = QStringLiteral("0.");
    else if (input.indexOf(QLatin1Char('.')) < 0)
        input += QLatin1Char('.');
    showInput();
}

void EntryModel::pressErase()
{
    if (!input.isEmpty())
        input.truncate(input.size() - 1);
    justCalculated = false;
    showInput();
}

void EntryModel::pressClear()
{
    input = QString();
    justCalculated = false;
    showInput();
}

bool EntryModel::pressEquals()
{
    if (input.isEmpty())
        return false;
    bool ok = false;
    const double typed = input.toDouble(&ok);
    if (!ok || typed <= 0)
        return false;

    // The result in the unit of the typed value comes from the two-way formula; the other
    // unit of the same quantity is derived from it by one more step.
    double usResult = 0;
    double ukResult = 0;
    if (mode == Mode::Eag) {
        if (ukUnits) {
            ukResult = mgPerDlToMmolPerL(percentToMgPerDl(mmolPerMolToPercent(typed)));
            usResult = mmolPerLToMgPerDl(ukResult);
        } else {
            usResult = percentToMgPerDl(typed);
            ukResult = mgPerDlToMmolPerL(usResult);
        }
    } else {
        if (ukUnits) {
            ukResult = percentToMmolPerMol(mgPerDlToPercent(mmolPerLToMgPerDl(typed)));
            usResult = mmolPerMolToPercent(ukResult);
        } else {
            usResult = mgPerDlToPercent(typed);
            ukResult = percentToMmolPerMol(usResult);
        }
    }
    result1Value = resultText(usResult);
    result2Value = resultText(ukResult);
    justCalculated = true;
    showInput();
    return true;
}

void EntryModel::clickMode(Mode clicked)
{
    // Also a click on the checked button: the mode stays, the results go.
    justCalculated = false;
    mode = clicked;
    showCaptions();
    showInput();
}

void EntryModel::clickUkBox()
{
    // Every click flips the box, and the box and the unit system always agree.
    const bool toUk = !ukUnits;

    bool ok = false;
    double typed = input.toDouble(&ok);
    if (!ok)
        typed = 0;

    if (input.isEmpty() || typed <= 0) {
        ukUnits = toUk;
        justCalculated = false;
        showCaptions();
        showInput();
        return;
    }

    double converted = 0;
    if (mode == Mode::Eag)
        converted = toUk ? percentToMmolPerMol(typed) : mmolPerMolToPercent(typed);
    else
        converted = toUk ? mgPerDlToMmolPerL(typed) : mmolPerLToMgPerDl(typed);
    input = convertedInputText(converted); // neither checked nor clamped
    ukUnits = toUk;
    showCaptions();

    if (!justCalculated) {
        showInput();
        return;
    }
    // A result on show is recomputed in the new unit; when "=" turns the new text away, the
    // old results stay and only the typed text is refreshed.
    if (!pressEquals())
        showInput();
}

void EntryModel::showInput()
{
    inputValue = input.isEmpty() ? Zero : input;
    if (!justCalculated) {
        result1Value = Zero;
        result2Value = Zero;
    }
}

void EntryModel::showCaptions()
{
    if (mode == Mode::Eag) {
        inputCaption = ukUnits ? QStringLiteral("Enter HbA1c below (mmol/mol)")
                               : QStringLiteral("Enter HbA1c below (%)");
        result1Caption = QStringLiteral("Calculated eAG (mg/dl)");
        result2Caption = QStringLiteral("Calculated eAG (mmol/L)");
    } else {
        inputCaption = ukUnits ? QStringLiteral("Enter eAG below (mmol/L)")
                               : QStringLiteral("Enter eAG below (mg/dl)");
        result1Caption = QStringLiteral("NGSP HbA1c (%)");
        result2Caption = QStringLiteral("IFCC HbA1c (mmol/mol)");
    }
}
