// The light and dark appearance as a user meets it: what the first run shows, what a stored
// choice starts with, what a click on "Dark Mode" stores and re-styles, what it leaves alone,
// and the colours on screen in both appearances, in the main window and in the help window.
//
// This process starts like the program: Fusion, the interface font, then the application
// sheet and palette of the stored (here: absent) choice. Its tests then toggle the box and
// leave the light appearance in force when they end. Scenarios that need another stored value
// at start run in a child process (see appearancesupport.h).

#include "appearancesupport.h"
#include "helpdialog.h"
#include "mainwindow.h"
#include "mainwindowinspector.h"
#include "startup.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>

using namespace AppearanceSupport;

namespace {

QString storeFile()
{
    return TestSupport::settingsFilePath();
}

QString describeWidget(const QWidget *widget)
{
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    else if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    return QStringLiteral("%1 \"%2\" \"%3\"")
            .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                 text);
}

// The sheet of the window and of every widget inside it.
QHash<const QWidget *, QString> allSheets(const QWidget &window)
{
    QHash<const QWidget *, QString> sheets;
    sheets.insert(&window, window.styleSheet());
    const QList<QWidget *> children = window.findChildren<QWidget *>();
    for (const QWidget *child : children)
        sheets.insert(child, child->styleSheet());
    return sheets;
}

void verifySameSheets(const QHash<const QWidget *, QString> &before,
                      const QHash<const QWidget *, QString> &after)
{
    QCOMPARE(after.size(), before.size());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(after.contains(it.key()), qPrintable(describeWidget(it.key())));
        QVERIFY2(after.value(it.key()) == it.value(),
                 qPrintable(QStringLiteral("%1: sheet \"%2\" became \"%3\"")
                                    .arg(describeWidget(it.key()), it.value(),
                                         after.value(it.key()))));
    }
}

// Everything a toggle must leave alone: the working state, every text, font and minimum
// width on show, and the window's size.
QStringList windowFacts(const MainWindow &window, const MainWindowInspector &ui)
{
    QStringList facts = {
            QStringLiteral("input \"%1\"").arg(ui.input()),
            QStringLiteral("mode %1").arg(int(ui.mode())),
            QStringLiteral("UK units %1").arg(ui.useUkUnits()),
            QStringLiteral("result on show %1").arg(ui.justCalculated()),
            QStringLiteral("UK box checked %1").arg(ui.ukCheckBox()->isChecked()),
            QStringLiteral("window %1x%2").arg(window.width()).arg(window.height()),
    };
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!qobject_cast<const QLabel *>(widget) && !qobject_cast<const QAbstractButton *>(widget))
            continue;
        QString fact = describeWidget(widget) +
                QStringLiteral(" font %1 minimum width %2")
                        .arg(widget->font().toString())
                        .arg(widget->minimumWidth());
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
            button && button != ui.darkModeCheckBox())
            fact += QStringLiteral(" checked %1").arg(button->isChecked());
        facts.append(fact);
    }
    return facts;
}

// The colour on screen at `local` inside `widget`, in an image grabbed from `window`.
QString colourAt(const QImage &image, const QWidget &window, const QWidget *widget, QPoint local)
{
    const QPoint point = widget->mapTo(&window, local) * image.devicePixelRatio();
    return image.pixelColor(point).name(QColor::HexRgb).toUpper();
}

QPoint leftMiddle(const QWidget *widget, int inset)
{
    return QPoint(inset, widget->height() / 2);
}

QRect indicatorRect(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
}

void pressKeys(const MainWindowInspector &ui, const QString &keys)
{
    for (const QChar key : keys) {
        QPushButton *button = ui.key(QString(key));
        QVERIFY2(button, qPrintable(QStringLiteral("no key \"%1\"").arg(key)));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

} // namespace

class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstRunIsLightAndStoresNothing();
    void storedTrueStartsDarkWithoutWriting();
    void checkingTheBoxStoresAndRestylesAtOnce();
    void uncheckingRestoresTheLightLookWhole();
    void onThenOffLeavesEverySheetAsBefore();
    void applyThemeTwiceSetsIdenticalSheets_data();
    void applyThemeTwiceSetsIdenticalSheets();
    void everyToggleWritesAndTheLastSurvivesARestart();
    void storeChangedByAnotherInstanceIsNotReadBack();
    void togglingLeavesTheShownNumbersAlone_data();
    void togglingLeavesTheShownNumbersAlone();
    void coloursOnScreen_data();
    void coloursOnScreen();
    void helpWindowShowsTheAppearanceInForce_data();
    void helpWindowShowsTheAppearanceInForce();

private:
    bool started = false;
};

