// The real program under valgrind's memcheck: started on a virtual X server of its own, shown,
// closed from outside the way a window manager closes it, and then judged by valgrind itself.
// Any memory error, and any block definitely lost, makes valgrind end with an exit code of its
// own. What only a library under Qt could put right is suppressed, entry by entry, in
// memcheck.supp.

#include "testsupport.h"
#include "virtualxserver.h"
#include "x11probe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString ProgramTitle = QStringLiteral("Pellidor");
// Valgrind runs the program many times slower: mapping the window takes 10 to 30 seconds.
// Each wait gives up at once when the program ends or closes its output.
constexpr int ReadyTimeoutMs = 180000;
constexpr int PaintTimeoutMs = 60000;
constexpr int QuitTimeoutMs = 180000;
// Valgrind's exit code when it found an error; the program itself never ends with it.
constexpr int ValgrindFoundErrors = 99;

} // namespace

class MemcheckTest : public QObject
{
    Q_OBJECT

private slots:
    void noErrorAndNothingLost();
};

void MemcheckTest::noErrorAndNothingLost()
{
    VirtualXServer server;
    const QString failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Declared after the server: the client must go first, Xlib ends a process whose
    // connection breaks.
    X11Probe probe(server.displayName());
    QVERIFY2(probe.isConnected(), server.displayName().constData());

    QTemporaryDir logDirectory;
    QVERIFY(logDirectory.isValid());
    const QString logFile = logDirectory.filePath(QStringLiteral("memcheck.log"));

    ProgramRun run;
    // Only definitely lost blocks count as errors: Qt keeps much memory reachable until exit,
    // on purpose. A child forked and not yet exec'd (D-Bus autolaunch) would log its own heap.
    run.start(QStringLiteral(PELLIDOR_VALGRIND),
              {QStringLiteral("--tool=memcheck"), QStringLiteral("--leak-check=full"),
               QStringLiteral("--errors-for-leak-kinds=definite"),
               QStringLiteral("--show-leak-kinds=definite"),
               QStringLiteral("--error-exitcode=%1").arg(ValgrindFoundErrors),
               QStringLiteral("--suppressions=" PELLIDOR_SOURCE_DIR "/tests/memcheck.supp"),
               QStringLiteral("--num-callers=50"), QStringLiteral("--child-silent-after-fork=yes"),
               QStringLiteral("--log-file=") + logFile, QStringLiteral(PELLIDOR_EXECUTABLE)},
              server.displayName());
    const auto report = [&logFile] {
        QFile log(logFile);
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll())
                                             : QStringLiteral("(no log at %1)").arg(logFile);
    };

    QElapsedTimer timer;
    timer.start();
    QString notReady = run.waitForOutput(QStringLiteral("MainWindow constructed"), ReadyTimeoutMs);
    X11Probe::WindowId window = 0;
    if (notReady.isEmpty())
        window = run.waitForWindow(probe, ProgramTitle, ReadyTimeoutMs, &notReady);
    QVERIFY2(window, qPrintable(notReady + QStringLiteral("\nmemcheck: ") + report()));
    qInfo("window mapped %lld ms after the start under memcheck", timer.elapsed());

    // Shown means painted too: the background of the side margin leaves black.
    const auto painted = [&probe, window] {
        QRgb colour = 0;
        return probe.pixel(window, QPoint(8, 320), &colour) && qGray(colour) != 0;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(painted() || run.process.state() == QProcess::NotRunning,
                              "the window was not painted", PaintTimeoutMs);
    QVERIFY2(painted(), qPrintable(run.output()));

    QVERIFY(probe.requestClose(window));
    QElapsedTimer quitTimer;
    quitTimer.start();
    QVERIFY2(run.process.waitForFinished(QuitTimeoutMs), "the program did not quit");
    qInfo("the program ended %lld ms after the close request, %lld ms after its start",
          quitTimer.elapsed(), timer.elapsed());
    QVERIFY2(run.process.exitStatus() == QProcess::NormalExit, qPrintable(run.output()));
    // Valgrind's exit code, or else the program's own.
    QVERIFY2(run.process.exitCode() != ValgrindFoundErrors, qPrintable(report()));
    QVERIFY2(run.process.exitCode() == 0, qPrintable(run.output()));
}

PELLIDOR_TEST_MAIN(MemcheckTest)
#include "tst_memcheck.moc"
