#include "entrymodel.h"

QString EntryModel::actionName(Action action)
{
    switch (action) {
    case Action::Point:
        return QStringLiteral(".");
    case Action::Clear:
        return QStringLiteral("C");
    case Action::Erase:
        return QStringLiteral("\u232B");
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

void EntryModel::apply(Action action)
{
    switch (action) {
    case Action::Point:
        typePoint();
        break;
    case Action::Erase:
        input.chop(1);
        justCalculated = false;
        refresh();
        break;
    case Action::Clear:
        input.clear();
        justCalculated = false;
        refresh();
        break;
    case Action::Equals:
        calculate();
        break;
    case Action::EagModeButton:
    case Action::HbA1cModeButton:
        // The typed text stays and is read as the other quantity.
        justCalculated = false;
        mode = action == Action::EagModeButton ? Mode::Eag : Mode::HbA1c;
        refresh();
        break;
    case Action::UkBox:
        switchUnits();
        break;
    case Action::DarkModeBox:
        dark = !dark; // restyles only
        break;
    default:
        typeDigit(QChar(u'0' + int(action) - int(Action::Digit0)));
        break;
    }
}

void EntryModel::typeDigit(QChar digit)
{
    if (justCalculated) {
        input.clear();
        justCalculated = false;
    }
    // At most three characters without a point, two after it. A digit at the limit is
    // ignored, and the display is not even refreshed.
    const qsizetype point = input.indexOf(u'.');
    const bool full = point < 0 ? input.size() >= 3 : input.size() - point - 1 >= 2;
    if (full)
        return;
    input = input == QLatin1String("0") ? QString(digit) : input + digit;
    refresh();
}

void EntryModel::typePoint()
{
    if (justCalculated) {
        input.clear();
        justCalculated = false;
    }
    if (input.isEmpty())
        input = QStringLiteral("0.");
    else if (!input.contains(u'.'))
        input += u'.';
    refresh();
}

// "=". A text it turns away changes nothing at all.
void EntryModel::calculate()
{
    bool ok = false;
    const double x = input.toDouble(&ok);
    if (input.isEmpty() || !ok || x <= 0)
        return;

    // Result 1 is always the US unit, result 2 the UK unit. The one in the unit of the typed
    // value comes from the two-way formula, the other from that result.
    double us = 0;
    double uk = 0;
    if (mode == Mode::Eag && !ukUnits) { // % -> mg/dl
        us = x * 28.7 - 46.7;
        uk = us / 18;
    } else if (mode == Mode::Eag) { // mmol/mol -> mmol/L
        uk = ((x * 0.09148 + 2.152) * 28.7 - 46.7) / 18;
        us = uk * 18;
    } else if (!ukUnits) { // mg/dl -> %
        us = (x + 46.7) / 28.7;
        uk = us * 10.93 - 23.5;
    } else { // mmol/L -> mmol/mol
        uk = (x * 18 + 46.7) / 28.7 * 10.93 - 23.5;
        us = uk * 0.09148 + 2.152;
    }
    result1 = QStringLiteral("%1").arg(us, 0, 'f', 2);
    result2 = QStringLiteral("%1").arg(uk, 0, 'f', 2);
    justCalculated = true;
    refresh();
}

void EntryModel::switchUnits()
{
    const bool toUk = !ukUnits; // every click flips the box
    bool ok = false;
    const double x = input.toDouble(&ok);
    if (input.isEmpty() || !ok || x <= 0) { // nothing to convert
        ukUnits = toUk;
        justCalculated = false;
        refresh();
        return;
    }
    double converted = 0;
    if (mode == Mode::Eag) // the typed value is an HbA1c
        converted = toUk ? x * 10.93 - 23.5 : x * 0.09148 + 2.152;
    else // the typed value is a glucose
        converted = toUk ? x / 18 : x * 18;
    input = QString::number(converted, 'f', 2); // neither checked nor clamped
    ukUnits = toUk;
    // A result on show is computed again in the new unit. When "=" turns the new text away,
    // the old results stay beside it.
    if (justCalculated)
        calculate();
    else
        refresh();
}

// The display after a key: the typed text, and "0" for both results unless a result is on
// show.
void EntryModel::refresh()
{
    if (!justCalculated) {
        result1 = QStringLiteral("0");
        result2 = QStringLiteral("0");
    }
}

QString EntryModel::inputCaption() const
{
    if (mode == Mode::Eag)
        return ukUnits ? QStringLiteral("Enter HbA1c below (mmol/mol)")
                       : QStringLiteral("Enter HbA1c below (%)");
    return ukUnits ? QStringLiteral("Enter eAG below (mmol/L)")
                   : QStringLiteral("Enter eAG below (mg/dl)");
}

QString EntryModel::result1Caption() const
{
    return mode == Mode::Eag ? QStringLiteral("Calculated eAG (mg/dl)")
                             : QStringLiteral("NGSP HbA1c (%)");
}

QString EntryModel::result2Caption() const
{
    return mode == Mode::Eag ? QStringLiteral("Calculated eAG (mmol/L)")
                             : QStringLiteral("IFCC HbA1c (mmol/mol)");
}
