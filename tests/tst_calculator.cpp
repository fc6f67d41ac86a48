// The calculator as a user drives it: keys clicked with the mouse, the mode buttons and the
// "UK (IFCC)" box clicked, the display labels read back.
//
// A script is a list of actions separated by blanks: a key text ("0"-"9", ".", "C", "=",
// "⌫"), "eAG" or "HbA1c" for a click on that mode button, "UK" for a click on the unit box.

#include "mainwindow.h"
#include "mainwindowinspector.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMetaMethod>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <clocale>
#include <memory>
#include <vector>

namespace {

const QString EraseKeyText = QString(QChar(0x232B));

// The locale column's name for "no default set: the system locale as the environment gives it".
const char SystemLocale[] = "system";

} // namespace

// Stops the test function when a helper has recorded a failure.
#define ACT(script) \
    do { \
        act(script); \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

// Each test function, and each data row, drives a freshly built, shown window through the
// inspector `ui`. Helpers record failures with QVERIFY, which returns only from the helper, so
// callers use ACT or check QTest::currentTestFailed() to stop.
class CalculatorTest : public QObject
{
    Q_OBJECT

private slots:
    // Records the default locale once, before any test sets another, so cleanup() can put it back.
    void initTestCase();
    // Every row starts from a new window in its start state: HbA1c mode, US units, empty input.
    void init();
    // Drops the inspector before the window it was built on, then restores the default locale so
    // that windows made by later tests do not start with a locale chosen in
    // localeDoesNotChangeNumbers.
    void cleanup();

    void calculationResults_data();
    void calculationResults();
    void keySequences_data();
    void keySequences();
    void modeAndUnitSwitches_data();
    void modeAndUnitSwitches();
    void clickOnCheckedModeButtonIsReported();
    void modeSwitchKeepsUnitSystem();
    void captions_data();
    void captions();
    void convertedTexts_data();
    void convertedTexts();
    void foreignButtonsOnDigitSlot();
    void turnedAwayInputChangesNothing_data();
    void turnedAwayInputChangesNothing();
    void localeDoesNotChangeNumbers_data();
    void localeDoesNotChangeNumbers();
    void keyboardTypesNothing();
    void keypadGeometry();
    void eraseKey();

private:
    // Replaces the window, also in the middle of a test, after which the new window reads the
    // current default locale.
    void recreateWindow();
    void act(const QString &script);
    void click(QAbstractButton *button);
    // Used before and after an action that must change nothing; two equal snapshots mean no
    // visible or internal state moved.
    QStringList snapshot() const;

    // Restored after each test because QLocale::setDefault is process-wide.
    QLocale originalDefaultLocale;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowInspector> ui;
};

void CalculatorTest::initTestCase()
{
    originalDefaultLocale = QLocale();
}

void CalculatorTest::init()
{
    recreateWindow();
}

void CalculatorTest::cleanup()
{
    ui.reset();
    window.reset();
    QLocale::setDefault(originalDefaultLocale);
}

void CalculatorTest::recreateWindow()
{
    // The old inspector goes first: assigning the new window destroys the old one, and the
    // inspector must not outlive it.
    ui.reset();
    window = std::make_unique<MainWindow>();
    ui = std::make_unique<MainWindowInspector>(*window);
    window->show();
    // Mouse clicks need an exposed window; a failure here only returns from this helper, so
    // callers that recreate mid-test check currentTestFailed().
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void CalculatorTest::click(QAbstractButton *button)
{
    QVERIFY(button);
    // A click on a hidden widget would reach nothing, and a row would pass without doing what it
    // says.
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

void CalculatorTest::act(const QString &script)
{
    // SkipEmptyParts lets an empty script, such as the captions start row, run no action at all.
    const QStringList actions = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &action : actions) {
        if (action == QLatin1String("eAG")) {
            click(ui->eagModeButton());
        } else if (action == QLatin1String("HbA1c")) {
            click(ui->hba1cModeButton());
        } else if (action == QLatin1String("UK")) {
            // The box must change state on every click; an unchanged box means the click landed
            // elsewhere and the row would test the wrong units.
            const bool wasChecked = ui->ukCheckBox()->isChecked();
            click(ui->ukCheckBox());
            QVERIFY2(ui->ukCheckBox()->isChecked() != wasChecked, "the click missed the box");
        } else if (action == EraseKeyText) {
            click(ui->eraseKey());
        } else {
            // Any other action is taken as a key text; an unknown one fails with its name instead
            // of clicking nothing.
            QPushButton *key = ui->key(action);
            QVERIFY2(key, qPrintable(QStringLiteral("no key %1").arg(action)));
            click(key);
        }
        // Stops at the first failed click so later actions do not run against a window in an
        // unexpected state.
        if (QTest::currentTestFailed())
            return;
        // Whatever happened, the state follows the switches the user sees.
        QCOMPARE(ui->useUkUnits(), ui->ukCheckBox()->isChecked());
        // The window's mode value and the checked button's id in the mode group must agree after
        // each action.
        QCOMPARE(int(ui->mode()), ui->modeGroup()->checkedId());
    }
}

// Everything a press could change: the typed text, the six labels and the result flag.
QStringList CalculatorTest::snapshot() const
{
    // The last entry tells whether a result is on show, which changes what the next key does even
    // when all labels match.
    return {ui->input(),
            ui->inputCaptionLabel()->text(),
            ui->inputValueLabel()->text(),
            ui->result1CaptionLabel()->text(),
            ui->result1ValueLabel()->text(),
            ui->result2CaptionLabel()->text(),
            ui->result2ValueLabel()->text(),
            ui->justCalculated() ? QStringLiteral("result on show") : QStringLiteral("entering")};
}

// One row per mode, unit system and typed number, with the two result labels expected after "=".
// In each eAG US row the second result is the first over about 18: 154.20 / 18 = 8.57.
void CalculatorTest::calculationResults_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("uk");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result1");
    QTest::addColumn<QString>("result2");

    const auto row = [](const char *mode, bool uk, const char *typed, const char *result1,
                        const char *result2) {
        // Tags read like "eAG US 7", naming mode, unit system and typed text.
        QTest::addRow("%s %s %s", mode, uk ? "UK" : "US", typed)
                << QString::fromLatin1(mode) << uk << QString::fromLatin1(typed)
                << QString::fromLatin1(result1) << QString::fromLatin1(result2);
    };
    row("eAG", false, "7", "154.20", "8.57");
    row("eAG", false, "6.5", "139.85", "7.77");
    row("eAG", false, "9.75", "233.13", "12.95");
    // A typed HbA1c of 1 % gives a negative eAG, shown with its sign and two decimals.
    row("eAG", false, "1", "-18.00", "-1.00");
    row("eAG", false, "1.63", "0.08", "0.00");
    row("eAG", false, "999.99", "28653.01", "1591.83");
    row("eAG", true, "53", "154.21", "8.57");
    row("eAG", true, "48", "141.09", "7.84");
    row("eAG", true, "1", "17.69", "0.98");
    row("HbA1c", false, "154", "6.99", "52.93");
    row("HbA1c", false, "144", "6.64", "49.13");
    row("HbA1c", false, "100", "5.11", "32.37");
    row("HbA1c", false, "1", "1.66", "-5.33");
    row("HbA1c", false, "999.99", "36.47", "375.12");
    // "-0.00" rather than "0.00": the sign of a value that rounds to zero is kept.
    row("HbA1c", false, "15", "2.15", "-0.00"); // a tiny negative keeps its sign
    row("HbA1c", true, "8", "6.65", "49.13");
    row("HbA1c", true, "8.56", "7.00", "52.96");
    row("HbA1c", true, "10", "7.90", "62.84");
}

void CalculatorTest::calculationResults()
{
    QFETCH(QString, mode);
    QFETCH(bool, uk);
    QFETCH(QString, typed);
    QFETCH(QString, result1);
    QFETCH(QString, result2);

    // The box first: the number is typed in UK units, and an empty input converts nothing.
    QStringList script;
    // Only eAG needs its button; the window starts in HbA1c mode.
    if (mode == QLatin1String("eAG"))
        script << QStringLiteral("eAG");
    // The box goes before the digits because a unit switch converts the typed text, and an empty
    // input converts nothing.
    if (uk)
        script << QStringLiteral("UK");
    // Each character of the typed text becomes one key click.
    for (QChar c : typed)
        script << QString(c);
    script << QStringLiteral("=");
    ACT(script.join(QLatin1Char(' ')));

    QCOMPARE(ui->result1ValueLabel()->text(), result1);
    QCOMPARE(ui->result2ValueLabel()->text(), result2);
    // The typed text stays as typed (6.5, not 6.50).
    QCOMPARE(ui->inputValueLabel()->text(), typed);
    QCOMPARE(ui->input(), typed);
    QVERIFY(ui->justCalculated());
}

// Entry rules: a lone leading zero is replaced, at most three integer digits and two decimals, one
// point, and results read "0" until "=" is pressed.
void CalculatorTest::keySequences_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("inputLabel");
    QTest::addColumn<QString>("result1");
    QTest::addColumn<QString>("result2");

    const auto row = [](const char *tag, const QString &keys, const char *input, const char *label,
                        const char *result1 = "0", const char *result2 = "0") {
        QTest::newRow(tag) << keys << QString::fromLatin1(input) << QString::fromLatin1(label)
                           << QString::fromLatin1(result1) << QString::fromLatin1(result2);
    };
    const QString erase = EraseKeyText;
    row("7", QStringLiteral("7"), "7", "7");
    row("lone zero replaced", QStringLiteral("0 5"), "5", "5");
    row("0 0", QStringLiteral("0 0"), "0", "0");
    row("zero before point stays", QStringLiteral("0 ."), "0.", "0.");
    row("point first", QStringLiteral("."), "0.", "0.");
    row("third decimal ignored", QStringLiteral(". 5 2 9"), "0.52", "0.52");
    row("fourth integer digit ignored", QStringLiteral("1 2 3 4"), "123", "123");
    row("longest number", QStringLiteral("1 2 3 . 4 5"), "123.45", "123.45");
    row("third decimal after three digits", QStringLiteral("1 2 3 . 4 5 6"), "123.45", "123.45");
    row("second point ignored", QStringLiteral("1 . ."), "1.", "1.");
    row("point never refused for length", QStringLiteral("9 9 9 ."), "999.", "999.");
    row("erase over 0.", QStringLiteral(". ") + erase, "0", "0");
    // The input can be empty while its label still shows "0"; the two are checked apart.
    row("erase to empty", QStringLiteral(". %1 %1").arg(erase), "", "0");
    row("erase on empty", QStringLiteral(". %1 %1 %1").arg(erase), "", "0");
    row("limit again without point", QStringLiteral("5 . %1 1 2 3").arg(erase), "512", "512");
    row("C", QStringLiteral("1 2 . 5 C"), "", "0");
    row("result", QStringLiteral("1 5 4 ="), "154", "154", "6.99", "52.93");
    // After a result, a digit or point starts a new number, while erase edits the shown one: "154"
    // becomes "15".
    row("digit after result", QStringLiteral("1 5 4 = 7"), "7", "7");
    row("point after result", QStringLiteral("1 5 4 = ."), "0.", "0.");
    row("erase after result", QStringLiteral("1 5 4 = ") + erase, "15", "15");
    row("C after result", QStringLiteral("1 5 4 = C"), "", "0");
    row("equals twice", QStringLiteral("1 5 4 = ="), "154", "154", "6.99", "52.93");
    // The limit counts from the new number, so "1 2 3 4" after a result gives "123".
    row("new number after result is limited afresh", QStringLiteral("1 5 4 = 1 2 3 4"), "123",
        "123");
}

