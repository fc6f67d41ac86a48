// The start-up steps that main() runs before the event loop, through the functions main() calls:
// what the application is given before the window is built (version, icon, font, style,
// appearance), and the centring of the window on the primary screen.
//
// Some cases need a process of their own: a screen layout can only be chosen when the
// application object is created, and unregistering the compiled-in resources cannot be undone.
// This executable then runs itself again with one child function and PELLIDOR_STARTUP_CHILD set;
// the child functions skip in an ordinary run.

#include "helpdialog.h"
#include "mainwindow.h"
#include "mainwindowinspector.h"
#include "startup.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <memory>

// The collection is compiled into the program's static library; its functions are declared
// outside any namespace, as Qt's resource macros require.
inline void unregisterCompiledResources()
{
    Q_CLEANUP_RESOURCE(pellidor_resources);
}

namespace {

const char *const ChildMarker = "PELLIDOR_STARTUP_CHILD";

bool isChild()
{
    return qEnvironmentVariableIsSet(ChildMarker);
}

// Children report what they measured on lines of their own, among the test log.
const QString ReportPrefix = QStringLiteral("pellidor-report ");

void report(const QString &what, const QRect &rect)
{
    QTextStream(stdout) << ReportPrefix << what << ' ' << rect.x() << ' ' << rect.y() << ' '
                        << rect.width() << ' ' << rect.height() << Qt::endl;
}

struct ChildRun
{
    bool finished = false;
    int exitCode = -1;
    QString output;

    // The rectangle a child reported under `what`, or a null rectangle.
    QRect reported(const QString &what) const
    {
        const QString pattern = QStringLiteral("^%1%2 (-?\\d+) (-?\\d+) (\\d+) (\\d+)$")
                                        .arg(QRegularExpression::escape(ReportPrefix),
                                             QRegularExpression::escape(what));
        const QRegularExpression line(pattern, QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(output);
        if (!match.hasMatch())
            return QRect();
        return QRect(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt(), match.captured(4).toInt());
    }
    bool hasReport(const QString &what) const { return !reported(what).isNull(); }
};

// Runs one test function of this executable in a new process on the given platform.
ChildRun runChild(const QString &function, const QString &platform,
                  const QList<QPair<QString, QString>> &extraEnvironment = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildMarker), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    for (const auto &variable : extraEnvironment)
        environment.insert(variable.first, variable.second);
    // The child isolates its settings again, in a directory of its own.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function});

    ChildRun run;
    run.finished = child.waitForFinished(60000);
    if (!run.finished)
        child.kill();
    child.waitForFinished();
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

QJsonObject screen(const QString &name, const QRect &geometry, int logicalDpi = 96)
{
    return QJsonObject {{"name", name},
                        {"x", geometry.x()},
                        {"y", geometry.y()},
                        {"width", geometry.width()},
                        {"height", geometry.height()},
                        {"logicalDpi", logicalDpi},
                        {"logicalBaseDpi", 96},
                        {"dpr", 1.0}};
}

// Writes an offscreen screen configuration into `directory`; returns the platform to pass, or
// an empty string when that cannot be done.
QString offscreenPlatform(const QTemporaryDir &directory, const QJsonObject &configuration)
{
    const QString configPath = directory.filePath(QStringLiteral("screens.json"));
    QFile configFile(configPath);
    if (!configFile.open(QIODevice::WriteOnly))
        return QString();
    configFile.write(QJsonDocument(configuration).toJson());
    // The platform's arguments are separated by colons.
    if (configPath.contains(QLatin1Char(':')))
        return QString();
    return QStringLiteral("offscreen:configfile=") + configPath;
}

// The widest of `texts` in `font`: the room a label needs that may show any of them.
int widestText(const QFont &font, const QStringList &texts)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &text : texts)
        widest = qMax(widest, metrics.horizontalAdvance(text));
    return widest;
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void preparesApplicationBeforeTheWindow();
    void installInterfaceFontSetsDejaVuSansAt12Pixels();
    void windowWorksWithoutFontResource();
    void centresClientAreaOnPrimaryScreen_data();
    void centresClientAreaOnPrimaryScreen();
    void leavesGeometryAloneWithoutScreen();

    // Run only in a child process.
    void childPrepared();
    void childWithoutFontResource();
    void childCentring();
    void childWithoutScreen();
};