void TestAppearance::initTestCase()
{
    // The program's start-up before its first look at the appearance.
    QVERIFY(installInterfaceFont());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!inChild())
        QVERIFY2(!QFileInfo::exists(storeFile()), "the test's settings home is not fresh");
}

void TestAppearance::init()
{
    // A child adopts its parent's store first and then starts up by itself.
    if (inChild() || started)
        return;
    applyApplicationStyle(*qApp);
    started = true;
}

void TestAppearance::cleanup()
{
    // Every test leaves the light appearance in force, as the next one expects.
    if (!inChild() && isDarkMode()) {
        setDarkMode(false);
        applyApplicationStyle(*qApp);
    }
}

void TestAppearance::firstRunIsLightAndStoresNothing()
{
    QVERIFY(!isDarkMode());
    APPEARANCE_VERIFY(verifyApplicationLook(false));
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const MainWindowInspector ui(window);
        QVERIFY(!ui.darkModeCheckBox()->isChecked());
        QCOMPARE(ui.darkModeCheckBox()->text(), QStringLiteral("Dark Mode"));
        QCOMPARE(ui.darkModeCheckBox()->toolTip(), QStringLiteral("Toggle light/dark theme"));
        APPEARANCE_VERIFY(verifyWidgetSheets(ui, false));
        // The two check boxes take their look from the application alone.
        QCOMPARE(ui.darkModeCheckBox()->styleSheet(), QString());
        QCOMPARE(ui.ukCheckBox()->styleSheet(), QString());
        window.close();
    }
    QCOMPARE(storedText(storeFile()), QStringLiteral("<none>"));
}

void TestAppearance::storedTrueStartsDarkWithoutWriting()
{
    if (inChild()) {
        // Sheet and palette installed before any window exists, the box checked, the window's
        // own sheets dark.
        runStartUpSession();
        return;
    }

    QTemporaryDir home;
    const QByteArray content = "[General]\ndarkMode=true\n";
    QVERIFY(writeStoreFile(home.path(), content));
    const QString file = settingsFileIn(home.path());
    QVERIFY(backdate(file));
    const QDateTime modified = QFileInfo(file).lastModified();

    Child child(home.path());
    QVERIFY2(child.run(), qPrintable(child.describe()));
    QCOMPARE(child.value(QStringLiteral("start")), QStringLiteral("dark"));
    // Starting, building the window and closing it wrote nothing.
    QCOMPARE(fileBytes(file), content);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
}

void TestAppearance::checkingTheBoxStoresAndRestylesAtOnce()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector ui(window);
    QCheckBox *box = ui.darkModeCheckBox();
    QVERIFY(!box->isChecked());

    clickBox(box);
    QVERIFY(box->isChecked());
    // Written before the slot returns, in the form QSettings gives a bool.
    QCOMPARE(storedText(storeFile()), QStringLiteral("true"));
    QVERIFY(isDarkMode());
    APPEARANCE_VERIFY(verifyApplicationLook(true));
    APPEARANCE_VERIFY(verifyWidgetSheets(ui, true));
}

void TestAppearance::uncheckingRestoresTheLightLookWhole()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector ui(window);
    QCheckBox *box = ui.darkModeCheckBox();

    clickBox(box);
    QVERIFY(box->isChecked());
    clickBox(box);
    QVERIFY(!box->isChecked());
    QCOMPARE(storedText(storeFile()), QStringLiteral("false"));
    QVERIFY(!isDarkMode());
    // No colour of the dark palette stays behind.
    APPEARANCE_VERIFY(verifyApplicationLook(false));
    APPEARANCE_VERIFY(verifyWidgetSheets(ui, false));
}

void TestAppearance::onThenOffLeavesEverySheetAsBefore()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector ui(window);
    const QHash<const QWidget *, QString> before = allSheets(window);

    clickBox(ui.darkModeCheckBox());
    // While dark, only the window's own themed widgets carry other sheets; the check boxes,
    // the card's spacer and the empty keypad cells keep theirs.
    QHash<const QWidget *, QString> dark = allSheets(window);
    const QList<WidgetSheet> themed = expectedWidgetSheets(ui, true);
    for (const WidgetSheet &entry : themed)
        dark.remove(entry.widget);
    QHash<const QWidget *, QString> unthemedBefore = before;
    for (const WidgetSheet &entry : themed)
        unthemedBefore.remove(entry.widget);
    APPEARANCE_VERIFY(verifySameSheets(unthemedBefore, dark));
    QCOMPARE(before.value(ui.darkModeCheckBox()), QString());

    clickBox(ui.darkModeCheckBox());
    APPEARANCE_VERIFY(verifySameSheets(before, allSheets(window)));
}

