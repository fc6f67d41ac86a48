// The window as construction leaves it: title, fixed size, the display card and its labels, the
// top row, the "Help" menu, the order of the rows, the icon, and the display refresh.

#include "appearance.h"
#include "mainwindow.h"
#include "mainwindowinspector.h"
#include "startup.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>

namespace {

struct LoggedMessage
{
    QtMsgType type;
    QString category;
    QString text;
};

QList<LoggedMessage> loggedMessages;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    loggedMessages.append({type, QString::fromLatin1(context.category), text});
}

int widestAdvance(const QStringList &texts, const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &text : texts)
        widest = qMax(widest, metrics.horizontalAdvance(text));
    return widest;
}

QFont withPixelSizeAndWeight(QFont font, int pixelSize, QFont::Weight weight)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void click(QAbstractButton *button)
{
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The six labels of the display card, so that a test can compare all of them at once.
QList<QLabel *> displayLabels(const MainWindowInspector &inspector)
{
    return {inspector.inputCaptionLabel(),   inspector.inputValueLabel(),
            inspector.result1CaptionLabel(), inspector.result1ValueLabel(),
            inspector.result2CaptionLabel(), inspector.result2ValueLabel()};
}

QList<int> minimumWidths(const MainWindowInspector &inspector)
{
    QList<int> widths;
    for (const QLabel *label : displayLabels(inspector))
        widths.append(label->minimumWidth());
    return widths;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void newWindowShowsStartingState();
    void sizeIsFixed();
    void constructionWritesOneDebugLine();
    void updateDisplay_data();
    void updateDisplay();
    void minimumWidthsFitEveryCaptionAndLongestNumber();
    void minimumWidthsStayAfterSwitches_data();
    void minimumWidthsStayAfterSwitches();
    void topRowHoldsOnlyHelpButtonAtRightEnd();
    void helpMenuHasOneHelpAction();
    void displayCardLabelsAndRows();
    void mainLayoutOrder();
    void windowIconIsTheLargeAppIcon();
};

void MainWindowTest::initTestCase()
{
    // The start-up steps that come before the window: the widths the constructor measures
    // depend on the font in force at that moment.
    QVERIFY(installInterfaceFont());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    applyApplicationStyle(*qApp);
    QCOMPARE(QApplication::font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(QApplication::font().pixelSize(), 12);
}

void MainWindowTest::cleanup()
{
    // A test that switched to the dark appearance must not leave it to the next one.
    if (isDarkMode()) {
        setDarkMode(false);
        applyApplicationStyle(*qApp);
    }
}

void MainWindowTest::newWindowShowsStartingState()
{
    MainWindow window;
    const MainWindowInspector inspector(window);

    QCOMPARE(window.windowTitle(), QStringLiteral("Pellidor"));
    QVERIFY(!window.isVisible());
    QCOMPARE(inspector.inputCaptionLabel()->text(), QStringLiteral("Enter eAG below (mg/dl)"));
    QCOMPARE(inspector.result1CaptionLabel()->text(), QStringLiteral("NGSP HbA1c (%)"));
    QCOMPARE(inspector.result2CaptionLabel()->text(), QStringLiteral("IFCC HbA1c (mmol/mol)"));
    QCOMPARE(inspector.inputValueLabel()->text(), QStringLiteral("0"));
    QCOMPARE(inspector.result1ValueLabel()->text(), QStringLiteral("0"));
    QCOMPARE(inspector.result2ValueLabel()->text(), QStringLiteral("0"));
    QCOMPARE(inspector.mode(), CalculateHbA1c);
    QVERIFY(!inspector.useUkUnits());
    QVERIFY(!inspector.justCalculated());
    QVERIFY(inspector.input().isEmpty());
}

void MainWindowTest::sizeIsFixed()
{
    MainWindow window;
    const QSize fixedSize(445, 640);
    QCOMPARE(window.size(), fixedSize);
    QCOMPARE(window.minimumSize(), fixedSize);
    QCOMPARE(window.maximumSize(), fixedSize);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), fixedSize);

    window.resize(600, 800);
    QCOMPARE(window.size(), fixedSize);
    window.resize(300, 300);
    QCOMPARE(window.size(), fixedSize);
    QCOMPARE(window.windowHandle()->geometry().size(), fixedSize);
}

void MainWindowTest::constructionWritesOneDebugLine()
{
    loggedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    {
        MainWindow window;
    }
    qInstallMessageHandler(previous);

    QCOMPARE(loggedMessages.size(), 1);
    const LoggedMessage &message = loggedMessages.constFirst();
    QCOMPARE(message.type, QtDebugMsg);
    QCOMPARE(message.category, QStringLiteral("default"));
    QCOMPARE(message.text, QStringLiteral("MainWindow constructed"));
}