void StartupTest::preparesApplicationBeforeTheWindow()
{
    // A desktop unlike the program's choices: its fonts at 150 % (9 points are 18 pixels) and
    // another default style. The scaling is off, as main() turns it off.
    const QJsonObject configuration {
            {"windowFrameMargins", false},
            {"screens", QJsonArray {screen("primary", QRect(0, 0, 1920, 1040), 144)}}};
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString platform = offscreenPlatform(directory, configuration);
    QVERIFY(!platform.isEmpty());

    const ChildRun run = runChild(QStringLiteral("childPrepared"), platform,
                                  {{QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), "0"},
                                   {QStringLiteral("QT_STYLE_OVERRIDE"), "windows"}});
    QVERIFY2(run.finished, qPrintable(run.output));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("PASS   : StartupTest::childPrepared")),
             qPrintable(run.output));
}

void StartupTest::childPrepared()
{
    if (!isChild())
        QSKIP("runs in a child process only");

    // The desktop's defaults differ from what start-up sets, so that each step shows.
    QCOMPARE(QFontInfo(QApplication::font()).pixelSize(), 18);
    QCOMPARE(QApplication::style()->name(), QStringLiteral("windows"));
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(fusion->standardPalette() != QApplication::style()->standardPalette());
    QVERIFY(QGuiApplication::windowIcon().isNull());

    prepareApplication(*qApp);

    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.0"));
    QCOMPARE(QGuiApplication::windowIcon().availableSizes(), QList<QSize>({QSize(512, 512)}));

    const QFont font = QApplication::font();
    QCOMPARE(font.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(QFontInfo(font).pixelSize(), 12);

    // The style sheet wraps the style in force; its standard palette is still Fusion's. The
    // light palette is that one, not the desktop style's.
    QVERIFY(QApplication::style()->standardPalette() == fusion->standardPalette());
    QVERIFY(QApplication::palette() == fusion->standardPalette());

    // The window measures the room for its captions in the interface font, as it is built.
    MainWindow window;
    const MainWindowInspector inspector(window);
    QFont interfaceFont(QStringLiteral("DejaVu Sans"));
    interfaceFont.setPixelSize(12);
    const QList<QPair<QLabel *, QStringList>> captions = {
            {inspector.inputCaptionLabel(),
             {"Enter HbA1c below (mmol/mol)", "Enter HbA1c below (%)", "Enter eAG below (mmol/L)",
              "Enter eAG below (mg/dl)"}},
            {inspector.result1CaptionLabel(), {"Calculated eAG (mg/dl)", "NGSP HbA1c (%)"}},
            {inspector.result2CaptionLabel(),
             {"Calculated eAG (mmol/L)", "IFCC HbA1c (mmol/mol)"}}};
    for (const auto &caption : captions) {
        QVERIFY(caption.first);
        QCOMPARE(caption.first->minimumWidth(), widestText(interfaceFont, caption.second));
    }

    // The help window, opened as a user opens it, shows the version set here.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString versionLine;
    QTimer::singleShot(0, &window, [&window, &versionLine] {
        auto *dialog = window.findChild<HelpDialog *>();
        if (!dialog)
            return;
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text().startsWith(QStringLiteral("Version")))
                versionLine = label->text();
        }
        dialog->reject();
    });
    QTest::mouseClick(inspector.helpButton(), Qt::LeftButton);
    QCOMPARE(versionLine, QStringLiteral("Version 2.0"));
}

