// The display card keeps every figure and caption whole. A unit switch can make the typed
// value far longer than the keypad types (17999.82, 196714.53, then hundreds of digits and
// "inf"); such a figure is drawn smaller, and shortened with an ellipsis below the smallest
// readable size, but never cut off at the left edge of its label. Ordinary figures stay at
// their own sizes and sheets.
//
// Keys and boxes are clicked as a user clicks them; a script is a list of actions separated by
// blanks: a key text, "eAG" or "HbA1c" for a mode button, "UK" for the unit box, "Dark" for
// the Dark Mode box.

#include "figurefit.h"
#include "mainwindow.h"
#include "mainwindowinspector.h"
#include "startup.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

const QChar Ellipsis(0x2026);
const QString EraseKeyText = QString(QChar(0x232B));

// The issue a user can run into: a value typed in mmol/L, taken to mg/dl, read as an HbA1c and
// taken to mmol/mol, 196714.53.
const QString LongTypedValue = QStringLiteral("UK 9 9 9 . 9 9 UK eAG UK");

struct Row
{
    const char *name;
    QLabel *caption;
    QLabel *value;
    int ownPixelSize;
};

int advance(const QLabel *label)
{
    return QFontMetrics(label->font()).horizontalAdvance(label->text());
}

} // namespace

class DisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void longFiguresAreShownWhole_data();
    void longFiguresAreShownWhole();
    void growingCycleUpToInfinity();
    void ordinaryFiguresKeepTheirSizes_data();
    void ordinaryFiguresKeepTheirSizes();
    void ownSizeReturnsOnceTheFigureFits_data();
    void ownSizeReturnsOnceTheFigureFits();
    void darkModeToggleKeepsTheFit();
    void fitFigure_data();
    void fitFigure();

private:
    void act(const QString &script);
    void settle();
    QList<Row> rows() const;
    void verifyWhole();

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowInspector> ui;
    std::unique_ptr<MainWindow> reference;
    QList<QRect> ordinaryGeometries;
};

void DisplayTest::initTestCase()
{
    // The sizes depend on the fonts and sheets in force, as the program sets them up.
    prepareApplication(*qApp);
    QCOMPARE(QApplication::font().family(), QStringLiteral("DejaVu Sans"));
}

void DisplayTest::init()
{
    window = std::make_unique<MainWindow>();
    ui = std::make_unique<MainWindowInspector>(*window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    settle();
    ordinaryGeometries = {ui->displayCard()->geometry(), ui->segmentedControl()->geometry(),
                          ui->ukCheckBox()->geometry()};
}

void DisplayTest::cleanup()
{
    if (ui && ui->darkModeCheckBox()->isChecked())
        QTest::mouseClick(ui->darkModeCheckBox(), Qt::LeftButton);
    ui.reset();
    window.reset();
    reference.reset();
}

void DisplayTest::act(const QString &script)
{
    const QStringList actions = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &action : actions) {
        QAbstractButton *button = nullptr;
        if (action == QLatin1String("eAG"))
            button = ui->eagModeButton();
        else if (action == QLatin1String("HbA1c"))
            button = ui->hba1cModeButton();
        else if (action == QLatin1String("UK"))
            button = ui->ukCheckBox();
        else if (action == QLatin1String("Dark"))
            button = ui->darkModeCheckBox();
        else if (action == EraseKeyText)
            button = ui->eraseKey();
        else
            button = ui->key(action);
        QVERIFY2(button, qPrintable(QStringLiteral("no button for %1").arg(action)));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    settle();
}

// Lets the layouts take in what the last clicks changed, as the event loop would before the
// next paint.
void DisplayTest::settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QList<Row> DisplayTest::rows() const
{
    return {{"input", ui->inputCaptionLabel(), ui->inputValueLabel(), 34},
            {"result 1", ui->result1CaptionLabel(), ui->result1ValueLabel(), 20},
            {"result 2", ui->result2CaptionLabel(), ui->result2ValueLabel(), 20}};
}

// Every caption and figure is drawn whole inside its label; a figure too wide for its row
// is either smaller than its own size (and as large as still fits) or visibly shortened.
void DisplayTest::verifyWhole()
{
    for (const Row &row : rows()) {
        const QString where = QStringLiteral("%1 row, showing \"%2\"")
                                      .arg(QLatin1String(row.name), row.value->text());
        QVERIFY2(advance(row.caption) <= row.caption->contentsRect().width(),
                 qPrintable(QStringLiteral("caption cut: ") + where));
        QVERIFY2(advance(row.value) <= row.value->contentsRect().width(),
                 qPrintable(QStringLiteral("figure cut: ") + where));

        const int size = row.value->font().pixelSize();
        QVERIFY2(size <= row.ownPixelSize && size >= SmallestFigurePixelSize, qPrintable(where));
        if (row.value->text().endsWith(Ellipsis)) {
            QCOMPARE(size, SmallestFigurePixelSize);
        } else if (size < row.ownPixelSize) {
            // One size larger would not have fitted beside the caption.
            QFont larger = row.value->font();
            larger.setPixelSize(size + 1);
            const int room = row.value->parentWidget()->contentsRect().width() -
                    row.value->parentWidget()->layout()->contentsMargins().left() -
                    row.value->parentWidget()->layout()->contentsMargins().right() -
                    row.caption->width() - row.value->parentWidget()->layout()->spacing();
            QVERIFY2(QFontMetrics(larger).horizontalAdvance(row.value->text()) > room,
                     qPrintable(QStringLiteral("drawn smaller than needed: ") + where));
        }
    }
    // A smaller figure leaves the card and everything below it where they were.
    const QList<QRect> geometries = {ui->displayCard()->geometry(),
                                     ui->segmentedControl()->geometry(),
                                     ui->ukCheckBox()->geometry()};
    QCOMPARE(geometries, ordinaryGeometries);
}

void DisplayTest::longFiguresAreShownWhole_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("typed");

    QTest::newRow("999.99 % in mmol/mol, beside the widest caption")
            << QStringLiteral("eAG 9 9 9 . 9 9 = UK") << QStringLiteral("10906.39");
    QTest::newRow("typed value from three unit switches")
            << LongTypedValue << QStringLiteral("196714.53");
    QTest::newRow("its results") << LongTypedValue + QStringLiteral(" =")
                                 << QStringLiteral("196714.53");
    QTest::newRow("read as an eAG again, with results")
            << LongTypedValue + QStringLiteral(" HbA1c = UK") << QStringLiteral("3540861.54");
    QTest::newRow("one more round, with results")
            << LongTypedValue + QStringLiteral(" HbA1c UK eAG UK =")
            << QStringLiteral("38701593.13");
}