void CalculatorTest::keySequences()
{
    QFETCH(QString, keys);
    QFETCH(QString, input);
    QFETCH(QString, inputLabel);
    QFETCH(QString, result1);
    QFETCH(QString, result2);

    ACT(keys);
    QCOMPARE(ui->input(), input);
    QCOMPARE(ui->inputValueLabel()->text(), inputLabel);
    QCOMPARE(ui->result1ValueLabel()->text(), result1);
    QCOMPARE(ui->result2ValueLabel()->text(), result2);
    // Every row ending in "=" here expects a non-zero first result, so "result on show" is true
    // for exactly those rows.
    QCOMPARE(ui->justCalculated(), result1 != QLatin1String("0"));
}

void CalculatorTest::modeAndUnitSwitches_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("inputLabel");
    QTest::addColumn<QString>("inputCaption");
    QTest::addColumn<QString>("result1");
    QTest::addColumn<QString>("result2");
    QTest::addColumn<bool>("resultOnShow");

    // Columns: the script, the input label and caption, both results, and whether a result is on
    // show afterwards.
    const auto row = [](const char *tag, const char *script, const char *label, const char *caption,
                        const char *result1, const char *result2, bool resultOnShow) {
        QTest::newRow(tag) << QString::fromUtf8(script) << QString::fromLatin1(label)
                           << QString::fromLatin1(caption) << QString::fromLatin1(result1)
                           << QString::fromLatin1(result2) << resultOnShow;
    };
    const char *hba1cUs = "Enter HbA1c below (%)";
    const char *hba1cUk = "Enter HbA1c below (mmol/mol)";
    const char *eagUs = "Enter eAG below (mg/dl)";
    const char *eagUk = "Enter eAG below (mmol/L)";

    // The mode: the text is kept and read as the other quantity; results go.
    row("mode switch keeps text", "1 5 4 eAG", "154", hba1cUs, "0", "0", false);
    row("mode switch clears result", "1 5 4 = eAG", "154", hba1cUs, "0", "0", false);
    // The kept "154" is read as HbA1c % in eAG mode, giving 4373.10 mg/dl.
    row("kept text read as HbA1c", "1 5 4 = eAG =", "154", hba1cUs, "4373.10", "242.95", true);
    row("checked mode button clears result", "1 5 4 = HbA1c", "154", eagUs, "0", "0", false);
    row("digit then continues the text", "1 5 = HbA1c 4", "154", eagUs, "0", "0", false);
    // After a mode switch a digit continues the kept text rather than starting anew: "15" plus "4"
    // is "154", and "154" plus "7" is refused at three digits.
    row("digit then meets the limit", "1 5 4 = HbA1c 7", "154", eagUs, "0", "0", false);
    // "6.5" kept across the second eAG click takes a further decimal, "6.51".
    row("checked eAG button", "eAG 6 . 5 = eAG 1", "6.51", hba1cUs, "0", "0", false);

    // The units, no result on show: the text is converted, results stay "0".
    row("7 % to UK", "eAG 7 UK", "53.01", hba1cUk, "0", "0", false);
    row("7 % to UK and back", "eAG 7 UK UK", "7.00", hba1cUs, "0", "0", false);
    row("154 mg/dl to UK", "1 5 4 UK", "8.56", eagUk, "0", "0", false);
    // 154 mg/dl becomes 8.56 mmol/L; converting 8.56 back gives 154.08, not 154, because the
    // rounded text is what is converted.
    row("154 mg/dl to UK and back", "1 5 4 UK UK", "154.08", eagUs, "0", "0", false);
    row("999.99 mmol/L to US", "UK 9 9 9 . 9 9 UK", "17999.82", eagUs, "0", "0", false);
    // 0.05 mg/dl rounds to "0.00" in mmol/L.
    row("0.05 mg/dl to UK", "0 . 0 5 UK", "0.00", eagUk, "0", "0", false);

    // The units with a result on show: recomputed from the converted text.
    row("154 = to UK", "1 5 4 = UK", "8.56", eagUk, "7.00", "52.96", true);
    row("154 = to UK and back", "1 5 4 = UK UK", "154.08", eagUs, "7.00", "52.96", true);
    row("7 = to UK", "eAG 7 = UK", "53.01", hba1cUk, "154.24", "8.57", true);
    row("7 = to UK and back", "eAG 7 = UK UK", "7.00", hba1cUs, "154.20", "8.57", true);

    // Nothing to convert: only the captions change, and a result on show goes.
    row("empty input", "UK", "0", eagUk, "0", "0", false);
    row("typed 0", "0 UK", "0", eagUk, "0", "0", false);
    row("typed 0.", "0 . UK", "0.", eagUk, "0", "0", false);
    row("erased to empty after a result", "1 5 4 = C UK", "0", eagUk, "0", "0", false);

    // A conversion to a negative value.
    row("2 % to UK", "eAG 2 UK", "-1.64", hba1cUk, "0", "0", false);
    // A negative text is left as it is when switching back, while the caption still changes.
    row("negative not converted back", "eAG 2 UK UK", "-1.64", hba1cUs, "0", "0", false);
    row("2 = to UK keeps results", "eAG 2 = UK", "-1.64", hba1cUk, "10.70", "0.59", true);
    // A result stays on show after the switch to UK, so the next digit or point starts a new
    // number.
    row("then a digit starts a new number", "eAG 2 = UK 5", "5", hba1cUk, "0", "0", false);
    row("then a point starts a new number", "eAG 2 = UK .", "0.", hba1cUk, "0", "0", false);
    row("then back to US clears results", "eAG 2 = UK UK", "-1.64", hba1cUs, "0", "0", false);
}

