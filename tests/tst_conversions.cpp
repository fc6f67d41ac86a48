// The conversion formulas and the number format, without a window.
//
// Expected doubles are worked out here, one operation at a time, each intermediate forced
// through a volatile so that the compiler can neither fuse a multiply-add nor keep extra
// precision. Doubles are compared exactly (by their 17-digit text), never fuzzily.

#include "conversions.h"
#include "numberformat.h"
#include "testsupport.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTest>

#include <climits>

namespace {

// Rounds to a double and hides the value from the optimiser.
double held(double value)
{
    volatile double stored = value;
    return stored;
}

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

// The published formulas, each operation rounded before the next.
double computedHere(Formula formula, double v)
{
    switch (formula) {
    case Formula::A1cToEagUs:
        return held(held(v * 28.7) - 46.7);
    case Formula::A1cToEagUk:
        return held(held(held(held(held(v * 0.09148) + 2.152) * 28.7) - 46.7) / 18);
    case Formula::EagToA1cUs:
        return held(held(v + 46.7) / 28.7);
    case Formula::EagToA1cUk:
        return held(held(held(held(held(v * 18) + 46.7) / 28.7) * 10.93) - 23.5);
    case Formula::MgdlToMmol:
        return held(v / 18);
    case Formula::MmolToMgdl:
        return held(v * 18);
    case Formula::IfccToNgsp:
        return held(held(v * 0.09148) + 2.152);
    case Formula::NgspToIfcc:
        return held(held(v * 10.93) - 23.5);
    }
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Formula)

class ConversionsTest : public QObject
{
    Q_OBJECT

private slots:
    void formulas_data();
    void formulas();
    void knownDoubles_data();
    void knownDoubles();
    void ukFormsAreTheChainedSingleSteps_data();
    void ukFormsAreTheChainedSingleSteps();
    void unitSelector_data();
    void unitSelector();