void TestAppearance::applyThemeTwiceSetsIdenticalSheets_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestAppearance::applyThemeTwiceSetsIdenticalSheets()
{
    QFETCH(bool, dark);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainWindowInspector ui(window);
    if (dark)
        clickBox(ui.darkModeCheckBox());
    QCOMPARE(isDarkMode(), dark);

    const QHash<const QWidget *, QString> once = allSheets(window);
    ui.applyTheme();
    APPEARANCE_VERIFY(verifySameSheets(once, allSheets(window)));
    APPEARANCE_VERIFY(verifyWidgetSheets(ui, dark));
}

void TestAppearance::everyToggleWritesAndTheLastSurvivesARestart()
{
    if (inChild()) {
        // The next start of the program, on the same store.
        runStartUpSession();
        return;
    }

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector ui(window);
    QCheckBox *box = ui.darkModeCheckBox();
    for (int toggle = 1; toggle <= 5; ++toggle) {
        // Without the file, only a write of this toggle can bring it back.
        QVERIFY(!QFileInfo::exists(storeFile()) || QFile::remove(storeFile()));
        clickBox(box);
        QCOMPARE(box->isChecked(), toggle % 2 == 1);
        QVERIFY2(QFileInfo::exists(storeFile()),
                 qPrintable(QStringLiteral("toggle %1 wrote nothing").arg(toggle)));
        QCOMPARE(storedText(storeFile()),
                 box->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    QVERIFY(box->isChecked());

    Child nextRun(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")));
    QVERIFY2(nextRun.run(), qPrintable(nextRun.describe()));
    QCOMPARE(nextRun.value(QStringLiteral("start")), QStringLiteral("dark"));
}

void TestAppearance::storeChangedByAnotherInstanceIsNotReadBack()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector ui(window);
    QVERIFY(!isDarkMode());

    // Another instance rewrites the store while this one runs light: "garbage" would read as
    // dark at a start, but this run has read its value already.
    QVERIFY(writeStoreFile(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")),
                           "[General]\ndarkMode=garbage\nwrittenBy=another instance\n"));
    QVERIFY(!isDarkMode());
    APPEARANCE_VERIFY(verifyApplicationLook(false));
    QVERIFY(!ui.darkModeCheckBox()->isChecked());

    // The next toggle overwrites the other instance's value and keeps the file readable.
    clickBox(ui.darkModeCheckBox());
    QVERIFY(isDarkMode());
    QSettings::Status status = QSettings::AccessError;
    QCOMPARE(storedText(storeFile(), &status), QStringLiteral("true"));
    QCOMPARE(status, QSettings::NoError);
}

void TestAppearance::togglingLeavesTheShownNumbersAlone_data()
{
    QTest::addColumn<bool>("ukUnits");
    QTest::addColumn<bool>("eagMode");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("resultOnShow");

    QTest::newRow("HbA1c from 154 mg/dl") << false << false << QStringLiteral("154=") << true;
    QTest::newRow("eAG from 48 mmol/mol") << true << true << QStringLiteral("48=") << true;
    QTest::newRow("a new number typed after a result")
            << false << true << QStringLiteral("6.5=7.2") << false;
}

void TestAppearance::togglingLeavesTheShownNumbersAlone()
{
    QFETCH(bool, ukUnits);
    QFETCH(bool, eagMode);
    QFETCH(QString, keys);
    QFETCH(bool, resultOnShow);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector ui(window);
    if (ukUnits)
        QTest::mouseClick(ui.ukCheckBox(), Qt::LeftButton);
    if (eagMode)
        QTest::mouseClick(ui.eagModeButton(), Qt::LeftButton);
    APPEARANCE_VERIFY(pressKeys(ui, keys));
    QCOMPARE(ui.justCalculated(), resultOnShow);
    QCOMPARE(ui.result1ValueLabel()->text() != QStringLiteral("0"), resultOnShow);

    const QStringList before = windowFacts(window, ui);
    clickBox(ui.darkModeCheckBox());
    QVERIFY(isDarkMode());
    QCOMPARE(windowFacts(window, ui), before);
    clickBox(ui.darkModeCheckBox());
    QVERIFY(!isDarkMode());
    QCOMPARE(windowFacts(window, ui), before);
}

void TestAppearance::coloursOnScreen_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("digitKey");
    QTest::addColumn<QString>("functionKey");
    QTest::addColumn<QString>("equalsKey");
    QTest::addColumn<QString>("checkedModeButton");
    QTest::addColumn<QString>("segmentedControl");
    QTest::addColumn<QString>("helpButton");
    QTest::addColumn<QString>("windowBackground");
    QTest::addColumn<QString>("menuBar");
    QTest::addColumn<QString>("ukIndicator");
    QTest::addColumn<QString>("darkModeIndicator");

    // The last four come from the application sheets; the dark box is checked.
    QTest::newRow("light") << false << "#9A9A9A"
                           << "#E5E5EA"
                           << "#AEAEB2"
                           << "#007AFF"
                           << "#007AFF"
                           << "#E5E5EA"
                           << "#FFFFFF"
                           << "#F0F0F0"
                           << "#E0E0E0"
                           << "#FFFFFF"
                           << "#FFFFFF";
    QTest::newRow("dark") << true << "#2C2C2E"
                          << "#3A3A3C"
                          << "#545458"
                          << "#0A84FF"
                          << "#0A84FF"
                          << "#3A3A3C"
                          << "#3A3A3C"
                          << "#1C1C1E"
                          << "#2C2C2E"
                          << "#1C1C1E"
                          << "#0A84FF";
}

void TestAppearance::coloursOnScreen()
{
    QFETCH(bool, dark);
    QFETCH(QString, card);
    QFETCH(QString, digitKey);
    QFETCH(QString, functionKey);
    QFETCH(QString, equalsKey);
    QFETCH(QString, checkedModeButton);
    QFETCH(QString, segmentedControl);
    QFETCH(QString, helpButton);
    QFETCH(QString, windowBackground);
    QFETCH(QString, menuBar);
    QFETCH(QString, ukIndicator);
    QFETCH(QString, darkModeIndicator);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector ui(window);
    if (dark)
        clickBox(ui.darkModeCheckBox());
    QCOMPARE(isDarkMode(), dark);

    // Every point lies inside its widget's fill, away from text and rounded corners.
    const QImage image = window.grab().toImage();
    const auto at = [&](const QWidget *widget, QPoint local) {
        return colourAt(image, window, widget, local);
    };
    QCOMPARE(at(ui.displayCard(), leftMiddle(ui.displayCard(), 6)), card);
    QCOMPARE(at(ui.key(QStringLiteral("7")), leftMiddle(ui.key(QStringLiteral("7")), 5)), digitKey);
    QCOMPARE(at(ui.key(QStringLiteral(".")), leftMiddle(ui.key(QStringLiteral(".")), 5)), digitKey);
    QCOMPARE(at(ui.key(QStringLiteral("C")), leftMiddle(ui.key(QStringLiteral("C")), 5)),
             functionKey);
    QCOMPARE(at(ui.eraseKey(), leftMiddle(ui.eraseKey(), 5)), functionKey);
    QCOMPARE(at(ui.equalsButton(), leftMiddle(ui.equalsButton(), 5)), equalsKey);
    QVERIFY(ui.hba1cModeButton()->isChecked());
    QCOMPARE(at(ui.hba1cModeButton(), leftMiddle(ui.hba1cModeButton(), 4)), checkedModeButton);
    QCOMPARE(at(ui.eagModeButton(), leftMiddle(ui.eagModeButton(), 4)), segmentedControl);
    QCOMPARE(at(ui.helpButton(), QPoint(5, 16)), helpButton);

    QCOMPARE(at(window.centralWidget(), QPoint(4, 4)), windowBackground);
    QCOMPARE(at(window.menuBar(),
                QPoint(window.menuBar()->width() - 4, window.menuBar()->height() / 2)),
             menuBar);
    QCOMPARE(at(ui.ukCheckBox(), indicatorRect(ui.ukCheckBox()).center()), ukIndicator);
    QCOMPARE(at(ui.darkModeCheckBox(), indicatorRect(ui.darkModeCheckBox()).center()),
             darkModeIndicator);
}

void TestAppearance::helpWindowShowsTheAppearanceInForce_data()
{
    QTest::addColumn<int>("toggles");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("doneButton");

    QTest::newRow("after switching dark") << 1 << "#1C1C1E"
                                          << "#3A3A3C";
    QTest::newRow("after switching back") << 2 << "#F0F0F0"
                                          << "#E0E0E0";
}

void TestAppearance::helpWindowShowsTheAppearanceInForce()
{
    QFETCH(int, toggles);
    QFETCH(QString, background);
    QFETCH(QString, doneButton);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector ui(window);
    for (int i = 0; i < toggles; ++i)
        clickBox(ui.darkModeCheckBox());

    HelpDialog dialog(&window);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage();
    QCOMPARE(colourAt(image, dialog, &dialog, QPoint(3, 3)), background);

    QPushButton *done = nullptr;
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == QStringLiteral("Done"))
            done = button;
    }
    QVERIFY(done);
    QCOMPARE(colourAt(image, dialog, done, leftMiddle(done, 3)), doneButton);
    dialog.close();
}

PELLIDOR_TEST_MAIN(TestAppearance)

#include "tst_appearance.moc"
