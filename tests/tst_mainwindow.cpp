// The window as construction leaves it: title, fixed size, the display card and its labels, the
// top row, the mode and options rows, the "Help" menu, the order of the rows, the icon, and the
// display refresh. Where a user sees it, the geometry and the drawn text of the shown window.

#include "appearance.h"
#include "mainwindow.h"
#include "mainwindowinspector.h"
#include "startup.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>

#include <memory>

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

// The application font (DejaVu Sans, 12 px) at another size and weight.
QFont applicationFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// A widget's rectangle in the coordinates of `ancestor`.
QRect rectIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// The smallest rectangle that holds the pixels of `area` clearly unlike the colour at its
// top-left corner: the ink of what is drawn there, in the coordinates of `area`.
QRect inkBox(const QImage &image, const QRect &area)
{
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    const QRgb background = image.pixel(area.topLeft());
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = line[x];
            const int distance = qAbs(qRed(c) - qRed(background)) +
                    qAbs(qGreen(c) - qGreen(background)) + qAbs(qBlue(c) - qBlue(background));
            if (distance > 200)
                box |= QRect(x - area.left(), y - area.top(), 1, 1);
        }
    }
    return box;
}

// Where `text` in `font`, placed with `alignment` in a rectangle of `size`, puts its ink.
QRect expectedInkBox(const QString &text, const QFont &font, Qt::Alignment alignment,
                     const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), int(alignment), text);
    painter.end();
    return inkBox(image, image.rect());
}

// Edges within a pixel of each other: anti-aliasing may tip a faint edge pixel either way.
bool sameBox(const QRect &a, const QRect &b)
{
    return qAbs(a.left() - b.left()) <= 1 && qAbs(a.right() - b.right()) <= 1 &&
            qAbs(a.top() - b.top()) <= 1 && qAbs(a.bottom() - b.bottom()) <= 1;
}

QString describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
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
    void init();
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
    void displayCardLabels_data();
    void displayCardLabels();
    void rowsTopToBottom();
    void modeAndOptionsRows_data();
    void modeAndOptionsRows();
    void windowIconIsTheLargeAppIcon();

private:
    MainWindow &shownWindowForRows();

    // Shared by the rows of one table that only look at the window.
    std::unique_ptr<MainWindow> rowsWindow;
    QByteArray rowsWindowFunction;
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

void MainWindowTest::init()
{
    if (rowsWindowFunction != QTest::currentTestFunction())
        rowsWindow.reset();
}

