// The real program, as a user's desktop sees it: started under a virtual X server of its own
// (Xvfb, no window manager), looked at and closed from outside through a small X client.

#include "testsupport.h"
#include "virtualxserver.h"
#include "x11probe.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

const char *const ControlMarker = "PELLIDOR_SCALING_CONTROL";
const QString ProgramTitle = QStringLiteral("Pellidor");
const QString ControlTitle = QStringLiteral("Scaling control");
const QSize FixedSize(445, 640);
// The available area of the test screen, and the client area centred in it.
const QSize ScreenSize(1920, 1040);
const QRect CentredClientArea(738, 200, 445, 640);

// One run of a program on the virtual server, with settings and runtime directories of its
// own, so that no run sees the user's or another run's state.
class ProgramRun
{
public:
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    void start(const QString &program, const QStringList &arguments, const QByteArray &display,
               const QList<QPair<QString, QString>> &extraEnvironment = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test itself runs offscreen, and the caller's scaling must not leak in.
        for (const char *name :
             {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
              "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI",
              "QT_SCALE_FACTOR_ROUNDING_POLICY", ControlMarker})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory.path());
        for (const auto &variable : extraEnvironment)
            environment.insert(variable.first, variable.second);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
    }

    // Everything the program wrote so far.
    QString output()
    {
        written += process.readAll();
        return QString::fromLocal8Bit(written);
    }

    QProcess process;

private:
    QByteArray written;
    QTemporaryDir configHome;
    QTemporaryDir runtimeDirectory;
};

// Waits for the program's window to be mapped; 0 when it is not within the time or the
// program ended first.
X11Probe::WindowId waitForWindow(X11Probe &probe, ProgramRun &run, const QString &title)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        if (const X11Probe::WindowId window = probe.findMappedTopLevel(title))
            return window;
        if (run.process.state() == QProcess::NotRunning)
            return 0;
        QTest::qWait(50);
    }
    return 0;
}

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

    void mapsFixedSizeWindowCentred();
    void exitsWithZeroWhenWindowIsClosed();
    void ignoresInheritedHighDpiScaling();
    void showsLightApplicationSheet();
    void carriesItsResources_data();
    void carriesItsResources();

    // The comparison window for the scaling test, run only as a child process.
    void scalingControlWindow();

private:
    QString startServerAndProbe();

    std::unique_ptr<VirtualXServer> server;
    std::unique_ptr<X11Probe> probe;
};

void ExecutableTest::cleanup()
{
    // The client goes before its server: Xlib ends a process whose connection breaks.
    probe.reset();
    server.reset();
}

QString ExecutableTest::startServerAndProbe()
{
    server = std::make_unique<VirtualXServer>(ScreenSize);
    const QString failure = server->start();
    if (!failure.isEmpty())
        return failure;
    probe = std::make_unique<X11Probe>(server->displayName());
    if (!probe->isConnected())
        return QStringLiteral("cannot connect to Xvfb at ") + server->displayName();
    return QString();
}

void ExecutableTest::mapsFixedSizeWindowCentred()
{
    const QString failure = startServerAndProbe();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    ProgramRun run;
    run.start(QStringLiteral(PELLIDOR_EXECUTABLE), {}, server->displayName());
    const X11Probe::WindowId window = waitForWindow(*probe, run, ProgramTitle);
    QVERIFY2(window,
             qPrintable(QStringLiteral("no window titled Pellidor; output: ") + run.output()));

    const QRect geometry = probe->geometry(window);
    QVERIFY2(geometry == CentredClientArea, qPrintable(describe(geometry)));
    // A window manager would offer no resizing: the smallest and largest size are the same.
    const X11Probe::SizeHints hints = probe->sizeHints(window);
    QCOMPARE(hints.minimum, FixedSize);
    QCOMPARE(hints.maximum, FixedSize);
}