void CalculatorTest::modeAndUnitSwitches()
{
    QFETCH(QString, script);
    QFETCH(QString, inputLabel);
    QFETCH(QString, inputCaption);
    QFETCH(QString, result1);
    QFETCH(QString, result2);
    QFETCH(bool, resultOnShow);

    ACT(script);
    QCOMPARE(ui->inputValueLabel()->text(), inputLabel);
    QCOMPARE(ui->inputCaptionLabel()->text(), inputCaption);
    QCOMPARE(ui->result1ValueLabel()->text(), result1);
    QCOMPARE(ui->result2ValueLabel()->text(), result2);
    QCOMPARE(ui->justCalculated(), resultOnShow);
}

void CalculatorTest::clickOnCheckedModeButtonIsReported()
{
    ACT(QStringLiteral("1 5 ="));
    QVERIFY(ui->hba1cModeButton()->isChecked());
    QSignalSpy reported(ui->modeGroup(), &QButtonGroup::idClicked);

    ACT(QStringLiteral("HbA1c"));
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.first().first().toInt(), int(CalculateHbA1c));
    QVERIFY(ui->hba1cModeButton()->isChecked());
    QVERIFY(!ui->eagModeButton()->isChecked());
    QCOMPARE(ui->mode(), CalculateHbA1c);
    QCOMPARE(ui->input(), QStringLiteral("15"));
    QCOMPARE(ui->result1ValueLabel()->text(), QStringLiteral("0"));
    QVERIFY(!ui->justCalculated());
}

