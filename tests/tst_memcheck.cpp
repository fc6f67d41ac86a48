// The real program under valgrind's memcheck: started on a virtual X server of its own, shown,
// closed from outside the way a window manager closes it, and then checked for memory it lost.
// A block lost on a path through our own code fails the test, however small. Blocks lost inside
// the libraries under Qt (fontconfig, GLib, D-Bus, X) are listed but cannot be ours to free.

#include "testsupport.h"
#include "virtualxserver.h"
#include "x11probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString ProgramTitle = QStringLiteral("Pellidor");
// Valgrind runs the program many times slower: mapping the window takes 10 to 30 seconds.
constexpr int WindowTimeoutMs = 180000;
constexpr int PaintTimeoutMs = 60000;
constexpr int QuitTimeoutMs = 180000;

// Who a frame of a valgrind stack trace belongs to.
enum class Owner {
    Allocator, // malloc, operator new and friends, replaced by valgrind
    Runtime, // the C and C++ runtime
    Qt,
    Ours, // the executable, its sources and generated code
    ThirdParty, // any other library
};

// Where our own code lives: the executable, and the source and build directories.
struct OwnCode
{
    QString executable;
    QString sourceDirectory; // with a trailing '/'
    QString buildDirectory; // the executable's directory, with its generated sources
};

OwnCode ownCode()
{
    const QFileInfo executable(QStringLiteral(PELLIDOR_EXECUTABLE));
    return {executable.canonicalFilePath(),
            QDir(QStringLiteral(PELLIDOR_SOURCE_DIR "/src")).canonicalPath() + u'/',
            executable.canonicalPath() + u'/'};
}

// A frame reads "function (in /object/file)" without debug information and
// "function (/full/path/source.cpp:line)" with it (valgrind runs with --fullpath-after=).
Owner ownerOf(const QString &frame, const OwnCode &own)
{
    static const QRegularExpression locationPattern(QStringLiteral("\\(([^()]*)\\)$"));
    const QRegularExpressionMatch match = locationPattern.match(frame);
    const QString location = match.hasMatch() ? match.captured(1) : QString();
    if (location.startsWith(QLatin1String("in "))) {
        const QString object = location.mid(3);
        if (object.contains(QLatin1String("/vgpreload_")))
            return Owner::Allocator;
        if (object == own.executable)
            return Owner::Ours;
        if (object.contains(QLatin1String("/libQt6")))
            return Owner::Qt;
        const QString file = QFileInfo(object).fileName();
        for (const char *runtime : {"libc.so", "libstdc++.so", "libgcc_s.so", "ld-linux"}) {
            if (file.startsWith(QLatin1String(runtime)))
                return Owner::Runtime;
        }
        return Owner::ThirdParty;
    }
    if (location.startsWith(own.sourceDirectory) || location.startsWith(own.buildDirectory))
        return Owner::Ours;
    // Qt's inline code, compiled into whoever includes it.
    if (location.contains(QLatin1String("/qt6/")))
        return Owner::Qt;
    return Owner::ThirdParty;
}

// A lost block is ours when the path from the allocation up to the nearest frame of our own
// runs through Qt and the runtime only: our code asked Qt for it and let it go. A block lost
// within a library under Qt is that library's, even when our code called in further up.
bool lostByOurCode(const QStringList &frames, const OwnCode &own)
{
    for (const QString &frame : frames) {
        switch (ownerOf(frame, own)) {
        case Owner::Ours:
            return true;
        case Owner::ThirdParty:
            return false;
        case Owner::Allocator:
        case Owner::Runtime:
        case Owner::Qt:
            break;
        }
    }
    return false;
}

struct LossRecord
{
    QString header;
    QStringList frames; // innermost first, without "at"/"by" and address
    qint64 directBytes = 0;
    qint64 totalBytes = 0; // with the blocks only this one pointed to
};

struct MemcheckLog
{
    QList<LossRecord> definitelyLost;
    qint64 summaryDefinitelyLost = -1; // direct bytes, from the leak summary; -1 when absent
};

qint64 number(const QString &digits)
{
    return QString(digits).remove(u',').toLongLong();
}

