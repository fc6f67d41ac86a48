// The appearance when things go wrong around it: a stored value that is no bool, a settings
// location that cannot be written, style-sheet resources that are gone, two instances taking
// turns on one store. In every case the program starts, says nothing, keeps the box and the
// look in agreement, and the next start reads whatever the store then holds. Each scenario
// runs in child processes of this executable (see appearancesupport.h); the last one starts
// the real program on a virtual X server and closes its window as a user does.

#include "appearancesupport.h"
#include "startup.h"
#include "testsupport.h"
#ifdef PELLIDOR_XVFB
#include "virtualxserver.h"
#include "x11probe.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <QStyleFactory>
#include <QTest>

#include <memory>

using namespace AppearanceSupport;

namespace {

template<qsizetype N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1); // keeps embedded NULs
}

QString opposite(const QString &appearance)
{
    return appearance == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark");
}

} // namespace

class TestAppearanceFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void storedValueThatIsNoBool_data();
    void storedValueThatIsNoBool();
    void unwritableStore_data();
    void unwritableStore();
    void missingStyleSheets_data();
    void missingStyleSheets();
    void instancesTakingTurns();
    void realProgramWritesNothingWithoutAToggle_data();
    void realProgramWritesNothingWithoutAToggle();
    void cleanupTestCase();

#ifdef PELLIDOR_XVFB
private:
    std::unique_ptr<VirtualXServer> server;
    std::unique_ptr<X11Probe> probe;
#endif
};

void TestAppearanceFaults::initTestCase()
{
    // The program's start-up before its first look at the appearance.
    QVERIFY(installInterfaceFont());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestAppearanceFaults::storedValueThatIsNoBool_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("start");

    // Text reads as dark unless it is empty, "0" or "false" in any case.
    QTest::newRow("garbage") << bytes("[General]\ndarkMode=garbage\n") << "dark";
    QTest::newRow("0") << bytes("[General]\ndarkMode=0\n") << "light";
    QTest::newRow("FALSE") << bytes("[General]\ndarkMode=FALSE\n") << "light";
    // Not a settings file at all: the default.
    QTest::newRow("whole file junk") << bytes("\x00\xff\xfe[[[\x01\n\x02=\x03\n[") << "light";
}

void TestAppearanceFaults::storedValueThatIsNoBool()
{
    if (inChild()) {
        runStartUpSession();
        return;
    }
    QFETCH(QByteArray, content);
    QFETCH(QString, start);

    QTemporaryDir home;
    QVERIFY(writeStoreFile(home.path(), content));

    Child run(home.path(), {{QStringLiteral("CLICKS"), QStringLiteral("1")}});
    QVERIFY2(run.run(), qPrintable(run.describe()));
    QCOMPARE(run.value(QStringLiteral("start")), start);
    QCOMPARE(run.value(QStringLiteral("end")), opposite(start));
    // The toggle replaced the odd value with a proper one.
    QCOMPARE(run.value(QStringLiteral("stored")),
             start == QLatin1String("dark") ? QStringLiteral("false") : QStringLiteral("true"));
}

void TestAppearanceFaults::unwritableStore_data()
{
    QTest::addColumn<bool>("organizationIsAFile");

    // chmod does not stop root: something else stands where the store must go.
    QTest::newRow("Marvent is a regular file") << true;
    QTest::newRow("Pellidor.conf is a directory") << false;
}

