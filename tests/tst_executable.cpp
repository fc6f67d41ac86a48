// The real program, as a user's desktop sees it: started under a virtual X server of its own
// (Xvfb, no window manager), looked at and closed from outside through a small X client.

#include "testsupport.h"
#include "virtualxserver.h"
#include "x11probe.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

const char *const ControlMarker = "PELLIDOR_SCALING_CONTROL";
const QString ProgramTitle = QStringLiteral("Pellidor");
const QString ControlTitle = QStringLiteral("Scaling control");
// The program's one line of log, written while it builds its window.
const QString ConstructedLine = QStringLiteral("MainWindow constructed");
const QSize FixedSize(445, 640);
// The test screen, with no work area announced: the whole screen is available.
const QSize ScreenSize(1920, 1040);
const QRect CentredClientArea(738, 200, 445, 640);
// A screen for work areas of its own, as a desktop's panels leave them.
const QSize PanelledScreenSize(1920, 1080);
// Each wait gives up at once when the program ends; this bounds the rest.
constexpr int ReadyTimeoutMs = 20000;

QString describe(const QRect &rect)
{
    return QStringLiteral("%1x%2 at (%3, %4)")
            .arg(rect.width())
            .arg(rect.height())
            .arg(rect.x())
            .arg(rect.y());
}

} // namespace

class ExecutableTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void mapsFixedSizeWindowCentred_data();
    void mapsFixedSizeWindowCentred();
    void exitsWithZeroWhenWindowIsClosed();
    void ignoresInheritedHighDpiScaling();
    void showsLightApplicationSheet();
    void carriesItsResources_data();
    void carriesItsResources();

    // The comparison window for the scaling test, run only as a child process.
    void scalingControlWindow();

private:
    QString startServer(const QSize &screenSize = ScreenSize, const QRect &workArea = QRect());
    QString showProgram(ProgramRun &run, X11Probe::WindowId *window,
                        const ProgramRun::Environment &environment = {});

    std::unique_ptr<VirtualXServer> server;
    std::unique_ptr<X11Probe> probe;
};

void ExecutableTest::cleanup()
{
    // The client goes before its server: Xlib ends a process whose connection breaks.
    probe.reset();
    server.reset();
}

// A fresh server with one screen, and a probe connected to it. With a valid `workArea`, the
// screen's available area is that, as under a desktop with panels. Empty on success.
QString ExecutableTest::startServer(const QSize &screenSize, const QRect &workArea)
{
    server = std::make_unique<VirtualXServer>(screenSize);
    const QString failure = server->start();
    if (!failure.isEmpty())
        return failure;
    probe = std::make_unique<X11Probe>(server->displayName());
    if (!probe->isConnected())
        return QStringLiteral("cannot connect to Xvfb at ") + server->displayName();
    if (workArea.isValid())
        probe->setWorkArea(workArea);
    return QString();
}

// Starts the program on the server and waits until it has built its window and the window is
// mapped. Empty on success, else why not, as soon as that is certain.
QString ExecutableTest::showProgram(ProgramRun &run, X11Probe::WindowId *window,
                                    const ProgramRun::Environment &environment)
{
    run.start(QStringLiteral(PELLIDOR_EXECUTABLE), {}, server->displayName(), environment);
    QString failure = run.waitForOutput(ConstructedLine, ReadyTimeoutMs);
    if (failure.isEmpty())
        *window = run.waitForWindow(*probe, ProgramTitle, ReadyTimeoutMs, &failure);
    return failure;
}

void ExecutableTest::mapsFixedSizeWindowCentred_data()
{
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("clientArea");

    // The client area, frame not counted, is centred in the available area: each half of the
    // area less each half of the window, divided on its own. Nothing is clamped. (A screen all
    // of it available is the other tests' screen.)
    // Centred on the whole screen, the top would be 220.
    QTest::newRow("panel at the bottom") << QRect(0, 0, 1920, 1040) << CentredClientArea;
    // 64 + 1000 / 2 - 445 / 2 = 342, where (1000 - 445) / 2 would give 341; 27 + 601 / 2 - 320
    // = 7, where (601 - 640) / 2 would give 8. The top lies above the area and stays there.
    QTest::newRow("panels at the left and top, area lower than the window")
            << QRect(64, 27, 1000, 601) << QRect(342, 7, 445, 640);
}