void CalculatorTest::modeSwitchKeepsUnitSystem()
{
    ACT(QStringLiteral("UK 8 = eAG"));
    QVERIFY(ui->ukCheckBox()->isChecked());
    QVERIFY(ui->useUkUnits());
    QCOMPARE(ui->mode(), CalculateEag);
    QCOMPARE(ui->input(), QStringLiteral("8"));
    QCOMPARE(ui->inputCaptionLabel()->text(), QStringLiteral("Enter HbA1c below (mmol/mol)"));

    ACT(QStringLiteral("HbA1c"));
    QVERIFY(ui->ukCheckBox()->isChecked());
    QCOMPARE(ui->mode(), CalculateHbA1c);
    QCOMPARE(ui->input(), QStringLiteral("8"));
    QCOMPARE(ui->inputCaptionLabel()->text(), QStringLiteral("Enter eAG below (mmol/L)"));
}

void CalculatorTest::captions_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result1");
    QTest::addColumn<QString>("result2");

    const QString eag1 = QStringLiteral("Calculated eAG (mg/dl)");
    const QString eag2 = QStringLiteral("Calculated eAG (mmol/L)");
    const QString a1c1 = QStringLiteral("NGSP HbA1c (%)");
    const QString a1c2 = QStringLiteral("IFCC HbA1c (mmol/mol)");

    QTest::newRow("start: HbA1c, US")
            << QString() << QStringLiteral("Enter eAG below (mg/dl)") << a1c1 << a1c2;
    QTest::newRow("HbA1c, UK") << QStringLiteral("UK") << QStringLiteral("Enter eAG below (mmol/L)")
                               << a1c1 << a1c2;
    QTest::newRow("eAG, US") << QStringLiteral("eAG") << QStringLiteral("Enter HbA1c below (%)")
                             << eag1 << eag2;
    QTest::newRow("eAG, UK") << QStringLiteral("eAG UK")
                             << QStringLiteral("Enter HbA1c below (mmol/mol)") << eag1 << eag2;
    QTest::newRow("eAG, UK, then US") << QStringLiteral("eAG UK UK")
                                      << QStringLiteral("Enter HbA1c below (%)") << eag1 << eag2;
    QTest::newRow("UK, then eAG") << QStringLiteral("UK eAG")
                                  << QStringLiteral("Enter HbA1c below (mmol/mol)") << eag1 << eag2;
    QTest::newRow("eAG, then HbA1c") << QStringLiteral("eAG HbA1c")
                                     << QStringLiteral("Enter eAG below (mg/dl)") << a1c1 << a1c2;
}

