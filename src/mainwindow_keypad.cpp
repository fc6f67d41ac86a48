// The keypad and the typing rules: at most three characters before the point and two after
// it, one point, a lone "0" replaced by the next digit, and a new number after a result.

#include "mainwindow.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the keypad as a grid of fixed-size buttons from a table of key definitions and handles
// their presses. Each button is filed in digitButtons, functionButtons or equalsButton by its
// KeyKind, so the theme code can style each group apart. Each button is connected to the slot its
// definition names. The slots share the typed text in input and the justCalculated flag, which
// makes the next digit or point start a new number, and they refresh the shown text through
// updateDisplay.
enum class KeyKind { Digit, Function, Equals };

struct KeyDefinition
{
    const char16_t *text;
    int row;
    int column;
    KeyKind kind;
    void (MainWindow::*slot)();
};

constexpr int KeyWidth = 70;
constexpr int KeyHeight = 54;
constexpr int KeySpacing = 10;

// U+232B ERASE TO THE LEFT, the text of the backspace key.
constexpr char16_t EraseToTheLeft[] = u"\u232B";

} // namespace

void MainWindow::buildKeypad(QWidget *central, QVBoxLayout *mainLayout)
{
    keypadLayout = new QGridLayout;
    keypadLayout->setHorizontalSpacing(KeySpacing);
    keypadLayout->setVerticalSpacing(KeySpacing);

    // Creation order: row by row, left to right.
    const KeyDefinition keys[] = {
            {u"7", 0, 0, KeyKind::Digit, &MainWindow::digitPressed},
            {u"8", 0, 1, KeyKind::Digit, &MainWindow::digitPressed},
            {u"9", 0, 2, KeyKind::Digit, &MainWindow::digitPressed},
            {u"C", 0, 3, KeyKind::Function, &MainWindow::clearPressed},
            {u"4", 1, 0, KeyKind::Digit, &MainWindow::digitPressed},
            {u"5", 1, 1, KeyKind::Digit, &MainWindow::digitPressed},
            {u"6", 1, 2, KeyKind::Digit, &MainWindow::digitPressed},
            {EraseToTheLeft, 1, 3, KeyKind::Function, &MainWindow::backspacePressed},
            {u"1", 2, 0, KeyKind::Digit, &MainWindow::digitPressed},
            {u"2", 2, 1, KeyKind::Digit, &MainWindow::digitPressed},
            {u"3", 2, 2, KeyKind::Digit, &MainWindow::digitPressed},
            {u"=", 2, 3, KeyKind::Equals, &MainWindow::equalsPressed},
            {u"0", 3, 0, KeyKind::Digit, &MainWindow::digitPressed},
            {u".", 3, 1, KeyKind::Digit, &MainWindow::dotPressed},
    };

    // Table order is creation order, so digitButtons holds 7, 8, 9, 4, 5, 6, 1, 2, 3, 0 and the
    // point, eleven keys, and functionButtons holds C and then backspace.
    for (const KeyDefinition &definition : keys) {
        auto *key = new QPushButton(QString::fromUtf16(definition.text), central);
        key->setFixedSize(KeyWidth, KeyHeight);
        QFont font = key->font();
        font.setPixelSize(16);
        font.setWeight(QFont::Medium);
        key->setFont(font);

        // The point key is of Digit kind, so it gets the digits' style even though its slot is
        // dotPressed.
        switch (definition.kind) {
        case KeyKind::Digit:
            digitButtons.append(key);
            break;
        case KeyKind::Function:
            functionButtons.append(key);
            break;
        case KeyKind::Equals:
            equalsButton = key;
            break;
        }

        // A font without the erase glyph would show an empty key: fall back to plain ASCII.
        if (definition.text == EraseToTheLeft) {
            // The check above compares addresses, so only the entry built from the EraseToTheLeft
            // array matches. The fallback is used when the glyph has zero advance width in the
            // key's font or the label came out empty.
            const QFontMetrics metrics(key->font());
            if (metrics.horizontalAdvance(QString::fromUtf16(EraseToTheLeft)) == 0 ||
                key->text().isEmpty()) {
                key->setText(QStringLiteral("<-"));
                QFont fallbackFont = key->font();
                fallbackFont.setPixelSize(14);
                key->setFont(fallbackFont);
            }
        }

        connect(key, &QPushButton::clicked, this, definition.slot);
        keypadLayout->addWidget(key, definition.row, definition.column);
    }

    // Row 3 has keys only in columns 0 and 1. Transparent fillers of key size in columns 2 and 3
    // give that row four key-sized cells like the others.
    for (int column : {2, 3}) {
        auto *emptyCell = new QWidget(central);
        emptyCell->setFixedSize(KeyWidth, KeyHeight);
        emptyCell->setStyleSheet(QStringLiteral("background: transparent;"));
        keypadLayout->addWidget(emptyCell, 3, column);
    }

    auto *keypadContainer = new QWidget(central);
    auto *containerLayout = new QHBoxLayout(keypadContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addLayout(keypadLayout);
    containerLayout->setAlignment(keypadLayout, Qt::AlignHCenter);
    mainLayout->addWidget(keypadContainer);
}

void MainWindow::digitPressed()
{
    // The digit comes from the clicked button's label, and all digit keys share this slot, so a
    // call without a button sender does nothing.
    const auto *key = qobject_cast<QPushButton *>(sender());
    if (!key)
        return;
    const QString text = key->text();

    // Any push button may be wired here; "." and "=" go to their own slots.
    if (text == QLatin1String(".")) {
        dotPressed();
        return;
    }
    if (text == QLatin1String("=")) {
        equalsPressed();
        return;
    }

    // After a result, the first new digit replaces the shown number instead of extending it.
    if (justCalculated) {
        input.clear();
        justCalculated = false;
    }

    // With KeepEmptyParts, "12." splits into "12" and "", so one decimal digit is still accepted,
    // while "12.34" refuses a fifth digit. Without a point, "123" refuses a fourth digit.
    if (input.contains(QLatin1Char('.'))) {
        const QStringList parts = input.split(QLatin1Char('.'), Qt::KeepEmptyParts);
        if (parts.size() > 1 && parts.last().size() >= 2)
            return;
    } else if (input.size() >= 3) {
        return;
    }

    // Typing 0 and then 7 gives "7", not "07". "0." is unaffected because it is not equal to "0".
    if (input == QLatin1String("0"))
        input = text;
    else
        input.append(text);
    updateDisplay();
}

void MainWindow::dotPressed()
{
    if (justCalculated) {
        input.clear();
        justCalculated = false;
    }
    // A second point is ignored, but the display is still refreshed.
    if (input.isEmpty())
        input = QStringLiteral("0.");
    else if (!input.contains(QLatin1Char('.')))
        input.append(QLatin1Char('.'));
    updateDisplay();
}

void MainWindow::backspacePressed()
{
    if (!input.isEmpty())
        input.chop(1);
    // Clearing the flag here makes digits typed after a backspace on a result extend what remains
    // instead of starting over.
    justCalculated = false;
    updateDisplay();
}

void MainWindow::clearPressed()
{
    input.clear();
    justCalculated = false;
    updateDisplay();
}