void DisplayTest::longFiguresAreShownWhole()
{
    QFETCH(QString, script);
    QFETCH(QString, typed);

    act(script);
    QCOMPARE(ui->input(), typed);
    // Long, but not too long to be shown whole: only smaller.
    QCOMPARE(ui->inputValueLabel()->text(), typed);
    QVERIFY(ui->inputValueLabel()->font().pixelSize() < 34);
    verifyWhole();
    // The captions keep their texts as the mode and unit system give them.
    const QStringList captions = {ui->inputCaptionLabel()->text(),
                                  ui->result1CaptionLabel()->text(),
                                  ui->result2CaptionLabel()->text()};
    for (const QString &caption : captions)
        QVERIFY2(caption.endsWith(QLatin1Char(')')), qPrintable(caption));
}

void DisplayTest::growingCycleUpToInfinity()
{
    // Each round multiplies the typed value by 18 and then by 10.93, until it overflows; the
    // results of both modes are shown on the way.
    act(LongTypedValue);
    int longestTyped = 0;
    bool shortened = false;
    for (int round = 0; round < 200 && ui->input() != QLatin1String("inf"); ++round) {
        for (const QString &step : {QStringLiteral("HbA1c UK"), QStringLiteral("="),
                                    QStringLiteral("eAG UK"), QStringLiteral("=")}) {
            act(step);
            verifyWhole();
            if (QTest::currentTestFailed())
                return;
            longestTyped = std::max(longestTyped, int(ui->input().size()));
            shortened = shortened || ui->inputValueLabel()->text().endsWith(Ellipsis) ||
                    ui->result1ValueLabel()->text().endsWith(Ellipsis);
        }
        // A shortened figure is the start of the whole one.
        const QString shown = ui->inputValueLabel()->text();
        if (shown.endsWith(Ellipsis))
            QVERIFY2(ui->input().startsWith(shown.chopped(1)), qPrintable(shown));
    }
    QCOMPARE(ui->input(), QStringLiteral("inf"));
    QVERIFY(longestTyped > 300);
    QVERIFY(shortened);

    act(QStringLiteral("="));
    QCOMPARE(ui->result1ValueLabel()->text(), QStringLiteral("inf"));
    verifyWhole();
    // The smallest figures are back at their own sizes.
    for (const Row &row : rows())
        QCOMPARE(row.value->font().pixelSize(), row.ownPixelSize);
}

void DisplayTest::ordinaryFiguresKeepTheirSizes_data()
{
    QTest::addColumn<QString>("script");

    QTest::newRow("eAG, US: 999.99 %") << QStringLiteral("eAG 9 9 9 . 9 9 =");
    QTest::newRow("eAG, UK: 999.99 mmol/mol") << QStringLiteral("eAG UK 9 9 9 . 9 9 =");
    QTest::newRow("HbA1c, US: 999.99 mg/dl") << QStringLiteral("9 9 9 . 9 9 =");
    QTest::newRow("HbA1c, UK: 999.99 mmol/L") << QStringLiteral("UK 9 9 9 . 9 9 =");
    QTest::newRow("converted to 17999.82 mg/dl, with results")
            << QStringLiteral("UK 9 9 9 . 9 9 = UK");
    QTest::newRow("negative converted text") << QStringLiteral("eAG 2 = UK");
}