void ExecutableTest::mapsFixedSizeWindowCentred()
{
    QFETCH(QRect, workArea);
    QFETCH(QRect, clientArea);

    QString failure = startServer(PanelledScreenSize, workArea);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    ProgramRun run;
    X11Probe::WindowId window = 0;
    failure = showProgram(run, &window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QRect geometry = probe->geometry(window);
    QVERIFY2(geometry == clientArea, qPrintable(describe(geometry)));
    // A window manager would offer no resizing: the smallest and largest size are the same.
    const X11Probe::SizeHints hints = probe->sizeHints(window);
    QCOMPARE(hints.minimum, FixedSize);
    QCOMPARE(hints.maximum, FixedSize);
}

void ExecutableTest::exitsWithZeroWhenWindowIsClosed()
{
    QString failure = startServer();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    ProgramRun run;
    X11Probe::WindowId window = 0;
    failure = showProgram(run, &window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QVERIFY(probe->requestClose(window));
    QVERIFY2(run.process.waitForFinished(15000), "the program did not quit");
    const QString output = run.output();
    QVERIFY2(run.process.exitStatus() == QProcess::NormalExit, qPrintable(output));
    QVERIFY2(run.process.exitCode() == 0, qPrintable(output));
    QCOMPARE(probe->findMappedTopLevel(ProgramTitle), X11Probe::WindowId(0));
    // Its one line of log reaches the terminal in a release build too, once.
    QCOMPARE(output.count(ConstructedLine), 1);
}

void ExecutableTest::ignoresInheritedHighDpiScaling()
{
    QString failure = startServer();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // A screen set to 150 %, the way desktops tell X clients, with scaling asked for.
    probe->setResourceDatabase("Xft.dpi:\t144\n");
    const ProgramRun::Environment scalingAskedFor = {
            {QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("1")},
            {QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"), QStringLiteral("1")}};

    // First a plain Qt window of the same fixed size, to show that this screen does scale.
    {
        ProgramRun::Environment controlEnvironment = scalingAskedFor;
        controlEnvironment.append({QString::fromLatin1(ControlMarker), QStringLiteral("1")});
        ProgramRun control;
        control.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("scalingControlWindow")}, server->displayName(),
                      controlEnvironment);
        const X11Probe::WindowId window =
                control.waitForWindow(*probe, ControlTitle, ReadyTimeoutMs, &failure);
        QVERIFY2(window, qPrintable(failure));
        const QRect geometry = probe->geometry(window);
        QVERIFY2(geometry.width() > FixedSize.width() && geometry.height() > FixedSize.height(),
                 qPrintable(QStringLiteral("the test screen does not scale: ") +
                            describe(geometry)));
        QVERIFY(probe->requestClose(window));
        QVERIFY2(control.process.waitForFinished(15000), qPrintable(control.output()));
        QVERIFY2(control.output().contains(
                         QStringLiteral("PASS   : ExecutableTest::scalingControlWindow()")),
                 qPrintable(control.output()));
    }

    ProgramRun run;
    X11Probe::WindowId window = 0;
    failure = showProgram(run, &window, scalingAskedFor);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QRect geometry = probe->geometry(window);
    QVERIFY2(geometry == CentredClientArea, qPrintable(describe(geometry)));
}

void ExecutableTest::scalingControlWindow()
{
    if (!qEnvironmentVariableIsSet(ControlMarker))
        QSKIP("runs in a child process only");
    QWidget window;
    window.setWindowTitle(ControlTitle);
    window.setFixedSize(FixedSize);
    window.show();
    // Straight into the loop that handles the parent's close request. Waiting for the window
    // in a loop of its own first would let that loop take the request, as soon as the parent
    // sees the window mapped, and then wait in vain for a window that is gone.
    QApplication::exec();
}

void ExecutableTest::showsLightApplicationSheet()
{
    QString failure = startServer();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    ProgramRun run;
    X11Probe::WindowId window = 0;
    failure = showProgram(run, &window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // Points in the central widget's 16-pixel side margins, halfway down: nothing but the
    // window background. The light sheet paints it #f0f0f0; Fusion alone would give #efefef.
    const QList<QPoint> backgroundPoints = {QPoint(8, 320), QPoint(FixedSize.width() - 8, 320)};
    const auto background = [this, window, &backgroundPoints] {
        QStringList seen;
        for (const QPoint &point : backgroundPoints) {
            QRgb colour = 0;
            seen.append(probe->pixel(window, point, &colour) ? QColor(colour).name()
                                                             : QStringLiteral("unreadable"));
        }
        return seen;
    };
    // The first frame may take a moment to reach the server.
    const QString expected = QStringLiteral("#f0f0f0");
    QTRY_COMPARE_WITH_TIMEOUT(background(), QStringList({expected, expected}), 10000);
}

void ExecutableTest::carriesItsResources_data()
{
    QTest::addColumn<QString>("file");

    // Formats that do not compress are stored as they are, so their bytes appear whole.
    QTest::newRow("interface font") << "resources/assets/DejaVuSans.ttf";
    QTest::newRow("512-pixel icon") << "resources/AppIcon-512.png";
    QTest::newRow("256-pixel icon") << "resources/AppIcon-256.png";
}

void ExecutableTest::carriesItsResources()
{
    QFETCH(QString, file);

    QFile source(QStringLiteral(PELLIDOR_SOURCE_DIR "/") + file);
    QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
    const QByteArray data = source.readAll();
    QVERIFY(!data.isEmpty());

    QFile executable(QStringLiteral(PELLIDOR_EXECUTABLE));
    QVERIFY2(executable.open(QIODevice::ReadOnly), qPrintable(executable.fileName()));
    QVERIFY(executable.readAll().contains(data));
}

PELLIDOR_TEST_MAIN(ExecutableTest)
#include "tst_executable.moc"