void CalculatorTest::captions()
{
    QFETCH(QString, script);
    QFETCH(QString, input);
    QFETCH(QString, result1);
    QFETCH(QString, result2);

    ACT(script);
    QCOMPARE(ui->inputCaptionLabel()->text(), input);
    QCOMPARE(ui->result1CaptionLabel()->text(), result1);
    QCOMPARE(ui->result2CaptionLabel()->text(), result2);
}

void CalculatorTest::convertedTexts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("input");

    // 99.99 mmol/L becomes 1799.82 mg/dl, more digits than a user can type.
    const QString big = QStringLiteral("UK 9 9 . 9 9 UK");
    // 2 % becomes -1.64 mmol/mol.
    const QString negative = QStringLiteral("eAG 2 UK");
    const QString erase = EraseKeyText;

    QTest::newRow("1799.82") << big << QStringLiteral("1799.82");
    // Four integer digits and two decimals: a further digit is refused.
    QTest::newRow("1799.82: digit ignored") << big + QStringLiteral(" 5") << "1799.82";
    QTest::newRow("1799.82: erase") << big + QLatin1Char(' ') + erase << "1799.8";
    // After one erase "1799.8" has one decimal, so a digit is taken again.
    QTest::newRow("1799.82: erase, digit")
            << QStringLiteral("%1 %2 5").arg(big, erase) << "1799.85";
    QTest::newRow("1799.82: three erases")
            << QStringLiteral("%1 %2 %2 %2").arg(big, erase) << "1799";
    // Still four integer digits, more than three, so a digit is refused, yet a point is taken
    // because a point is never refused for length.
    QTest::newRow("1799: digit ignored")
            << QStringLiteral("%1 %2 %2 %2 5").arg(big, erase) << "1799";
    QTest::newRow("1799: point taken, then a digit")
            << QStringLiteral("%1 %2 %2 %2 . 5").arg(big, erase) << "1799.5";
    QTest::newRow("-1.64") << negative << "-1.64";
    QTest::newRow("-1.64: digit ignored") << negative + QStringLiteral(" 5") << "-1.64";
    // "-1.64" already holds a point, so another changes nothing.
    QTest::newRow("-1.64: point changes nothing") << negative + QStringLiteral(" .") << "-1.64";
    QTest::newRow("-1.64: erase") << negative + QLatin1Char(' ') + erase << "-1.6";
    QTest::newRow("-1.64: erase, digit")
            << QStringLiteral("%1 %2 5").arg(negative, erase) << "-1.65";
    // Four erases leave only the sign, which stays as the input.
    QTest::newRow("-1.64: erase down to the sign")
            << QStringLiteral("%1 %2 %2 %2 %2").arg(negative, erase) << "-";
}