    void format_data();
    void format();
    void formatIgnoresDefaultLocale_data();
    void formatIgnoresDefaultLocale();
};

void ConversionsTest::formulas_data()
{
    QTest::addColumn<Formula>("formula");
    QTest::addColumn<double>("v");

    // Besides everyday values, each formula gets arguments where a fused multiply-add, or a
    // multiplication by a reciprocal in place of the division, gives a different double
    // (1.07, 0.38, 0.66, 0.11 and 0.05), and zero and negative arguments, which go through
    // the same formula unchecked.
    const struct
    {
        const char *name;
        Formula formula;
    } formulas[] = {
            {"a1cToEag US", Formula::A1cToEagUs}, {"a1cToEag UK", Formula::A1cToEagUk},
            {"eagToA1c US", Formula::EagToA1cUs}, {"eagToA1c UK", Formula::EagToA1cUk},
            {"mgdlToMmol", Formula::MgdlToMmol},  {"mmolToMgdl", Formula::MmolToMgdl},
            {"ifccToNgsp", Formula::IfccToNgsp},  {"ngspToIfcc", Formula::NgspToIfcc},
    };
    const double arguments[] = {7,    6.5,  9.75, 53,   8.56, 154, 999.99, 1.07,
                                0.38, 0.66, 0.11, 0.05, 0,    -1,  -46.7,  -17.5};
    for (const auto &f : formulas) {
        for (double v : arguments) {
            QTest::addRow("%s(%s)", f.name, qPrintable(exact(v))) << f.formula << v;
        }
    }
}

void ConversionsTest::formulas()
{
    QFETCH(Formula, formula);
    QFETCH(double, v);
    QCOMPARE(exact(computedByProgram(formula, v)), exact(computedHere(formula, v)));
}

void ConversionsTest::knownDoubles_data()
{
    QTest::addColumn<Formula>("formula");
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("expected");

    // Worked out once, outside this program, with correctly rounded double arithmetic.
    QTest::newRow("6.5 % -> mg/dl is just below 139.85")
            << Formula::A1cToEagUs << 6.5 << 139.84999999999997;
    QTest::newRow("9.75 % -> mg/dl is exactly 233.125") << Formula::A1cToEagUs << 9.75 << 233.125;
    QTest::newRow("unfused a1cToEag") << Formula::A1cToEagUs << 1.07 << -15.991000000000003;
    QTest::newRow("unfused ngspToIfcc") << Formula::NgspToIfcc << 0.38 << -19.346600000000002;
    QTest::newRow("unfused ifccToNgsp") << Formula::IfccToNgsp << 0.66 << 2.2123768000000004;
    QTest::newRow("true division by 18") << Formula::MgdlToMmol << 0.11 << 0.006111111111111111;
    QTest::newRow("true division by 28.7") << Formula::EagToA1cUs << 0.05 << 1.6289198606271778;
    QTest::newRow("53 mmol/mol -> mmol/L") << Formula::A1cToEagUk << 53.0 << 8.567368222222221;
    QTest::newRow("48 mmol/mol -> mmol/L") << Formula::A1cToEagUk << 48.0 << 7.8380693333333324;
    QTest::newRow("8.56 mmol/L -> mmol/mol") << Formula::EagToA1cUk << 8.56 << 52.964299651567956;
    QTest::newRow("10 mmol/L -> mmol/mol") << Formula::EagToA1cUk << 10.0 << 62.835574912891985;
    QTest::newRow("0 % -> mg/dl is the bare intercept") << Formula::A1cToEagUs << 0.0 << -46.7;
    QTest::newRow("0 % -> mmol/mol is the bare intercept") << Formula::NgspToIfcc << 0.0 << -23.5;
    QTest::newRow("negative mg/dl") << Formula::MgdlToMmol << -18.0 << -1.0;
    QTest::newRow("negative mmol/L") << Formula::MmolToMgdl << -1.64 << -29.52;
    QTest::newRow("-46.7 mg/dl -> 0 %") << Formula::EagToA1cUs << -46.7 << 0.0;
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
    QTest::addColumn<bool>("uk");

    QTest::newRow("1 is UK") << 1 << true;
    QTest::newRow("0 is US") << 0 << false;
    QTest::newRow("2 is US") << 2 << false;
    QTest::newRow("-1 is US") << -1 << false;
    QTest::newRow("INT_MAX is US") << INT_MAX << false;
    QTest::newRow("INT_MIN is US") << INT_MIN << false;
}

void ConversionsTest::unitSelector()
{
    QFETCH(int, selector);
    QFETCH(bool, uk);

    // 53 and 8.56 give clearly different results in the two unit systems.
    const double eag = a1cToEag(53, selector);
    const double a1c = eagToA1c(8.56, selector);
    QCOMPARE(exact(eag), exact(computedHere(uk ? Formula::A1cToEagUk : Formula::A1cToEagUs, 53)));
    QCOMPARE(exact(a1c), exact(computedHere(uk ? Formula::EagToA1cUk : Formula::EagToA1cUs, 8.56)));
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

void ConversionsTest::formatIgnoresDefaultLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Comma decimals with point or space grouping, apostrophe grouping, native digits.
    const struct
    {
        const char *name;
        QLocale locale;
    } locales[] = {
            {"German", QLocale(QLocale::German, QLocale::Germany)},
            {"French", QLocale(QLocale::French, QLocale::France)},
            {"Swiss German", QLocale(QLocale::German, QLocale::Switzerland)},
            {"Arabic", QLocale(QLocale::Arabic, QLocale::Egypt)},
    };
    const struct
    {
        double value;
        const char *text;
    } values[] = {{154.2, "154.20"}, {233.125, "233.13"},    {-18.0, "-18.00"},
                  {-0.001, "-0.00"}, {28653.01, "28653.01"}, {1234567.891, "1234567.89"}};
    for (const auto &l : locales) {
        for (const auto &v : values) {
            QTest::addRow("%s %s", l.name, v.text)
                    << l.locale << v.value << QString::fromLatin1(v.text);
        }
    }
}

void ConversionsTest::formatIgnoresDefaultLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(QString, expected);

    const QLocale previous;
    QLocale::setDefault(locale);
    const QString result = formatResult(value);
    const QString converted = formatConvertedInput(value);
    QLocale::setDefault(previous);

    QCOMPARE(result, expected);
    QCOMPARE(converted, expected);
}

PELLIDOR_TEST_MAIN(ConversionsTest)

#include "tst_conversions.moc"