void TestAppearanceFaults::unwritableStore()
{
    if (inChild()) {
        runStartUpSession();
        return;
    }
    QFETCH(bool, organizationIsAFile);

    QTemporaryDir home;
    const QString organization = home.filePath(QStringLiteral("Marvent"));
    const QByteArray blockerContent = "not a directory\n";
    if (organizationIsAFile) {
        QFile blocker(organization);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QCOMPARE(blocker.write(blockerContent), blockerContent.size());
    } else {
        QVERIFY(QDir().mkpath(settingsFileIn(home.path())));
    }

    // The run follows every click although nothing reaches the store.
    Child run(home.path(), {{QStringLiteral("CLICKS"), QStringLiteral("3")}});
    QVERIFY2(run.run(), qPrintable(run.describe()));
    QCOMPARE(run.value(QStringLiteral("start")), QStringLiteral("light"));
    QCOMPARE(run.value(QStringLiteral("end")), QStringLiteral("dark"));
    QCOMPARE(run.value(QStringLiteral("stored")), QStringLiteral("<none>,<none>,<none>"));
    QCOMPARE(run.warnings(), QStringList());

    if (organizationIsAFile) {
        QVERIFY(QFileInfo(organization).isFile());
        QCOMPARE(fileBytes(organization), blockerContent);
    } else {
        QVERIFY(QFileInfo(settingsFileIn(home.path())).isDir());
        QVERIFY(QDir(settingsFileIn(home.path())).isEmpty());
    }

    // The next start reads what the store holds: nothing, so light.
    Child nextRun(home.path());
    QVERIFY2(nextRun.run(), qPrintable(nextRun.describe()));
    QCOMPARE(nextRun.value(QStringLiteral("start")), QStringLiteral("light"));
}

void TestAppearanceFaults::missingStyleSheets_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no store file
    QTest::addColumn<QString>("unload");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stored");

    QTest::newRow("gone before start, nothing stored") << QByteArray() << "start" << 2 << "light"
                                                       << "true,false";
    QTest::newRow("gone before start, dark stored")
            << bytes("[General]\ndarkMode=true\n") << "start" << 1 << "dark"
            << "false";
    // The first click must clear the light sheet installed at start.
    QTest::newRow("gone during the run") << QByteArray() << "clicks" << 3 << "light"
                                         << "true,false,true";
}

void TestAppearanceFaults::missingStyleSheets()
{
    if (inChild()) {
        runStartUpSession();
        return;
    }
    QFETCH(QByteArray, content);
    QFETCH(QString, unload);
    QFETCH(int, clicks);
    QFETCH(QString, start);
    QFETCH(QString, stored);

    QTemporaryDir home;
    if (!content.isEmpty())
        QVERIFY(writeStoreFile(home.path(), content));

    Child run(home.path(),
              {{QStringLiteral("UNLOAD"), unload},
               {QStringLiteral("CLICKS"), QString::number(clicks)}});
    QVERIFY2(run.run(), qPrintable(run.describe()));
    QCOMPARE(run.value(QStringLiteral("start")), start);
    QCOMPARE(run.value(QStringLiteral("stored")), stored);
    QCOMPARE(run.warnings(), QStringList());
    QCOMPARE(storedText(settingsFileIn(home.path())), stored.split(QLatin1Char(',')).constLast());
}