void CalculatorTest::convertedTexts()
{
    QFETCH(QString, script);
    QFETCH(QString, input);

    ACT(script);
    QCOMPARE(ui->input(), input);
    QCOMPARE(ui->inputValueLabel()->text(), input);
    QCOMPARE(ui->result1ValueLabel()->text(), QStringLiteral("0"));
    QCOMPARE(ui->result2ValueLabel()->text(), QStringLiteral("0"));
}

// The slot is found by its position, the first method MainWindow declares; the name check makes
// any reordering fail here instead of wiring another slot. The slot acts on the clicked button's
// text, so a "=" button computes a result through it.
void CalculatorTest::foreignButtonsOnDigitSlot()
{
    // The window's first own slot is the digit slot; connect to it through the meta-object,
    // as a key built elsewhere would be wired.
    const QMetaObject &meta = MainWindow::staticMetaObject;
    const QMetaMethod digitSlot = meta.method(meta.methodOffset());
    QCOMPARE(digitSlot.name(), QByteArray("digitPressed"));
    const QMetaMethod clicked = QMetaMethod::fromSignal(&QAbstractButton::clicked);

    QPushButton point(QStringLiteral("."));
    QPushButton equals(QStringLiteral("="));
    QPushButton five(QStringLiteral("5"));
    QCheckBox notAPushButton(QStringLiteral("5"));
    for (QAbstractButton *button :
         std::initializer_list<QAbstractButton *> {&point, &equals, &five, &notAPushButton})
        QVERIFY(QObject::connect(button, clicked, window.get(), digitSlot));

    ACT(QStringLiteral("eAG 7"));
    // Clicked directly, not through act(), so no state check runs between these steps.
    equals.click();
    QCOMPARE(ui->result1ValueLabel()->text(), QStringLiteral("154.20"));
    QCOMPARE(ui->result2ValueLabel()->text(), QStringLiteral("8.57"));
    QVERIFY(ui->justCalculated());

    // A result was on show, so the point starts the new number "0." and the result labels return
    // to "0".
    point.click(); // after a result: a new number
    QCOMPARE(ui->input(), QStringLiteral("0."));
    QCOMPARE(ui->inputValueLabel()->text(), QStringLiteral("0."));
    QCOMPARE(ui->result1ValueLabel()->text(), QStringLiteral("0"));
    QVERIFY(!ui->justCalculated());

    five.click();
    point.click(); // a second point is ignored
    QCOMPARE(ui->inputValueLabel()->text(), QStringLiteral("0.5"));

    // Only push buttons are keys; a direct call has no key at all.
    const QStringList before = snapshot();
    // A check box with a digit text and a call with no sending button at all both leave the
    // snapshot unchanged.
    notAPushButton.click();
    QCOMPARE(snapshot(), before);
    QVERIFY(digitSlot.invoke(window.get(), Qt::DirectConnection));
    QCOMPARE(snapshot(), before);
}

void CalculatorTest::turnedAwayInputChangesNothing_data()
{
    QTest::addColumn<QString>("script");

    QTest::newRow("empty") << QString();
    QTest::newRow("typed 0") << QStringLiteral("0");
    QTest::newRow("typed 0.") << QStringLiteral("0 .");
    QTest::newRow("typed 0.00") << QStringLiteral("0 . 0 0");
    QTest::newRow("cleared after a result") << QStringLiteral("1 5 4 = C");
    QTest::newRow("0.00 from a unit switch") << QStringLiteral("0 . 0 5 UK");
    QTest::newRow("negative from a unit switch") << QStringLiteral("eAG 2 UK");
    QTest::newRow("negative, result on show") << QStringLiteral("eAG 2 = UK");
    QTest::newRow("only a sign left") << QStringLiteral("eAG 2 UK %1 %1 %1 %1").arg(EraseKeyText);
}

void CalculatorTest::turnedAwayInputChangesNothing()
{
    QFETCH(QString, script);

    ACT(script);
    const QStringList before = snapshot();
    // "=" on these inputs must not clear, compute or change the result flag.
    ACT(QStringLiteral("="));
    QCOMPARE(snapshot(), before);
}