void MainWindowTest::updateDisplay_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("resultOnShow");
    QTest::addColumn<QString>("shownInput");
    QTest::addColumn<QStringList>("shownResults");

    // "1 5 4 =" in the starting mode writes 6.99 and 52.93. While entering, results that
    // the labels still hold are reset.
    const QStringList reset = {"0", "0"};
    const QStringList kept = {"6.99", "52.93"};
    QTest::newRow("empty, entering") << QString() << false << QStringLiteral("0") << reset;
    QTest::newRow("trailing point, entering") << "12." << false << QStringLiteral("12.") << reset;
    QTest::newRow("negative, entering") << "-1.64" << false << QStringLiteral("-1.64") << reset;
    QTest::newRow("empty, result on show") << QString() << true << QStringLiteral("0") << kept;
    QTest::newRow("trailing point, result on show")
            << "12." << true << QStringLiteral("12.") << kept;
    QTest::newRow("negative, result on show") << "-1.64" << true << QStringLiteral("-1.64") << kept;
}

void MainWindowTest::updateDisplay()
{
    QFETCH(QString, input);
    QFETCH(bool, resultOnShow);
    QFETCH(QString, shownInput);
    QFETCH(QStringList, shownResults);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainWindowInspector inspector(window);

    if (resultOnShow) {
        for (const QString &key : QStringList {"1", "5", "4", "="})
            click(inspector.key(key));
        QVERIFY(inspector.justCalculated());
    } else {
        // Results left in the labels, as after a calculation, while the flag is clear.
        inspector.result1ValueLabel()->setText(QStringLiteral("6.99"));
        inspector.result2ValueLabel()->setText(QStringLiteral("52.93"));
        QVERIFY(!inspector.justCalculated());
    }
    QCOMPARE(inspector.result1ValueLabel()->text(), QStringLiteral("6.99"));
    QCOMPARE(inspector.result2ValueLabel()->text(), QStringLiteral("52.93"));

    inspector.setInput(input);
    inspector.updateDisplay();

    QCOMPARE(inspector.inputValueLabel()->text(), shownInput);
    QCOMPARE(inspector.result1ValueLabel()->text(), shownResults.at(0));
    QCOMPARE(inspector.result2ValueLabel()->text(), shownResults.at(1));
    // The refresh changes no state and leaves the captions alone.
    QCOMPARE(inspector.input(), input);
    QCOMPARE(inspector.justCalculated(), resultOnShow);
    QCOMPARE(inspector.inputCaptionLabel()->text(), QStringLiteral("Enter eAG below (mg/dl)"));
    QCOMPARE(inspector.result1CaptionLabel()->text(), QStringLiteral("NGSP HbA1c (%)"));
    QCOMPARE(inspector.result2CaptionLabel()->text(), QStringLiteral("IFCC HbA1c (mmol/mol)"));
}

void MainWindowTest::minimumWidthsFitEveryCaptionAndLongestNumber()
{
    MainWindow window;
    const MainWindowInspector inspector(window);

    // Measured in the font the labels inherit while the window is built: the application
    // font, before any per-widget sheet (the input caption's sheet asks for 13 pixels later).
    const QFont captionFont = QApplication::font();
    const int inputCaptionWidth = widestAdvance({QStringLiteral("Enter HbA1c below (mmol/mol)"),
                                                 QStringLiteral("Enter HbA1c below (%)"),
                                                 QStringLiteral("Enter eAG below (mmol/L)"),
                                                 QStringLiteral("Enter eAG below (mg/dl)")},
                                                captionFont);
    const int result1CaptionWidth = widestAdvance(
            {QStringLiteral("Calculated eAG (mg/dl)"), QStringLiteral("NGSP HbA1c (%)")},
            captionFont);
    const int result2CaptionWidth = widestAdvance(
            {QStringLiteral("Calculated eAG (mmol/L)"), QStringLiteral("IFCC HbA1c (mmol/mol)")},
            captionFont);
    QCOMPARE(inspector.inputCaptionLabel()->minimumWidth(), inputCaptionWidth);
    QCOMPARE(inspector.result1CaptionLabel()->minimumWidth(), result1CaptionWidth);
    QCOMPARE(inspector.result2CaptionLabel()->minimumWidth(), result2CaptionWidth);

    // The widest caption of each list is not the starting one, so a width taken from the
    // shown text would be too small.
    QVERIFY(inputCaptionWidth >
            QFontMetrics(captionFont).horizontalAdvance(inspector.inputCaptionLabel()->text()));
    QVERIFY(result1CaptionWidth >
            QFontMetrics(captionFont).horizontalAdvance(inspector.result1CaptionLabel()->text()));

    const QFontMetrics inputMetrics(withPixelSizeAndWeight(captionFont, 34, QFont::Bold));
    const QFontMetrics resultMetrics(withPixelSizeAndWeight(captionFont, 20, QFont::Medium));
    const QString longestNumber = QStringLiteral("999.99");
    const QString padding = QStringLiteral("   ");
    // The padding of all three values is three spaces of the large input font.
    QVERIFY(inputMetrics.horizontalAdvance(padding) != resultMetrics.horizontalAdvance(padding));
    const int paddingWidth = inputMetrics.horizontalAdvance(padding);

    QCOMPARE(inspector.inputValueLabel()->minimumWidth(),
             inputMetrics.horizontalAdvance(longestNumber) + paddingWidth);
    const int resultWidth = resultMetrics.horizontalAdvance(longestNumber) + paddingWidth;
    QCOMPARE(inspector.result1ValueLabel()->minimumWidth(), resultWidth);
    QCOMPARE(inspector.result2ValueLabel()->minimumWidth(), resultWidth);
}