// A new shown window for the first row of a table, the same one for the rows after it.
MainWindow &MainWindowTest::shownWindowForRows()
{
    if (!rowsWindow || rowsWindowFunction != QTest::currentTestFunction()) {
        rowsWindow = std::make_unique<MainWindow>();
        rowsWindowFunction = QTest::currentTestFunction();
        rowsWindow->show();
    }
    return *rowsWindow;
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
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector inspector(window);
    const QList<QLabel *> captions = {inspector.inputCaptionLabel(),
                                      inspector.result1CaptionLabel(),
                                      inspector.result2CaptionLabel()};
    const QList<QLabel *> values = {inspector.inputValueLabel(), inspector.result1ValueLabel(),
                                    inspector.result2ValueLabel()};

    // Captions in the font they had while the window was built, the 12-pixel application
    // font (the input caption's sheet asks for 13 pixels later); figures in their own fonts.
    const QFontMetrics captionMetrics(QApplication::font());
    const QFontMetrics inputMetrics(applicationFont(34, QFont::Bold));
    const QFontMetrics resultMetrics(applicationFont(20, QFont::Medium));
    const QList<const QFontMetrics *> valueMetrics = {&inputMetrics, &resultMetrics,
                                                      &resultMetrics};

    // Every mode and unit system, reached as a user does, with the longest number typed.
    QList<int> widestCaption(captions.size(), 0);
    const QList<QAbstractButton *> switches = {nullptr, inspector.ukCheckBox(),
                                               inspector.eagModeButton(), inspector.ukCheckBox()};
    for (QAbstractButton *change : switches) {
        if (change)
            click(change);
        for (const char *key : {"C", "9", "9", "9", ".", "9", "9", "="})
            click(inspector.key(QString::fromLatin1(key)));
        QCOMPARE(inspector.inputValueLabel()->text(), QStringLiteral("999.99"));
        QVERIFY(inspector.justCalculated());

        for (int i = 0; i < captions.size(); ++i) {
            const int advance = captionMetrics.horizontalAdvance(captions.at(i)->text());
            QVERIFY2(advance <= captions.at(i)->minimumWidth(), qPrintable(captions.at(i)->text()));
            widestCaption[i] = qMax(widestCaption.at(i), advance);
        }
        for (int i = 0; i < values.size(); ++i) {
            const int advance = valueMetrics.at(i)->horizontalAdvance(values.at(i)->text());
            QVERIFY2(advance <= values.at(i)->minimumWidth(), qPrintable(values.at(i)->text()));
        }
    }
    // No wider than the widest caption a label shows, so that the figures keep their room.
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(captions.at(i)->minimumWidth(), widestCaption.at(i));

    // The figures get room for "999.99" and three spaces; the spaces are those of the large
    // input font for all three.
    const int padding = inputMetrics.horizontalAdvance(QStringLiteral("   "));
    QVERIFY(padding != resultMetrics.horizontalAdvance(QStringLiteral("   ")));
    QCOMPARE(inspector.inputValueLabel()->minimumWidth(),
             inputMetrics.horizontalAdvance(QStringLiteral("999.99")) + padding);
    const int resultWidth = resultMetrics.horizontalAdvance(QStringLiteral("999.99")) + padding;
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

void MainWindowTest::displayCardLabels_data()
{
    QTest::addColumn<int>("label"); // its place in displayLabels()
    QTest::addColumn<int>("pixelSize"); // 0: the caption's own font
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("atRightEnd"); // a value; a caption sits at the left end

    QTest::newRow("input caption") << 0 << 0 << 0 << false;
    QTest::newRow("input value") << 1 << 34 << int(QFont::Bold) << true;
    QTest::newRow("first result caption") << 2 << 0 << 0 << false;
    QTest::newRow("first result value") << 3 << 20 << int(QFont::Medium) << true;
    QTest::newRow("second result caption") << 4 << 0 << 0 << false;
    QTest::newRow("second result value") << 5 << 20 << int(QFont::Medium) << true;
}

void MainWindowTest::displayCardLabels()
{
    QFETCH(int, label);
    QFETCH(int, pixelSize);
    QFETCH(int, weight);
    QFETCH(bool, atRightEnd);

    MainWindow &window = shownWindowForRows();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainWindowInspector inspector(window);
    // Figures of several characters in all three value labels.
    if (!inspector.justCalculated()) {
        for (const QString &key : QStringList {"1", "5", "4", "="})
            click(inspector.key(key));
    }
    QCOMPARE(inspector.result2ValueLabel()->text(), QStringLiteral("52.93"));

    QLabel *shown = displayLabels(inspector).at(label);
    QWidget *card = inspector.displayCard();
    const QRect onCard = rectIn(shown, card);
    // On the card, inside its 16-pixel margins, at one end of its row.
    QVERIFY2(card->rect().adjusted(16, 16, -16, -16).contains(onCard),
             qPrintable(describe(onCard)));
    if (atRightEnd)
        QCOMPARE(onCard.right(), card->width() - 1 - 16);
    else
        QCOMPARE(onCard.left(), 16);

    // The text is drawn where its font and alignment put it: a value at the right in its own
    // size and weight, a caption at the left; both vertically centred.
    const QImage shot =
            window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect area = rectIn(shown, &window);
    const QFont font =
            pixelSize ? applicationFont(pixelSize, QFont::Weight(weight)) : shown->font();
    const Qt::Alignment alignment =
            (atRightEnd ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    const QRect ink = inkBox(shot, area);
    const QRect expected = expectedInkBox(shown->text(), font, alignment, area.size());
    QVERIFY2(!ink.isEmpty(), qPrintable(shown->text()));
    QVERIFY2(sameBox(ink, expected),
             qPrintable(QStringLiteral("\"%1\" drawn at %2, expected at %3")
                                .arg(shown->text(), describe(ink), describe(expected))));
}

void MainWindowTest::rowsTopToBottom()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector inspector(window);
    QWidget *central = window.centralWidget();
    QWidget *card = inspector.displayCard();

    // The card's three rows, 16 pixels inside its edges, 10 apart, with the 8-pixel spacer
    // and its spacing between the typed value and the results.
    const QRect inputRow =
            rectIn(inspector.inputCaptionLabel(), card) | rectIn(inspector.inputValueLabel(), card);
    const QRect result1Row = rectIn(inspector.result1CaptionLabel(), card) |
            rectIn(inspector.result1ValueLabel(), card);
    const QRect result2Row = rectIn(inspector.result2CaptionLabel(), card) |
            rectIn(inspector.result2ValueLabel(), card);
    QCOMPARE(inputRow.top(), 16);
    QCOMPARE(result1Row.top() - inputRow.bottom() - 1, 10 + 8 + 10);
    QCOMPARE(result2Row.top() - result1Row.bottom() - 1, 10);
    QCOMPARE(card->height() - 1 - result2Row.bottom(), 16);

    // The window's five rows, 16 pixels inside the central widget and 16 apart.
    const QList<QRect> rows = {rectIn(inspector.helpButton(), central), rectIn(card, central),
                               rectIn(inspector.calculationLabel(), central) |
                                       rectIn(inspector.segmentedControl(), central),
                               rectIn(inspector.ukCheckBox(), central) |
                                       rectIn(inspector.darkModeCheckBox(), central),
                               rectIn(inspector.keypadLayout()->parentWidget(), central)};
    QCOMPARE(rows.first().top(), 16);
    for (int i = 1; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).top() - rows.at(i - 1).bottom() - 1, 16);
    QCOMPARE(central->height() - 1 - rows.last().bottom(), 16);
    for (const QRect &row : rows)
        QVERIFY2(row.left() >= 16 && row.right() <= central->width() - 1 - 16,
                 qPrintable(describe(row)));
    for (int i : {1, 4}) {
        QCOMPARE(rows.at(i).left(), 16);
        QCOMPARE(rows.at(i).right(), central->width() - 1 - 16);
    }
}