void DisplayTest::ordinaryFiguresKeepTheirSizes()
{
    QFETCH(QString, script);

    reference = std::make_unique<MainWindow>();
    const MainWindowInspector fresh(*reference);

    act(script);
    verifyWhole();
    const QList<QLabel *> values = {ui->inputValueLabel(), ui->result1ValueLabel(),
                                    ui->result2ValueLabel()};
    const QList<QLabel *> freshValues = {fresh.inputValueLabel(), fresh.result1ValueLabel(),
                                         fresh.result2ValueLabel()};
    for (int i = 0; i < values.size(); ++i) {
        QVERIFY(!values[i]->text().endsWith(Ellipsis));
        QCOMPARE(values[i]->font().pixelSize(), i == 0 ? 34 : 20);
        QCOMPARE(values[i]->styleSheet(), freshValues[i]->styleSheet());
    }
}

void DisplayTest::ownSizeReturnsOnceTheFigureFits_data()
{
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("typed");

    QTest::newRow("C") << QStringLiteral("C") << QString();
    QTest::newRow("erase, until it fits")
            << QStringLiteral("%1 %1 %1 %1").arg(EraseKeyText) << QStringLiteral("19671");
    QTest::newRow("a new number after =") << QStringLiteral("= 5") << QStringLiteral("5");
    QTest::newRow("unit switch back") << QStringLiteral("UK") << QStringLiteral("17997.60");
}

void DisplayTest::ownSizeReturnsOnceTheFigureFits()
{
    QFETCH(QString, back);
    QFETCH(QString, typed);

    reference = std::make_unique<MainWindow>();
    const MainWindowInspector fresh(*reference);
    const QString ownSheet = fresh.inputValueLabel()->styleSheet();

    act(LongTypedValue + QStringLiteral(" ="));
    QVERIFY(ui->inputValueLabel()->font().pixelSize() < 34);
    QVERIFY(ui->inputValueLabel()->styleSheet() != ownSheet);

    act(back);
    QCOMPARE(ui->input(), typed);
    QCOMPARE(ui->inputValueLabel()->font().pixelSize(), 34);
    QCOMPARE(ui->inputValueLabel()->styleSheet(), ownSheet);
    verifyWhole();
}

void DisplayTest::darkModeToggleKeepsTheFit()
{
    act(LongTypedValue);
    const int size = ui->inputValueLabel()->font().pixelSize();
    const QString lightSheet = ui->inputValueLabel()->styleSheet();
    QVERIFY(size < 34);

    act(QStringLiteral("Dark"));
    QCOMPARE(ui->inputValueLabel()->font().pixelSize(), size);
    QCOMPARE(ui->inputValueLabel()->text(), QStringLiteral("196714.53"));
    QVERIFY(ui->inputValueLabel()->styleSheet().contains(QLatin1String("#FFFFFF")));
    verifyWhole();

    act(QStringLiteral("Dark"));
    QCOMPARE(ui->inputValueLabel()->styleSheet(), lightSheet);
    verifyWhole();
}

void DisplayTest::fitFigure_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<int>("room");

    QTest::newRow("fits at its own size") << QStringLiteral("999.99") << 400;
    QTest::newRow("fits exactly") << QStringLiteral("999.99") << -1;
    QTest::newRow("one pixel short") << QStringLiteral("999.99") << -2;
    QTest::newRow("needs a much smaller size") << QStringLiteral("196714532.01") << 120;
    QTest::newRow("too long for any readable size") << QString(400, QLatin1Char('7')) << 200;
    QTest::newRow("room for not one digit") << QStringLiteral("123.45") << 1;
}

// The size search on its own: the largest size that fits, never below the smallest, and the
// ellipsis only when even that is too large.
void DisplayTest::fitFigure()
{
    QFETCH(QString, figure);
    QFETCH(int, room);

    QFont font = QApplication::font();
    font.setPixelSize(34);
    font.setWeight(QFont::Bold);
    const auto advanceAt = [&](const QString &text, int size) {
        QFont sized = font;
        sized.setPixelSize(size);
        return QFontMetrics(sized).horizontalAdvance(text);
    };
    if (room < 0)
        room = advanceAt(figure, 34) + room + 1;

    const FittedFigure fitted = ::fitFigure(figure, font, room);
    if (fitted.text == figure) {
        QVERIFY(fitted.pixelSize <= 34 && fitted.pixelSize >= SmallestFigurePixelSize);
        QVERIFY(advanceAt(figure, fitted.pixelSize) <= room);
        if (fitted.pixelSize < 34)
            QVERIFY(advanceAt(figure, fitted.pixelSize + 1) > room);
    } else {
        QCOMPARE(fitted.pixelSize, SmallestFigurePixelSize);
        QVERIFY(advanceAt(figure, SmallestFigurePixelSize) > room);
        QVERIFY(fitted.text.endsWith(Ellipsis));
        QVERIFY(figure.startsWith(fitted.text.chopped(1)));
        if (fitted.text.size() > 1)
            QVERIFY(advanceAt(fitted.text, SmallestFigurePixelSize) <= room);
    }
}

PELLIDOR_TEST_MAIN(DisplayTest)
#include "tst_display.moc"