void MainWindowTest::minimumWidthsStayAfterSwitches_data()
{
    QTest::addColumn<QString>("switches");

    QTest::newRow("calculate eAG") << "mode";
    QTest::newRow("UK units") << "units";
    QTest::newRow("dark appearance") << "appearance";
    QTest::newRow("all, then back") << "mode units appearance mode units appearance";
}

void MainWindowTest::minimumWidthsStayAfterSwitches()
{
    QFETCH(QString, switches);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector inspector(window);
    const QList<int> widthsAtConstruction = minimumWidths(inspector);

    for (const QString &change : switches.split(QLatin1Char(' '))) {
        if (change == QLatin1String("mode")) {
            const CalculationMode before = inspector.mode();
            click(before == CalculateHbA1c ? inspector.eagModeButton()
                                           : inspector.hba1cModeButton());
            QVERIFY(inspector.mode() != before);
        } else if (change == QLatin1String("units")) {
            const bool before = inspector.useUkUnits();
            click(inspector.ukCheckBox());
            QCOMPARE(inspector.useUkUnits(), !before);
        } else {
            const bool before = isDarkMode();
            click(inspector.darkModeCheckBox());
            QCOMPARE(isDarkMode(), !before);
        }
        QCOMPARE(minimumWidths(inspector), widthsAtConstruction);
    }
}

void MainWindowTest::topRowHoldsOnlyHelpButtonAtRightEnd()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector inspector(window);
    QPushButton *helpButton = inspector.helpButton();

    auto *mainLayout = qobject_cast<QVBoxLayout *>(window.centralWidget()->layout());
    QVERIFY(mainLayout);
    auto *topRow = qobject_cast<QHBoxLayout *>(mainLayout->itemAt(0)->layout());
    QVERIFY(topRow);
    QCOMPARE(topRow->count(), 2);
    QVERIFY(topRow->itemAt(0)->spacerItem());
    QCOMPARE(topRow->itemAt(1)->widget(), helpButton);

    QCOMPARE(helpButton->text(), QStringLiteral("?"));
    QCOMPARE(helpButton->objectName(), QStringLiteral("helpButton"));
    QCOMPARE(helpButton->toolTip(), QStringLiteral("Help"));
    QCOMPARE(helpButton->minimumSize(), QSize(32, 32));
    QCOMPARE(helpButton->maximumSize(), QSize(32, 32));
    QCOMPARE(helpButton->font().pixelSize(), 18);
    QCOMPARE(helpButton->font().weight(), QFont::Bold);

    // Inside the 16-pixel margins of the central widget, flush right, at the top.
    const int centralWidth = window.centralWidget()->width();
    QCOMPARE(helpButton->geometry(), QRect(centralWidth - 16 - 32, 16, 32, 32));
}

