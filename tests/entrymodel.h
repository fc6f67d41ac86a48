#ifndef ENTRYMODEL_H
#define ENTRYMODEL_H

// A second, independent account of what the calculator window shows, for the model-based test.
// It knows the typing rules, the conversions, the two-decimal format and the mode and unit
// switches from their description alone and uses none of the program's code: when the window
// and this model disagree, one of the two has read the rules differently.
//
// The model sees the window as a user does: fourteen keys, two mode buttons, the "UK (IFCC)"
// box and the "Dark Mode" box, and the six texts of the display card.

#include <QString>
#include <QtGlobal>

class EntryModel
{
public:
    enum class Action : quint8 {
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

    // The values match the ids of the mode buttons.
    enum class Mode { Eag = 0, HbA1c = 1 };

    // `darkAtStart`: the appearance the new window starts in (the remembered choice).
    explicit EntryModel(bool darkAtStart = false);

    void apply(Action action);

    // How an action is written in a reproducing sequence: the key's text, or the control's
    // name in brackets ("[UK]").
    static QString actionName(Action action);
    static Action digit(int value) { return Action(int(Action::Digit0) + value); }

    // Working state.
    QString input;
    Mode mode = Mode::HbA1c;
    bool ukUnits = false;
    bool justCalculated = false;
    bool dark = false;

    // What the display card shows.
    QString inputCaption;
    QString inputValue;
    QString result1Caption;
    QString result1Value;
    QString result2Caption;
    QString result2Value;

private:
    void pressDigit(QChar digit);
    void pressPoint();
    void pressErase();
    void pressClear();
    bool pressEquals();
    void clickMode(Mode clicked);
    void clickUkBox();

    void showInput();
    void showCaptions();
};

#endif // ENTRYMODEL_H
