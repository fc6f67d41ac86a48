// The conversion formulas and the number format, without a window.
//
// Expected doubles were worked out once, outside this program, with correctly rounded double
// arithmetic, and are written here as literals. Doubles are compared exactly (by their 17-digit
// text), never fuzzily. How the numbers look under other locales is checked through the window,
// in tst_calculator.

#include "conversions.h"
#include "numberformat.h"
#include "testsupport.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <climits>

namespace {

// A double written so that two texts are equal exactly when the doubles are.
QString exact(double value)
{
    return QString::number(value, 'g', 17);
}

enum class Formula {
    A1cToEagUs,
    A1cToEagUk,
    EagToA1cUs,
    EagToA1cUk,
    MgdlToMmol,
    MmolToMgdl,
    IfccToNgsp,
    NgspToIfcc
};

double computedByProgram(Formula formula, double v)
{
    switch (formula) {
    case Formula::A1cToEagUs:
        return a1cToEag(v, 0);
    case Formula::A1cToEagUk:
        return a1cToEag(v, 1);
    case Formula::EagToA1cUs:
        return eagToA1c(v, 0);
    case Formula::EagToA1cUk:
        return eagToA1c(v, 1);
    case Formula::MgdlToMmol:
        return mgdlToMmol(v);
    case Formula::MmolToMgdl:
        return mmolToMgdl(v);
    case Formula::IfccToNgsp:
        return ifccToNgsp(v);
    case Formula::NgspToIfcc:
        return ngspToIfcc(v);
    }
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Formula)

class ConversionsTest : public QObject
{
    Q_OBJECT

private slots:
    void knownDoubles_data();
    void knownDoubles();
    void ukFormsAreTheChainedSingleSteps_data();
    void ukFormsAreTheChainedSingleSteps();
    void unitSelector_data();
    void unitSelector();

    void format_data();
    void format();
};

void ConversionsTest::knownDoubles_data()
{
    QTest::addColumn<Formula>("formula");
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("expected");

    // Every formula has at least one argument where each slip in how it is evaluated gives
    // another double: a fused multiply-add at any step, a multiplication by a reciprocal in
    // place of a division, operations regrouped or constants folded together, the slope and
    // intercept of one direction of the master equation derived from the other. A wrong
    // constant changes every row of its formula.
    QTest::newRow("6.5 % -> mg/dl is just below 139.85")
            << Formula::A1cToEagUs << 6.5 << 139.84999999999997;
    QTest::newRow("9.75 % -> mg/dl is exactly 233.125") << Formula::A1cToEagUs << 9.75 << 233.125;
    QTest::newRow("unfused a1cToEag") << Formula::A1cToEagUs << 1.07 << -15.991000000000003;
    QTest::newRow("0 % -> mg/dl is the bare intercept") << Formula::A1cToEagUs << 0.0 << -46.7;
    QTest::newRow("53 mmol/mol -> mmol/L") << Formula::A1cToEagUk << 53.0 << 8.567368222222221;
    QTest::newRow("48 mmol/mol -> mmol/L") << Formula::A1cToEagUk << 48.0 << 7.8380693333333324;
    QTest::newRow("unfused a1cToEag UK") << Formula::A1cToEagUk << 0.66 << 0.9330674533333337;
    QTest::newRow("true division by 28.7") << Formula::EagToA1cUs << 0.05 << 1.6289198606271778;
    QTest::newRow("7 mg/dl -> %, sum before division")
            << Formula::EagToA1cUs << 7.0 << 1.8710801393728225;
    QTest::newRow("-46.7 mg/dl -> 0 %") << Formula::EagToA1cUs << -46.7 << 0.0;
    QTest::newRow("8.56 mmol/L -> mmol/mol") << Formula::EagToA1cUk << 8.56 << 52.964299651567956;
    QTest::newRow("10 mmol/L -> mmol/mol") << Formula::EagToA1cUk << 10.0 << 62.835574912891985;
    QTest::newRow("unfused eagToA1c UK") << Formula::EagToA1cUk << 1.07 << 1.619958188153312;
    QTest::newRow("true division by 18") << Formula::MgdlToMmol << 0.11 << 0.006111111111111111;
    QTest::newRow("negative mg/dl") << Formula::MgdlToMmol << -18.0 << -1.0;
    QTest::newRow("negative mmol/L") << Formula::MmolToMgdl << -1.64 << -29.52;
    QTest::newRow("true multiplication by 18") << Formula::MmolToMgdl << 0.38 << 6.84;
    QTest::newRow("unfused ifccToNgsp") << Formula::IfccToNgsp << 0.66 << 2.2123768000000004;
    QTest::newRow("unfused ngspToIfcc") << Formula::NgspToIfcc << 0.38 << -19.346600000000002;
    QTest::newRow("7 % -> mmol/mol is just below 53.01")
            << Formula::NgspToIfcc << 7.0 << 53.00999999999999;
    QTest::newRow("0 % -> mmol/mol is the bare intercept") << Formula::NgspToIfcc << 0.0 << -23.5;
}

void ConversionsTest::knownDoubles()
{
    QFETCH(Formula, formula);
    QFETCH(double, v);
    QFETCH(double, expected);
    QCOMPARE(exact(computedByProgram(formula, v)), exact(expected));
}

void ConversionsTest::ukFormsAreTheChainedSingleSteps_data()
{
    QTest::addColumn<double>("v");
    for (double v : {1.0, 8.0, 8.56, 10.0, 48.0, 53.0, 53.01, 0.66, 999.99, 0.0, -1.64})
        QTest::addRow("%s", qPrintable(exact(v))) << v;
}

void ConversionsTest::ukFormsAreTheChainedSingleSteps()
{
    QFETCH(double, v);
    QCOMPARE(exact(a1cToEag(v, 1)), exact(mgdlToMmol(a1cToEag(ifccToNgsp(v), 0))));
    QCOMPARE(exact(eagToA1c(v, 1)), exact(ngspToIfcc(eagToA1c(mmolToMgdl(v), 0))));
}

void ConversionsTest::unitSelector_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<double>("eag");
    QTest::addColumn<double>("a1c");