void CalculatorTest::localeDoesNotChangeNumbers_data()
{
    QTest::addColumn<QString>("locale");

    // Comma decimals with point or space grouping, apostrophe grouping, native digits, each
    // made the default locale; then the system locale itself, which the comma-locale run of
    // this suite makes de_DE.UTF-8 for both Qt and the C library.
    for (const char *locale : {"de_DE", "fr_FR", "de_CH", "ar_EG", SystemLocale})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void CalculatorTest::localeDoesNotChangeNumbers()
{
    QFETCH(QString, locale);

    if (locale == QLatin1String(SystemLocale)) {
        // Qt reads the locale from the environment by itself; the C library has it only when
        // the locale is installed. Either one missing would test a point locale in disguise.
        const QString cLibraryPoint = QString::fromLocal8Bit(std::localeconv()->decimal_point);
        const bool commaSystem = QLocale::system().decimalPoint() == QLatin1String(",") &&
                cLibraryPoint == QLatin1String(",");
        if (!commaSystem) {
            // When the environment variable asks for a comma locale, a point locale is a failure,
            // not a skip, so a run meant for comma decimals cannot pass quietly.
            QVERIFY2(!qEnvironmentVariableIsSet("PELLIDOR_EXPECT_COMMA_LOCALE"),
                     qPrintable(QStringLiteral("no comma-decimal system locale: Qt writes \"%1\", "
                                               "the C library \"%2\" (LC_NUMERIC %3); install "
                                               "it with the locales package and locale-gen")
                                        .arg(QLocale::system().decimalPoint(), cLibraryPoint,
                                             QString::fromLocal8Bit(
                                                     std::setlocale(LC_NUMERIC, nullptr)))));
            QSKIP("the system locale writes a decimal point");
        }
        // With no default set, a default-constructed QLocale follows the system locale.
        QCOMPARE(QLocale().decimalPoint(), QLocale::system().decimalPoint());
    } else {
        const QLocale chosen(locale);
        // Only a locale that writes this number its own way can show a fault.
        QVERIFY(chosen.toString(28653.01, 'f', 2) != QLatin1String("28653.01"));
        QLocale::setDefault(chosen); // every window made from now on starts with it
    }

    const struct
    {
        const char *script;
        const char *input;
        const char *result1;
        const char *result2;
    } cases[] = {
            // A typed point, and results that a locale would group.
            {"eAG 9 9 9 . 9 9 =", "999.99", "28653.01", "1591.83"},
            // Negative results.
            {"eAG 1 =", "1", "-18.00", "-1.00"},
            // A converted text, parsed again for the results.
            {"1 5 4 = UK", "8.56", "7.00", "52.96"},
            // Converted texts that a locale would group or sign its own way.
            {"UK 9 9 9 . 9 9 UK", "17999.82", "0", "0"},
            {"eAG 2 UK", "-1.64", "0", "0"},
    };
    for (const auto &c : cases) {
        // Each case gets a new window built after the default was set, and without a result left
        // over from the previous case.
        recreateWindow();
        if (QTest::currentTestFailed())
            return;
        ACT(QString::fromLatin1(c.script));
        const QStringList shown = {ui->inputValueLabel()->text(), ui->result1ValueLabel()->text(),
                                   ui->result2ValueLabel()->text()};
        const QStringList expected = {QString::fromLatin1(c.input), QString::fromLatin1(c.result1),
                                      QString::fromLatin1(c.result2)};
        // The whole set of three labels is compared at once, and the message names the script and
        // what was shown.
        QVERIFY2(shown == expected,
                 qPrintable(QStringLiteral("%1: shown %2").arg(c.script, shown.join(" | "))));
    }
}

void CalculatorTest::keyboardTypesNothing()
{
    // A result on show, so that any reaction of the entry rules would show.
    ACT(QStringLiteral("1 5 ="));
    // No key has the focus: a focused push button reacts to the keyboard as Qt makes it.
    window->activateWindow();
    // Activation can fail on some platforms; the focus check and the platform-window key presses
    // then do not run.
    const bool active = QTest::qWaitForWindowActive(window.get());
    // With focus on the central widget no key has focus, so no focused push button can react to
    // the keyboard by itself.
    window->centralWidget()->setFocus();
    if (active)
        QCOMPARE(QApplication::focusWidget(), window->centralWidget());
    const QStringList before = snapshot();

    // A shortcut clicks its button only after a short press animation, but it presses the
    // button at once: a press seen here is a click on its way.
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    // The spies below are attached to every button the window holds, keypad, mode buttons and box
    // included.
    QVERIFY(buttons.size() >= 14 + 2 + 2 + 1);
    std::vector<std::unique_ptr<QSignalSpy>> presses;
    for (QAbstractButton *button : buttons)
        presses.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::pressed));

    const Qt::Key keys[] = {Qt::Key_7,      Qt::Key_0,      Qt::Key_Period, Qt::Key_Comma,
                            Qt::Key_C,      Qt::Key_Equal,  Qt::Key_Plus,   Qt::Key_Backspace,
                            Qt::Key_Delete, Qt::Key_Return, Qt::Key_Enter,  Qt::Key_Escape};
    for (Qt::Key key : keys) {
        // Each key goes to the central widget, the window, the window with Shift, and when active
        // through the platform window.
        QTest::keyClick(window->centralWidget(), key);
        QTest::keyClick(window.get(), key);
        QTest::keyClick(window.get(), key, Qt::ShiftModifier);
        if (active) {
            // Through the platform window, as a real key press arrives.
            QTest::keyClick(window->windowHandle(), key);
        }
    }
    for (int i = 0; i < buttons.size(); ++i) {
        const QByteArray name = buttons.at(i)->text().toUtf8();
        QVERIFY2(presses.at(i)->isEmpty(), name.constData());
        // A button still down would be a shortcut's click waiting for its press animation to end.
        QVERIFY2(!buttons.at(i)->isDown(), name.constData());
    }
    QCOMPARE(snapshot(), before);
}