void MainWindowTest::modeAndOptionsRows_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("rowPartner"); // the widget at the other end of the same row
    QTest::addColumn<int>("height"); // 0: the widget's own

    // The mode buttons sit side by side in the segmented control, 2 pixels inside its left and
    // right edges and 2 apart, centred from top to bottom (the row is taller than they are).
    QTest::newRow("Calculation") << "calculation"
                                 << "Calculation"
                                 << "left end"
                                 << "segments" << 0;
    QTest::newRow("segmented control") << "segments" << QString() << "right end"
                                       << "calculation" << 0;
    QTest::newRow("Calculate eAG") << "eag"
                                   << "Calculate eAG"
                                   << "first segment"
                                   << "hba1c" << 28;
    QTest::newRow("Calculate HbA1c") << "hba1c"
                                     << "Calculate HbA1c"
                                     << "second segment"
                                     << "eag" << 28;
    QTest::newRow("UK (IFCC)") << "uk"
                               << "UK (IFCC)"
                               << "left end"
                               << "dark" << 0;
    QTest::newRow("Dark Mode") << "dark"
                               << "Dark Mode"
                               << "right end"
                               << "uk" << 0;
}

void MainWindowTest::modeAndOptionsRows()
{
    QFETCH(QString, widget);
    QFETCH(QString, text);
    QFETCH(QString, place);
    QFETCH(QString, rowPartner);
    QFETCH(int, height);

    MainWindow &window = shownWindowForRows();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector inspector(window);
    const QHash<QString, QWidget *> widgets = {
            {QStringLiteral("calculation"), inspector.calculationLabel()},
            {QStringLiteral("segments"), inspector.segmentedControl()},
            {QStringLiteral("eag"), inspector.eagModeButton()},
            {QStringLiteral("hba1c"), inspector.hba1cModeButton()},
            {QStringLiteral("uk"), inspector.ukCheckBox()},
            {QStringLiteral("dark"), inspector.darkModeCheckBox()}};
    QWidget *shown = widgets.value(widget);
    QWidget *partner = widgets.value(rowPartner);
    QVERIFY(shown && partner);
    QVERIFY(shown->isVisible());

    if (auto *label = qobject_cast<QLabel *>(shown))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(shown))
        QCOMPARE(button->text(), text);
    else
        QVERIFY(text.isEmpty());
    if (height)
        QCOMPARE(shown->height(), height);

    // One row: both ends centred on the same line.
    QWidget *central = window.centralWidget();
    const QRect r = rectIn(shown, central);
    const QRect other = rectIn(partner, central);
    QVERIFY2(qAbs(r.center().y() - other.center().y()) <= 1,
             qPrintable(describe(r) + QLatin1Char(' ') + describe(other)));

    if (place == QLatin1String("left end")) {
        QCOMPARE(r.left(), 16);
        QVERIFY(r.right() < other.left());
    } else if (place == QLatin1String("right end")) {
        QCOMPARE(r.right(), central->width() - 1 - 16);
        QVERIFY(r.left() > other.right());
    } else {
        QWidget *control = inspector.segmentedControl();
        QCOMPARE(shown->parentWidget(), control); // mapped from the control's corner below
        const QRect inControl = rectIn(shown, control);
        QVERIFY2(inControl.top() >= 2, qPrintable(describe(inControl)));
        QCOMPARE(inControl.top(), control->height() - 1 - inControl.bottom());
        if (place == QLatin1String("first segment")) {
            QCOMPARE(inControl.left(), 2);
        } else {
            QCOMPARE(inControl.left(), rectIn(partner, control).right() + 1 + 2);
            QCOMPARE(inControl.right(), control->width() - 1 - 2);
        }
    }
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
