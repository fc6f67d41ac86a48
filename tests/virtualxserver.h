#ifndef VIRTUALXSERVER_H
#define VIRTUALXSERVER_H

// A virtual X server of the test's own, for tests that run the real program in a real window.
// PELLIDOR_XVFB is the path of the Xvfb executable, set by the build.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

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
        while (!server.canReadLine() && timer.elapsed() < 15000)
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

#endif // VIRTUALXSERVER_H