void TestAppearanceFaults::instancesTakingTurns()
{
    if (inChild()) {
        runStartUpSession();
        return;
    }

    QTemporaryDir home;
    const QString file = settingsFileIn(home.path());
    const QString go = QStringLiteral("GO");
    Child first(home.path(), {{QStringLiteral("CLICKS"), QStringLiteral("2")}, {go, go}});
    Child second(home.path(), {{QStringLiteral("CLICKS"), QStringLiteral("1")}, {go, go}});
    first.start();
    second.start();
    QVERIFY2(first.waitForReport(QStringLiteral("start")), qPrintable(first.describe()));
    QVERIFY2(second.waitForReport(QStringLiteral("start")), qPrintable(second.describe()));
    QCOMPARE(first.value(QStringLiteral("start")), QStringLiteral("light"));
    QCOMPARE(second.value(QStringLiteral("start")), QStringLiteral("light"));

    // The first switches dark, the second (which read light and keeps to it) switches dark
    // too, then the first switches back to light: each toggle is its own instance's state.
    QVERIFY(first.go(0));
    QVERIFY2(first.waitForReport(QStringLiteral("click0")), qPrintable(first.describe()));
    QCOMPARE(storedText(file), QStringLiteral("true"));
    QVERIFY(second.go(0));
    QVERIFY2(second.waitForReport(QStringLiteral("click0")), qPrintable(second.describe()));
    QCOMPARE(second.value(QStringLiteral("click0")), QStringLiteral("dark"));
    QCOMPARE(storedText(file), QStringLiteral("true"));
    QVERIFY(first.go(1));
    QVERIFY2(first.waitForReport(QStringLiteral("click1")), qPrintable(first.describe()));
    QCOMPARE(first.value(QStringLiteral("click1")), QStringLiteral("light"));

    QVERIFY2(first.finish(), qPrintable(first.describe()));
    QVERIFY2(second.finish(), qPrintable(second.describe()));
    QCOMPARE(first.warnings(), QStringList());
    QCOMPARE(second.warnings(), QStringList());

    // The store holds the last toggle's value and is still a well-formed settings file.
    QSettings::Status status = QSettings::AccessError;
    QCOMPARE(storedText(file, &status), QStringLiteral("false"));
    QCOMPARE(status, QSettings::NoError);
    Child nextRun(home.path());
    QVERIFY2(nextRun.run(), qPrintable(nextRun.describe()));
    QCOMPARE(nextRun.value(QStringLiteral("start")), QStringLiteral("light"));
}

void TestAppearanceFaults::realProgramWritesNothingWithoutAToggle_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no store file

    QTest::newRow("nothing stored") << QByteArray();
    QTest::newRow("dark stored") << bytes("[General]\ndarkMode=true\n");
    QTest::newRow("garbage stored") << bytes("[General]\ndarkMode=garbage\n");
}

void TestAppearanceFaults::realProgramWritesNothingWithoutAToggle()
{
#ifndef PELLIDOR_XVFB
    QSKIP("needs Xvfb, where the program's window can be closed as a user closes it");
#else
    QFETCH(QByteArray, content);

    if (!server) {
        server = std::make_unique<VirtualXServer>();
        const QString failure = server->start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        probe = std::make_unique<X11Probe>(server->displayName());
        QVERIFY2(probe->isConnected(), server->displayName().constData());
    }

    QTemporaryDir home;
    const QString file = settingsFileIn(home.path());
    QDateTime modified;
    if (!content.isEmpty()) {
        QVERIFY(writeStoreFile(home.path(), content));
        QVERIFY(backdate(file));
        modified = QFileInfo(file).lastModified();
    }

    ProgramRun run;
    run.start(QStringLiteral(PELLIDOR_EXECUTABLE), {}, server->displayName(),
              {{QStringLiteral("XDG_CONFIG_HOME"), home.path()}});
    QString failure;
    const X11Probe::WindowId window =
            run.waitForWindow(*probe, QStringLiteral("Pellidor"), 20000, &failure);
    QVERIFY2(window, qPrintable(failure));

    // Closed as a user closes it: once the program has ended, whatever it writes on its way
    // out is on disk.
    QVERIFY(probe->requestClose(window));
    QVERIFY2(run.process.waitForFinished(15000), qPrintable(run.output()));
    QVERIFY2(run.process.exitStatus() == QProcess::NormalExit && run.process.exitCode() == 0,
             qPrintable(run.output()));

    if (content.isEmpty()) {
        QVERIFY2(!QFileInfo::exists(home.filePath(QStringLiteral("Marvent"))),
                 "the program created its store without a toggle");
    } else {
        QCOMPARE(fileBytes(file), content);
        QCOMPARE(QFileInfo(file).lastModified(), modified);
    }
#endif
}

void TestAppearanceFaults::cleanupTestCase()
{
#ifdef PELLIDOR_XVFB
    // The client goes before its server: Xlib ends a process whose connection breaks.
    probe.reset();
    server.reset();
#endif
}

PELLIDOR_TEST_MAIN(TestAppearanceFaults)

#include "tst_appearancefaults.moc"
