#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

// What every suite shares: a settings location of its own for each run, so that no test ever
// reads or writes the real user's settings, and the offscreen platform unless the caller chose
// another (for example xcb under Xvfb).

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>

namespace TestSupport {

// Points XDG_CONFIG_HOME at a fresh temporary directory for this process. Call before the first
// QSettings is made. The directory lives until the process ends.
inline QString isolateSettings()
{
    static QTemporaryDir settingsHome;
    qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
    return settingsHome.path();
}

// The INI file that QSettings("Marvent", "Pellidor") uses under the isolated location.
inline QString settingsFilePath()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
            QStringLiteral("/Marvent/Pellidor.conf");
}

inline void useOffscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace TestSupport

// Like QTEST_MAIN, with the isolation above done before the application object exists.
#define PELLIDOR_TEST_MAIN(TestObject) \
    int main(int argc, char *argv[]) \
    { \
        TestSupport::isolateSettings(); \
        TestSupport::useOffscreenUnlessChosen(); \
        QApplication app(argc, argv); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    }

#endif // TESTSUPPORT_H