void MainWindowTest::helpMenuHasOneHelpAction()
{
    MainWindow window;
    const QList<QAction *> menus = window.menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QMenu *helpMenu = menus.constFirst()->menu();
    QVERIFY(helpMenu);
    QCOMPARE(helpMenu->title(), QStringLiteral("Help"));

    const QList<QAction *> actions = helpMenu->actions();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.constFirst()->text(), QStringLiteral("Help..."));
    QCOMPARE(actions.constFirst()->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

void MainWindowTest::displayCardLabelsAndRows()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector inspector(window);
    QWidget *card = inspector.displayCard();
    QCOMPARE(card->objectName(), QStringLiteral("displayCard"));

    for (QLabel *label : displayLabels(inspector))
        QCOMPARE(label->parentWidget(), card);

    const Qt::Alignment valueAlignment = Qt::AlignRight | Qt::AlignVCenter;
    QCOMPARE(inspector.inputValueLabel()->font().pixelSize(), 34);
    QCOMPARE(inspector.inputValueLabel()->font().weight(), QFont::Bold);
    QCOMPARE(inspector.inputValueLabel()->alignment(), valueAlignment);
    for (QLabel *value : {inspector.result1ValueLabel(), inspector.result2ValueLabel()}) {
        QCOMPARE(value->font().pixelSize(), 20);
        QCOMPARE(value->font().weight(), QFont::Medium);
        QCOMPARE(value->alignment(), valueAlignment);
    }
    const Qt::Alignment defaultAlignment = QLabel().alignment();
    for (QLabel *caption : {inspector.inputCaptionLabel(), inspector.result1CaptionLabel(),
                            inspector.result2CaptionLabel()})
        QCOMPARE(caption->alignment(), defaultAlignment);

    // Top to bottom: the input row, the 8-pixel spacer, the two result rows; each row is
    // caption, stretch, value.
    auto *cardLayout = qobject_cast<QVBoxLayout *>(card->layout());
    QVERIFY(cardLayout);
    QCOMPARE(cardLayout->count(), 4);
    QWidget *spacer = cardLayout->itemAt(1)->widget();
    QVERIFY(spacer);
    QCOMPARE(spacer->minimumHeight(), 8);
    QCOMPARE(spacer->maximumHeight(), 8);

    const QList<QPair<QLabel *, QLabel *>> rows = {
            {inspector.inputCaptionLabel(), inspector.inputValueLabel()},
            {inspector.result1CaptionLabel(), inspector.result1ValueLabel()},
            {inspector.result2CaptionLabel(), inspector.result2ValueLabel()}};
    const int rowPositions[] = {0, 2, 3};
    for (int i = 0; i < rows.size(); ++i) {
        auto *row = qobject_cast<QHBoxLayout *>(cardLayout->itemAt(rowPositions[i])->layout());
        QVERIFY(row);
        QCOMPARE(row->count(), 3);
        QCOMPARE(row->itemAt(0)->widget(), rows.at(i).first);
        QVERIFY(row->itemAt(1)->spacerItem());
        QCOMPARE(row->itemAt(2)->widget(), rows.at(i).second);
    }
}

void MainWindowTest::mainLayoutOrder()
{
    MainWindow window;
    const MainWindowInspector inspector(window);

    auto *mainLayout = qobject_cast<QVBoxLayout *>(window.centralWidget()->layout());
    QVERIFY(mainLayout);
    QCOMPARE(mainLayout->spacing(), 16);
    QCOMPARE(mainLayout->contentsMargins(), QMargins(16, 16, 16, 16));
    QCOMPARE(mainLayout->count(), 5);

    QLayout *topRow = mainLayout->itemAt(0)->layout();
    QVERIFY(topRow);
    QVERIFY(topRow->indexOf(inspector.helpButton()) >= 0);

    QCOMPARE(mainLayout->itemAt(1)->widget(), inspector.displayCard());

    QLayout *modeRow = mainLayout->itemAt(2)->layout();
    QVERIFY(modeRow);
    QVERIFY(modeRow->indexOf(inspector.calculationLabel()) >= 0);
    QVERIFY(modeRow->indexOf(inspector.segmentedControl()) >= 0);

    QLayout *optionsRow = mainLayout->itemAt(3)->layout();
    QVERIFY(optionsRow);
    QVERIFY(optionsRow->indexOf(inspector.ukCheckBox()) >= 0);
    QVERIFY(optionsRow->indexOf(inspector.darkModeCheckBox()) >= 0);

    QWidget *keypadContainer = mainLayout->itemAt(4)->widget();
    QVERIFY(keypadContainer);
    QCOMPARE(inspector.keypadLayout()->parentWidget(), keypadContainer);
}

void MainWindowTest::windowIconIsTheLargeAppIcon()
{
    // No application-wide icon here: what the window shows is its own.
    QVERIFY(QApplication::windowIcon().isNull());
    MainWindow window;
    const QIcon icon = window.windowIcon();
    QVERIFY(!icon.isNull());

    // Compared premultiplied, as pixmaps hold translucent images.
    const QImage expected = QImage(QStringLiteral(":/AppIcon-512.png"))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!expected.isNull());
    QCOMPARE(expected.size(), QSize(512, 512));
    const QImage shown = icon.pixmap(QSize(512, 512))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown, expected);
}

PELLIDOR_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