void CalculatorTest::keypadGeometry()
{
    // The expected keypad, row by row; null cells hold a widget that is not a push button.
    const char *const cells[4][4] = {{"7", "8", "9", "C"},
                                     {"4", "5", "6", "\u232B"},
                                     {"1", "2", "3", "="},
                                     {"0", ".", nullptr, nullptr}};
    QGridLayout *grid = ui->keypadLayout();
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->columnCount(), 4);
    // 16 items fill the 4 x 4 grid, 14 keys and two other widgets.
    QCOMPARE(grid->count(), 16);
    QCOMPARE(grid->horizontalSpacing(), 10);
    QCOMPARE(grid->verticalSpacing(), 10);

    QWidget *container = grid->parentWidget();
    QVERIFY(container);
    int keyCount = 0;
    QWidget *topLeft = grid->itemAtPosition(0, 0)->widget();
    QVERIFY(topLeft);
    // All positions are taken relative to the top-left cell within the keypad's container.
    const QPoint origin = topLeft->mapTo(container, QPoint(0, 0));

    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            QLayoutItem *item = grid->itemAtPosition(row, column);
            QVERIFY(item);
            QWidget *cell = item->widget();
            QVERIFY(cell);
            const QByteArray where = QByteArray::number(row) + ',' + QByteArray::number(column);
            QVERIFY2(cell->isVisible(), where);
            // Every cell, filler or key, has the same fixed size.
            QCOMPARE(cell->size(), QSize(70, 54));
            // 70 + 10 across, 54 + 10 down.
            QCOMPARE(cell->mapTo(container, QPoint(0, 0)), origin + QPoint(column * 80, row * 64));

            auto *key = qobject_cast<QPushButton *>(cell);
            if (!cells[row][column]) {
                QVERIFY2(!key, where);
                continue;
            }
            QVERIFY2(key, where);
            ++keyCount;
            // The erase key is checked by identity because its text depends on the font.
            if (row == 1 && column == 3)
                QCOMPARE(key, ui->eraseKey()); // its text depends on the font; see eraseKey
            else
                QCOMPARE(key->text(), QString::fromUtf8(cells[row][column]));
        }
    }
    QCOMPARE(keyCount, 14);

    // 4 x 70 + 3 x 10 = 310 across and 4 x 54 + 3 x 10 = 246 down, centred in the container.
    const int left = origin.x();
    // The right margin is what is left of the container's width after the left margin and the
    // 310-pixel keypad.
    const int right = container->width() - (left + 310);
    // One pixel of difference allows an odd leftover width to be split unevenly.
    QVERIFY2(qAbs(left - right) <= 1,
             qPrintable(QStringLiteral("left %1, right %2").arg(left).arg(right)));
    QVERIFY(left > 0);
}

void CalculatorTest::eraseKey()
{
    QPushButton *erase = ui->eraseKey();
    QVERIFY(erase);
    // The function buttons are C then erase, and erase is not among the digit buttons.
    QCOMPARE(ui->functionButtons().size(), 2);
    QCOMPARE(ui->functionButtons().at(0)->text(), QStringLiteral("C"));
    QCOMPARE(ui->functionButtons().at(1), erase);
    QVERIFY(!ui->digitButtons().contains(erase));
    QCOMPARE(ui->keypadLayout()->itemAtPosition(1, 3)->widget(), erase);

    // The glyph is kept when the 16-pixel key font measures it.
    QFont measured = erase->font();
    measured.setPixelSize(16);
    // A zero advance means the key font cannot show the glyph; the key then reads "<-" at 14
    // pixels instead of the glyph at 16.
    const bool glyphShows = QFontMetrics(measured).horizontalAdvance(EraseKeyText) != 0;
    QCOMPARE(erase->text(), glyphShows ? EraseKeyText : QStringLiteral("<-"));
    QCOMPARE(erase->font().pixelSize(), glyphShows ? 16 : 14);
    QCOMPARE(erase->font().weight(), QFont::Medium);

    // Erase after "12." removes the point, leaving "12".
    ACT(QStringLiteral("1 2 ."));
    click(erase);
    QCOMPARE(ui->inputValueLabel()->text(), QStringLiteral("12"));
}

PELLIDOR_TEST_MAIN(CalculatorTest)

#include "tst_calculator.moc"