MemcheckLog parseLog(const QString &text)
{
    static const QRegularExpression prefix(QStringLiteral("^==\\d+== ?"));
    static const QRegularExpression header(QStringLiteral(
            "^([\\d,]+) (?:\\(([\\d,]+) direct, ([\\d,]+) indirect\\) )?bytes in [\\d,]+ blocks? "
            "(?:are|is) definitely lost in loss record"));
    static const QRegularExpression frame(QStringLiteral("^\\s+(?:at|by) 0x[0-9A-Fa-f]+: (.*)$"));
    static const QRegularExpression summary(
            QStringLiteral("^\\s*definitely lost: ([\\d,]+) bytes in"));

    MemcheckLog log;
    LossRecord *current = nullptr;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        line.remove(prefix);
        if (current) {
            const QRegularExpressionMatch frameMatch = frame.match(line);
            if (frameMatch.hasMatch()) {
                current->frames.append(frameMatch.captured(1));
                continue;
            }
            current = nullptr;
        }
        const QRegularExpressionMatch headerMatch = header.match(line);
        if (headerMatch.hasMatch()) {
            LossRecord record;
            record.header = line.trimmed();
            record.totalBytes = number(headerMatch.captured(1));
            record.directBytes = headerMatch.captured(2).isEmpty()
                    ? record.totalBytes
                    : number(headerMatch.captured(2));
            log.definitelyLost.append(record);
            current = &log.definitelyLost.last();
            continue;
        }
        const QRegularExpressionMatch summaryMatch = summary.match(line);
        if (summaryMatch.hasMatch())
            log.summaryDefinitelyLost = number(summaryMatch.captured(1));
        else if (line.contains(QLatin1String("All heap blocks were freed")))
            log.summaryDefinitelyLost = 0;
    }
    return log;
}

QString describe(const LossRecord &record)
{
    return record.header + QStringLiteral("\n      ") +
            record.frames.join(QStringLiteral("\n      "));
}

} // namespace

class MemcheckTest : public QObject
{
    Q_OBJECT

private slots:
    void attribution_data();
    void attribution();
    void nothingLostByOurCode();
};

void MemcheckTest::attribution_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("ours");

    const OwnCode own = ownCode();
    const QString allocator =
            QStringLiteral("operator new(unsigned long) (in "
                           "/usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so)");
    const QString qtWidgets =
            QStringLiteral("QWidget::QWidget(QWidget*, QFlags<Qt::WindowType>) (in "
                           "/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6.4.2)");
    const QString ourFunction =
            QStringLiteral("MainWindow::showHelp() (in %1)").arg(own.executable);
    const QString ourSource = QStringLiteral("MainWindow::showHelp() (%1mainwindow.cpp:120)")
                                      .arg(own.sourceDirectory);
    const QString fontconfig = QStringLiteral(
            "FcCharSetAddChar (in /usr/lib/x86_64-linux-gnu/libfontconfig.so.1.12.0)");

    QTest::newRow("new in our code") << QStringList {allocator, ourFunction} << true;
    QTest::newRow("through Qt from our code, no debug info")
            << QStringList {allocator, qtWidgets, ourFunction} << true;
    QTest::newRow("through Qt from our code, debug info")
            << QStringList {allocator, qtWidgets, ourSource} << true;
    QTest::newRow("within fontconfig under our call")
            << QStringList {allocator, fontconfig, qtWidgets, ourFunction} << false;
    QTest::newRow("a thread of Qt's own")
            << QStringList {allocator, qtWidgets,
                            QStringLiteral("start_thread (nptl/./nptl/pthread_create.c:442)")}
            << false;
}

// The rule that decides the verdict below, on the shapes of trace valgrind writes.
void MemcheckTest::attribution()
{
    QFETCH(QStringList, frames);
    QFETCH(bool, ours);

    QCOMPARE(lostByOurCode(frames, ownCode()), ours);
}