    // 53 and 8.56 give clearly different results in the two unit systems: 53 % is 1474.4 mg/dl
    // and 53 mmol/mol 8.57 mmol/L; 8.56 mg/dl is 1.93 % and 8.56 mmol/L 52.96 mmol/mol.
    const double usEag = 1474.3999999999999;
    const double usA1c = 1.9254355400696865;
    const double ukEag = 8.567368222222221;
    const double ukA1c = 52.964299651567956;
    QTest::newRow("1 is UK") << 1 << ukEag << ukA1c;
    QTest::newRow("0 is US") << 0 << usEag << usA1c;
    QTest::newRow("2 is US") << 2 << usEag << usA1c;
    QTest::newRow("3 is US") << 3 << usEag << usA1c;
    QTest::newRow("-1 is US") << -1 << usEag << usA1c;
    QTest::newRow("INT_MAX is US") << INT_MAX << usEag << usA1c;
    QTest::newRow("INT_MIN is US") << INT_MIN << usEag << usA1c;
}

void ConversionsTest::unitSelector()
{
    QFETCH(int, selector);
    QFETCH(double, eag);
    QFETCH(double, a1c);
    QCOMPARE(exact(a1cToEag(53, selector)), exact(eag));
    QCOMPARE(exact(eagToA1c(8.56, selector)), exact(a1c));
}

void ConversionsTest::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exact half goes away from zero") << 233.125 << QStringLiteral("233.13");
    QTest::newRow("negative exact half") << -233.125 << QStringLiteral("-233.13");
    QTest::newRow("small exact half") << 0.125 << QStringLiteral("0.13");
    QTest::newRow("nearest, not truncated") << 139.84999999999997 << QStringLiteral("139.85");
    QTest::newRow("2.675 lies below the half") << 2.675 << QStringLiteral("2.67");
    QTest::newRow("1.005 lies below the half") << 1.005 << QStringLiteral("1.00");
    QTest::newRow("0.005 lies above the half") << 0.005 << QStringLiteral("0.01");
    QTest::newRow("mmol/L of 1.63 %") << 0.004499999999999776 << QStringLiteral("0.00");
    QTest::newRow("whole negative") << -18.0 << QStringLiteral("-18.00");
    QTest::newRow("whole positive") << 7.0 << QStringLiteral("7.00");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.00");
    QTest::newRow("tiny negative keeps its sign") << -0.001 << QStringLiteral("-0.00");
    QTest::newRow("tiny negative below the half") << -0.004999 << QStringLiteral("-0.00");
    QTest::newRow("far below a cent") << -1e-300 << QStringLiteral("-0.00");
    QTest::newRow("no grouping") << 28653.01 << QStringLiteral("28653.01");
    QTest::newRow("no grouping, millions") << 1234567.891 << QStringLiteral("1234567.89");
    QTest::newRow("no exponent") << 1e20 << QStringLiteral("100000000000000000000.00");
    QTest::newRow("converted 999.99 mmol/L") << 17999.82 << QStringLiteral("17999.82");
}

void ConversionsTest::format()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatResult(value), expected);
    QCOMPARE(formatConvertedInput(value), expected);
}

PELLIDOR_TEST_MAIN(ConversionsTest)

#include "tst_conversions.moc"