void ExecutableTest::exitsWithZeroWhenWindowIsClosed()
{
    const QString failure = startServerAndProbe();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    ProgramRun run;
    run.start(QStringLiteral(PELLIDOR_EXECUTABLE), {}, server->displayName());
    const X11Probe::WindowId window = waitForWindow(*probe, run, ProgramTitle);
    QVERIFY2(window, qPrintable(run.output()));

    QVERIFY(probe->requestClose(window));
    QVERIFY2(run.process.waitForFinished(15000), "the program did not quit");
    const QString output = run.output();
    QVERIFY2(run.process.exitStatus() == QProcess::NormalExit, qPrintable(output));
    QVERIFY2(run.process.exitCode() == 0, qPrintable(output));
    QCOMPARE(probe->findMappedTopLevel(ProgramTitle), X11Probe::WindowId(0));
    // Its one line of log reaches the terminal in a release build too.
    QVERIFY2(output.contains(QStringLiteral("MainWindow constructed")), qPrintable(output));
}

void ExecutableTest::ignoresInheritedHighDpiScaling()
{
    const QString failure = startServerAndProbe();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // A screen set to 150 %, the way desktops tell X clients, with scaling asked for.
    probe->setResourceDatabase("Xft.dpi:\t144\n");
    const QList<QPair<QString, QString>> scalingAskedFor = {
            {QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("1")},
            {QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"), QStringLiteral("1")}};

    // First a plain Qt window of the same fixed size, to show that this screen does scale.
    {
        QList<QPair<QString, QString>> controlEnvironment = scalingAskedFor;
        controlEnvironment.append({QString::fromLatin1(ControlMarker), QStringLiteral("1")});
        ProgramRun control;
        control.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("scalingControlWindow")}, server->displayName(),
                      controlEnvironment);
        const X11Probe::WindowId window = waitForWindow(*probe, control, ControlTitle);
        QVERIFY2(window, qPrintable(control.output()));
        const QRect geometry = probe->geometry(window);
        QVERIFY2(geometry.width() > FixedSize.width() && geometry.height() > FixedSize.height(),
                 qPrintable(QStringLiteral("the test screen does not scale: ") +
                            describe(geometry)));
        QVERIFY(probe->requestClose(window));
        QVERIFY(control.process.waitForFinished(15000));
    }

    ProgramRun run;
    run.start(QStringLiteral(PELLIDOR_EXECUTABLE), {}, server->displayName(), scalingAskedFor);
    const X11Probe::WindowId window = waitForWindow(*probe, run, ProgramTitle);
    QVERIFY2(window, qPrintable(run.output()));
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
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Until the parent has measured the window and closes it.
    QApplication::exec();
}

void ExecutableTest::showsLightApplicationSheet()
{
    const QString failure = startServerAndProbe();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    ProgramRun run;
    run.start(QStringLiteral(PELLIDOR_EXECUTABLE), {}, server->displayName());
    const X11Probe::WindowId window = waitForWindow(*probe, run, ProgramTitle);
    QVERIFY2(window, qPrintable(run.output()));

    // Points in the central widget's 16-pixel side margins, halfway down: nothing but the
    // window background. The light sheet paints it #f0f0f0; Fusion alone would give #efefef.
    const QList<QPoint> backgroundPoints = {QPoint(8, 320), QPoint(FixedSize.width() - 8, 320)};
    const QString expected = QStringLiteral("#f0f0f0");
    QStringList seen;
    QElapsedTimer timer;
    timer.start();
    do {
        // The first frame may take a moment to reach the server.
        QTest::qWait(50);
        seen.clear();
        for (const QPoint &point : backgroundPoints) {
            QRgb colour = 0;
            QVERIFY(probe->pixel(window, point, &colour));
            seen.append(QColor(colour).name());
        }
    } while (seen != QStringList {expected, expected} && timer.elapsed() < 10000);
    QCOMPARE(seen, QStringList({expected, expected}));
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
