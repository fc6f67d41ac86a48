#ifndef VIRTUALXSERVER_H
#define VIRTUALXSERVER_H

// A virtual X server of the test's own, for tests that run the real program in a real window,
// and one run of a program on it. PELLIDOR_XVFB is the path of the Xvfb executable, set by the
// build.

#include "x11probe.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QSize>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// An Xvfb of this test's own; -displayfd lets the server pick a free display number.
class VirtualXServer
{
public:
    explicit VirtualXServer(QSize screenSize = QSize(1920, 1040)) : screenSize(screenSize) { }

    ~VirtualXServer()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000)) {
                server.kill();
                server.waitForFinished();
            }
        }
    }

    // Empty on success, else what went wrong.
    QString start()
    {
        const QString screen =
                QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height());
        server.start(QStringLiteral(PELLIDOR_XVFB),
                     {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
        if (!server.waitForStarted(10000))
            return QStringLiteral("Xvfb did not start: ") + server.errorString();
        QElapsedTimer timer;
        timer.start();
        while (!server.canReadLine() && timer.elapsed() < 15000 &&
               server.state() == QProcess::Running)
            server.waitForReadyRead(500);
        const QByteArray number = server.readLine().trimmed();
        if (number.isEmpty())
            return QStringLiteral("Xvfb reported no display: ") +
                    QString::fromLocal8Bit(server.readAllStandardError());
        name = ':' + number;
        return QString();
    }

    QByteArray displayName() const { return name; }

private:
    QSize screenSize;
    QProcess server;
    QByteArray name;
};

// One run of a program on a virtual server, with settings and runtime directories of its own,
// so that no run sees the user's or another run's state. Its standard output and error are read
// together.
class ProgramRun
{
public:
    using Environment = QList<QPair<QString, QString>>;

    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    void start(const QString &program, const QStringList &arguments, const QByteArray &display,
               const Environment &extraEnvironment = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test itself runs offscreen, and the caller's scaling and style must not leak in.
        for (const char *name :
             {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
              "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI",
              "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_STYLE_OVERRIDE"})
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

    // Empty once the program has written `text`. Otherwise why not, as soon as that is
    // certain: it failed to start or it ended first, or `timeoutMs` passed. (QProcess reports
    // the end of the output only with the end of the program, so the time bounds a program that
    // closes its output and lives on.)
    QString waitForOutput(const QString &text, int timeoutMs)
    {
        return waitUntil([this, &text] { return output().contains(text); },
                         QStringLiteral("it wrote \"%1\"").arg(text), timeoutMs);
    }

    // The program's mapped top-level window titled `title`, found as soon as it is mapped, or
    // 0 with `*failure` saying why not (as for waitForOutput).
    X11Probe::WindowId waitForWindow(X11Probe &probe, const QString &title, int timeoutMs,
                                     QString *failure)
    {
        X11Probe::WindowId window = 0;
        const auto mapped = [&probe, &title, &window] {
            // Replies may bring events along that never reach the socket: look again until
            // no event came in while looking.
            do
                window = probe.findMappedTopLevel(title);
            while (!window && probe.takeEvents());
            return window != 0;
        };
        QSocketNotifier serverEvents(probe.connectionNumber(), QSocketNotifier::Read);
        *failure = waitUntil(mapped, QStringLiteral("its window \"%1\" was mapped").arg(title),
                             timeoutMs, &serverEvents);
        return failure->isEmpty() ? window : 0;
    }

    QProcess process;

private:
    // Runs an event loop until `done` holds, re-checking it whenever the program writes or
    // ends, or `wake` fires. Empty when it came to hold; else why not.
    QString waitUntil(const std::function<bool()> &done, const QString &what, int timeoutMs,
                      QSocketNotifier *wake = nullptr)
    {
        bool timedOut = false;
        const auto settled = [&] {
            return done() || timedOut || process.state() == QProcess::NotRunning;
        };
        if (!settled()) {
            QEventLoop loop;
            const auto check = [&] {
                if (settled())
                    loop.quit();
            };
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
                timedOut = true;
                check();
            });
            QObject::connect(&process, &QProcess::readyRead, &loop, check);
            QObject::connect(&process, &QProcess::finished, &loop, check);
            QObject::connect(&process, &QProcess::errorOccurred, &loop, check);
            if (wake)
                QObject::connect(wake, &QSocketNotifier::activated, &loop, check);
            timer.start(timeoutMs);
            loop.exec();
        }
        // What it wrote last, just before it ended, still counts.
        if (done())
            return QString();
        QString reason;
        if (process.error() == QProcess::FailedToStart)
            reason = QStringLiteral("it did not start (%1)").arg(process.errorString());
        else if (process.state() == QProcess::NotRunning)
            reason = process.exitStatus() == QProcess::NormalExit
                    ? QStringLiteral("it ended with exit code %1").arg(process.exitCode())
                    : QStringLiteral("it crashed");
        else
            reason = QStringLiteral("%1 ms passed").arg(timeoutMs);
        return QStringLiteral("%1 before %2; its output:\n%3").arg(reason, what, output());
    }

    QByteArray written;
    QTemporaryDir configHome;
    QTemporaryDir runtimeDirectory;
};

#endif // VIRTUALXSERVER_H