void MemcheckTest::nothingLostByOurCode()
{
    VirtualXServer server;
    const QString failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Declared after the server: the client must go first, Xlib ends a process whose
    // connection breaks.
    X11Probe probe(server.displayName());
    QVERIFY2(probe.isConnected(), server.displayName().constData());

    QTemporaryDir configHome;
    QTemporaryDir runtimeDirectory;
    QTemporaryDir logDirectory;
    QVERIFY(configHome.isValid() && runtimeDirectory.isValid() && logDirectory.isValid());
    const QString logFile = logDirectory.filePath(QStringLiteral("memcheck.log"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.displayName()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory.path());

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // Only definitely lost blocks count as errors: Qt keeps much memory reachable until exit,
    // on purpose. A child forked and not yet exec'd (D-Bus autolaunch) would log its own heap.
    program.start(QStringLiteral(PELLIDOR_VALGRIND),
                  {QStringLiteral("--tool=memcheck"), QStringLiteral("--leak-check=full"),
                   QStringLiteral("--errors-for-leak-kinds=definite"),
                   QStringLiteral("--show-leak-kinds=definite"), QStringLiteral("--num-callers=50"),
                   QStringLiteral("--fullpath-after="),
                   QStringLiteral("--child-silent-after-fork=yes"),
                   QStringLiteral("--log-file=") + logFile, QStringLiteral(PELLIDOR_EXECUTABLE)});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    const auto output = [&program] {
        return QString::fromLocal8Bit(program.readAll());
    };

    QElapsedTimer timer;
    timer.start();
    X11Probe::WindowId window = 0;
    while (!window && timer.elapsed() < WindowTimeoutMs &&
           program.state() != QProcess::NotRunning) {
        QTest::qWait(200);
        window = probe.findMappedTopLevel(ProgramTitle);
    }
    QVERIFY2(window, qPrintable(QStringLiteral("no window titled Pellidor; output: ") + output()));
    qInfo("window mapped %lld ms after the start under memcheck", timer.elapsed());

    // Shown means painted too: the background of the side margin leaves black.
    QRgb colour = 0;
    QElapsedTimer paintTimer;
    paintTimer.start();
    while ((!probe.pixel(window, QPoint(8, 320), &colour) || qGray(colour) == 0) &&
           paintTimer.elapsed() < PaintTimeoutMs)
        QTest::qWait(200);
    QVERIFY2(qGray(colour) != 0, "the window was not painted");

    QVERIFY(probe.requestClose(window));
    QElapsedTimer quitTimer;
    quitTimer.start();
    QVERIFY2(program.waitForFinished(QuitTimeoutMs), "the program did not quit");
    qInfo("the program ended %lld ms after the close request, %lld ms after its start",
          quitTimer.elapsed(), timer.elapsed());
    const QString programOutput = output();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(programOutput));
    QVERIFY2(program.exitCode() == 0, qPrintable(programOutput));

    QFile logReader(logFile);
    QVERIFY2(logReader.open(QIODevice::ReadOnly), qPrintable(logFile));
    const MemcheckLog log = parseLog(QString::fromLocal8Bit(logReader.readAll()));
    QVERIFY2(log.summaryDefinitelyLost >= 0, "memcheck wrote no leak summary");

    const OwnCode own = ownCode();
    qint64 listedBytes = 0;
    qint64 ourBytes = 0;
    qint64 theirBytes = 0;
    QStringList ours;
    for (const LossRecord &record : log.definitelyLost) {
        listedBytes += record.directBytes;
        if (lostByOurCode(record.frames, own)) {
            ourBytes += record.totalBytes;
            ours.append(describe(record));
        } else {
            theirBytes += record.totalBytes;
            qInfo("not ours: %s", qPrintable(describe(record)));
        }
    }
    // Every block the summary counts was read from a record: nothing escaped the parser.
    QCOMPARE(listedBytes, log.summaryDefinitelyLost);
    qInfo("definitely lost: %lld bytes by our own code, %lld bytes within other libraries",
          ourBytes, theirBytes);
    QVERIFY2(ours.isEmpty(), qPrintable(ours.join(u'\n')));
}

PELLIDOR_TEST_MAIN(MemcheckTest)
#include "tst_memcheck.moc"