void StartupTest::installInterfaceFontSetsDejaVuSansAt12Pixels()
{
    QVERIFY(QApplication::font().family() != QStringLiteral("DejaVu Sans") ||
            QApplication::font().pixelSize() != 12);

    QVERIFY(installInterfaceFont());

    const QFont font = QApplication::font();
    QCOMPARE(font.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(font.pointSize(), -1);
    QCOMPARE(font.weight(), QFont::Normal);
    QCOMPARE(font.italic(), false);
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(QFontInfo(font).pixelSize(), 12);
    // It is the default of every widget, not of one class.
    QCOMPARE(QApplication::font("QLabel").family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(QApplication::font("QPushButton").pixelSize(), 12);
}

void StartupTest::windowWorksWithoutFontResource()
{
    const ChildRun run =
            runChild(QStringLiteral("childWithoutFontResource"), QStringLiteral("offscreen"));
    QVERIFY2(run.finished, qPrintable(run.output));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // A skipped child would also end with 0.
    QVERIFY2(run.output.contains(QStringLiteral("PASS   : StartupTest::childWithoutFontResource")),
             qPrintable(run.output));
}

void StartupTest::childWithoutFontResource()
{
    if (!isChild())
        QSKIP("runs in a child process only");

    unregisterCompiledResources();
    QVERIFY(!QFile::exists(QStringLiteral(":/assets/DejaVuSans.ttf")));

    const QFont defaultFont = QApplication::font();
    prepareApplication(*qApp);
    QCOMPARE(QApplication::font(), defaultFont);

    MainWindow window;
    centreOnPrimaryScreen(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(445, 640));

    const MainWindowInspector inspector(window);
    for (const QString &key : QStringList {"1", "5", "4", "="}) {
        QPushButton *button = inspector.key(key);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(inspector.inputValueLabel()->text(), QStringLiteral("154"));
    QCOMPARE(inspector.result1ValueLabel()->text(), QStringLiteral("6.99"));
    QCOMPARE(inspector.result2ValueLabel()->text(), QStringLiteral("52.93"));
}

void StartupTest::centresClientAreaOnPrimaryScreen_data()
{
    QTest::addColumn<QJsonArray>("screens");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("clientArea");

    // The offscreen platform offers its whole screen as available area. It makes the screen
    // whose name sorts first the primary one.
    QTest::newRow("1920x1040 at origin") << QJsonArray {screen("primary", QRect(0, 0, 1920, 1040))}
                                         << QRect(0, 0, 1920, 1040) << QRect(738, 200, 445, 640);
    QTest::newRow("1920x1040 at (1920, 40)")
            << QJsonArray {screen("primary", QRect(1920, 40, 1920, 1040))}
            << QRect(1920, 40, 1920, 1040) << QRect(2658, 240, 445, 640);
    // Lower than the window: the top lies above the area and stays there.
    QTest::newRow("800x600") << QJsonArray {screen("primary", QRect(0, 0, 800, 600))}
                             << QRect(0, 0, 800, 600) << QRect(178, -20, 445, 640);
    // Each half is divided on its own: 300 - 320, not (601 - 640) / 2.
    QTest::newRow("801x601") << QJsonArray {screen("primary", QRect(0, 0, 801, 601))}
                             << QRect(0, 0, 801, 601) << QRect(178, -20, 445, 640);
    QTest::newRow("primary right of a second screen")
            << QJsonArray {screen("a-primary", QRect(1920, 40, 1920, 1040)),
                           screen("b-secondary", QRect(0, 0, 1920, 1080))}
            << QRect(1920, 40, 1920, 1040) << QRect(2658, 240, 445, 640);
}

void StartupTest::centresClientAreaOnPrimaryScreen()
{
    QFETCH(QJsonArray, screens);
    QFETCH(QRect, available);
    QFETCH(QRect, clientArea);

    // Frame margins off: with them, the offscreen platform pushes a window that starts
    // above the screen down by the frame.
    const QJsonObject configuration {{"synchronousWindowSystemEvents", false},
                                     {"windowFrameMargins", false},
                                     {"screens", screens}};
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString platform = offscreenPlatform(directory, configuration);
    QVERIFY(!platform.isEmpty());

    const ChildRun run = runChild(QStringLiteral("childCentring"), platform);
    QVERIFY2(run.finished, qPrintable(run.output));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.hasReport(QStringLiteral("client")), qPrintable(run.output));

    QCOMPARE(run.reported(QStringLiteral("available")), available);
    QCOMPARE(run.reported(QStringLiteral("centred")), clientArea);
    QCOMPARE(run.reported(QStringLiteral("client")), clientArea);
    QCOMPARE(run.reported(QStringLiteral("native")), clientArea);
}

void StartupTest::childCentring()
{
    if (!isChild())
        QSKIP("runs in a child process only");

    prepareApplication(*qApp);
    MainWindow window;
    const QScreen *primary = QGuiApplication::primaryScreen();
    QVERIFY(primary);
    report(QStringLiteral("available"), primary->availableGeometry());

    centreOnPrimaryScreen(window);
    report(QStringLiteral("centred"), window.geometry());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    report(QStringLiteral("client"), window.geometry());
    report(QStringLiteral("native"), window.windowHandle()->geometry());
}

void StartupTest::leavesGeometryAloneWithoutScreen()
{

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString platform = offscreenPlatform(
            directory, {{"windowFrameMargins", false}, {"screens", QJsonArray()}});
    QVERIFY(!platform.isEmpty());

    const ChildRun run = runChild(QStringLiteral("childWithoutScreen"), platform);
    QVERIFY2(run.finished, qPrintable(run.output));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.hasReport(QStringLiteral("before")), qPrintable(run.output));
    QCOMPARE(run.reported(QStringLiteral("after")), run.reported(QStringLiteral("before")));
}

void StartupTest::childWithoutScreen()
{
    if (!isChild())
        QSKIP("runs in a child process only");

    QVERIFY(!QGuiApplication::primaryScreen());
    prepareApplication(*qApp);
    MainWindow window;
    window.move(12, 34);
    report(QStringLiteral("before"), window.geometry());
    centreOnPrimaryScreen(window);
    report(QStringLiteral("after"), window.geometry());
}

PELLIDOR_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
