#ifndef ENTRYMODEL_H
#define ENTRYMODEL_H

// A second account of the calculator, written from the typing rules, the formulas and the mode
// and unit switches alone, and sharing no code with the program. It sees the window as a user
// does: fourteen keys, two mode buttons, two check boxes and the six texts of the display card.

#include <QString>

class EntryModel
{
public:
    enum class Action {
        Digit0,
        Digit1,
        Digit2,
        Digit3,
        Digit4,
        Digit5,
        Digit6,
        Digit7,
        Digit8,
        Digit9,
        Point,
        Clear,
        Erase,
        Equals,
        EagModeButton, // "Calculate eAG", also when it is already checked
        HbA1cModeButton, // "Calculate HbA1c", also when it is already checked
        UkBox,
        DarkModeBox,
    };
    static constexpr int ActionCount = int(Action::DarkModeBox) + 1;
    static Action digit(int value) { return Action(int(Action::Digit0) + value); }
    // The key's text, or the control's name in brackets ("[UK]").
    static QString actionName(Action action);

    // The values are the ids of the mode buttons.
    enum class Mode { Eag = 0, HbA1c = 1 };

    explicit EntryModel(bool darkAtStart) : dark(darkAtStart) { }
    void apply(Action action);

    QString input;
    Mode mode = Mode::HbA1c;
    bool ukUnits = false;
    bool justCalculated = false;
    bool dark = false;
    QString result1 = QStringLiteral("0");
    QString result2 = QStringLiteral("0");

    QString inputValue() const { return input.isEmpty() ? QStringLiteral("0") : input; }
    QString inputCaption() const;
    QString result1Caption() const;
    QString result2Caption() const;

private:
    void typeDigit(QChar digit);
    void typePoint();
    void calculate();
    void switchUnits();
    void refresh();
};

#endif // ENTRYMODEL_H
