#ifndef APPEARANCESUPPORT_H
#define APPEARANCESUPPORT_H

// What the two appearance suites share.
//
// Oracles: the application sheets as they stand in the source tree, Fusion's own standard
// palette, the fixed dark palette and the window's per-widget sheets written out in full.
//
// Fresh processes: the appearance is read from the store at most once per process, so every
// scenario that needs another stored value at start goes to a child. The parent prepares a
// settings home, starts this same test executable with the name of the running test function
// (and data row), and the child runs that function's child branch against the prepared home.
// The child checks what it can itself with the usual QCOMPARE/QVERIFY (its exit code says
// whether they held) and writes what it saw into a report file for the parent's checks.

#include "appearance.h"
#include "mainwindow.h"
#include "mainwindowinspector.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaEnum>
#include <QPalette>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Unregisters the compiled-in resources (the sheets, icons and font) for the rest of the
// process, or registers them again. Qt's resource macros must be used outside any namespace.
inline void unloadCompiledResources()
{
    Q_CLEANUP_RESOURCE(pellidor_resources);
}

inline void reloadCompiledResources()
{
    Q_INIT_RESOURCE(pellidor_resources);
}

namespace AppearanceSupport {

// ---------------------------------------------------------------------------------------------
// The application-wide look

// The light or dark application sheet as it stands in the source tree.
inline QString sheetFileText(bool dark)
{
    QFile file(QStringLiteral(PELLIDOR_SOURCE_DIR "/resources/") +
               (dark ? QStringLiteral("style-dark.qss") : QStringLiteral("style.qss")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(file.fileName()); // matches no sheet
    return QString::fromUtf8(file.readAll());
}

inline QPalette fusionStandardPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

struct RoleColour
{
    QPalette::ColorRole role;
    QRgb rgb;
};

// The dark palette: these fourteen roles and no other, in every colour group.
inline const RoleColour DarkPaletteRoles[] = {
        {QPalette::Window, qRgb(0x1C, 0x1C, 0x1E)},
        {QPalette::WindowText, qRgb(0xEB, 0xEB, 0xF5)},
        {QPalette::Base, qRgb(0x1C, 0x1C, 0x1E)},
        {QPalette::AlternateBase, qRgb(0x2C, 0x2C, 0x2E)},
        {QPalette::ToolTipBase, qRgb(0x2C, 0x2C, 0x2E)},
        {QPalette::ToolTipText, qRgb(0xEB, 0xEB, 0xF5)},
        {QPalette::Text, qRgb(0xEB, 0xEB, 0xF5)},
        {QPalette::Button, qRgb(0x3A, 0x3A, 0x3C)},
        {QPalette::ButtonText, qRgb(0xEB, 0xEB, 0xF5)},
        {QPalette::BrightText, qRgb(0xFF, 0xFF, 0xFF)},
        {QPalette::Highlight, qRgb(0x0A, 0x84, 0xFF)},
        {QPalette::HighlightedText, qRgb(0xFF, 0xFF, 0xFF)},
        {QPalette::Link, qRgb(0x0A, 0x84, 0xFF)},
        {QPalette::PlaceholderText, qRgb(0x8E, 0x8E, 0x93)},
};

inline const RoleColour *darkRole(QPalette::ColorRole role)
{
    for (const RoleColour &entry : DarkPaletteRoles) {
        if (entry.role == role)
            return &entry;
    }
    return nullptr;
}

inline QString rgbName(QRgb rgb)
{
    return QColor::fromRgba(rgb).name(QColor::HexArgb).toUpper();
}

// The application's sheet and palette are those of the given appearance. Without the sheet
// resources the application has no sheet at all.
inline void verifyApplicationLook(bool dark, bool sheetsAvailable = true)
{
    QCOMPARE(qApp->styleSheet(), sheetsAvailable ? sheetFileText(dark) : QString());

    const QPalette palette = QApplication::palette();
    if (!dark) {
        QVERIFY2(palette == fusionStandardPalette(),
                 "the light appearance must install Fusion's standard palette, whole");
        return;
    }
    const QMetaEnum roleNames = QMetaEnum::fromType<QPalette::ColorRole>();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = QPalette::ColorRole(r);
            const RoleColour *expected = darkRole(role);
            const QString where = QStringLiteral("group %1, role %2")
                                          .arg(int(group))
                                          .arg(QString::fromLatin1(roleNames.valueToKey(r)));
            QVERIFY2(palette.isBrushSet(group, role) == (expected != nullptr),
                     qPrintable(where +
                                (expected ? QStringLiteral(" is not set")
                                          : QStringLiteral(" is set but must be left to Qt"))));
            if (!expected)
                continue;
            QVERIFY2(palette.brush(group, role).style() == Qt::SolidPattern, qPrintable(where));
            QCOMPARE(rgbName(palette.color(group, role).rgba()), rgbName(expected->rgb));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The window's own sheets

struct ThemeSet
{
    const char *card;
    const char *control;
    const char *function;
    const char *pressed;
    const char *accent;
    const char *primary;
    const char *secondary;
    const char *helpBorder;
    const char *helpBackground;
    const char *helpPressed;
};

inline const ThemeSet LightSet = {"#9A9A9A", "#E5E5EA", "#AEAEB2", "#C7C7CC", "#007AFF",
                                  "#000000", "#333333", "#CCCCCC", "#FFFFFF", "#E5E5EA"};
inline const ThemeSet DarkSet = {"#2C2C2E", "#3A3A3C", "#545458", "#48484A", "#0A84FF",
                                 "#FFFFFF", "#AEAEB2", "#545458", "#3A3A3C", "#2C2C2E"};

struct WidgetSheet
{
    QWidget *widget;
    QString name;
    QString sheet;
};

// Every sheet the window sets on its own widgets, filled with the given colour set.
inline QList<WidgetSheet> expectedWidgetSheets(const MainWindowInspector &ui, bool dark)
{
    const ThemeSet &c = dark ? DarkSet : LightSet;
    const auto s = [](const char *text) {
        return QString::fromLatin1(text);
    };
    QList<WidgetSheet> sheets = {
            {ui.helpButton(), s("help button"),
             s("#helpButton { border-radius: 16px; border: 1px solid %1; background-color: %2; "
               "color: %3; padding: 0px; }#helpButton:pressed { background-color: %4; }"
               "#helpButton:hover { border-color: %5; }")
                     .arg(s(c.helpBorder), s(c.helpBackground), s(c.accent), s(c.helpPressed),
                          s(c.accent))},
            {ui.displayCard(), s("display card"),
             s("#displayCard { background-color: %1; border-radius: 16px; } QLabel { "
               "background: transparent; }")
                     .arg(s(c.card))},
            {ui.inputCaptionLabel(), s("input caption"),
             s("color: %1; font-size: 13px;").arg(s(c.secondary))},
            {ui.inputValueLabel(), s("input value"),
             s("color: %1; font-size: 34px; font-weight: bold;").arg(s(c.primary))},
            {ui.result1CaptionLabel(), s("first result caption"),
             s("color: %1;").arg(s(c.secondary))},
            {ui.result2CaptionLabel(), s("second result caption"),
             s("color: %1;").arg(s(c.secondary))},
            {ui.result1ValueLabel(), s("first result value"), s("color: %1;").arg(s(c.primary))},
            {ui.result2ValueLabel(), s("second result value"), s("color: %1;").arg(s(c.primary))},
            {ui.calculationLabel(), s("\"Calculation\" label"),
             s("color: %1; font-size: 13px;").arg(s(c.primary))},
            {ui.segmentedControl(), s("segmented control"),
             s("background: %1; border-radius: 8px;").arg(s(c.control))},
    };
    const QString modeSheet = s("QPushButton { border: none; border-radius: 6px; padding: 4px "
                                "12px; background: transparent; }QPushButton:checked { "
                                "background: %1; color: white; }")
                                      .arg(s(c.accent));
    sheets.append({ui.eagModeButton(), s("\"Calculate eAG\" button"), modeSheet});
    sheets.append({ui.hba1cModeButton(), s("\"Calculate HbA1c\" button"), modeSheet});

    const QString keySheet = s("QPushButton { background: %1; color: %2; border-radius: 14px; "
                               "border: none; }QPushButton:pressed { background: %3; }");
    for (QPushButton *key : ui.digitButtons())
        sheets.append({key, s("key \"%1\"").arg(key->text()),
                       keySheet.arg(s(c.control), s(c.primary), s(c.pressed))});
    for (QPushButton *key : ui.functionButtons())
        sheets.append({key, s("key \"%1\"").arg(key->text()),
                       keySheet.arg(s(c.function), s(c.primary), s(c.pressed))});
    sheets.append({ui.equalsButton(), s("key \"=\""),
                   s("QPushButton { background: %1; color: white; border-radius: 14px; border: "
                     "none; }QPushButton:pressed { background: %2; }")
                           .arg(s(c.accent), s(c.pressed))});
    return sheets;
}

inline void verifyWidgetSheets(const MainWindowInspector &ui, bool dark)
{
    const QList<WidgetSheet> expected = expectedWidgetSheets(ui, dark);
    QCOMPARE(ui.digitButtons().size(), 11);
    QCOMPARE(ui.functionButtons().size(), 2);
    for (const WidgetSheet &entry : expected) {
        QVERIFY2(entry.widget, qPrintable(entry.name + QStringLiteral(" is missing")));
        QVERIFY2(entry.widget->styleSheet() == entry.sheet,
                 qPrintable(QStringLiteral("%1 has the sheet\n  \"%2\"\ninstead of\n  \"%3\"")
                                    .arg(entry.name, entry.widget->styleSheet(), entry.sheet)));
    }
}

// Runs a checking helper and leaves the calling test function when the helper failed.
#define APPEARANCE_VERIFY(helperCall) \
    do { \
        helperCall; \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

inline void clickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton);
}

// ---------------------------------------------------------------------------------------------
// The store

inline QString settingsFileIn(const QString &home)
{
    return home + QStringLiteral("/Marvent/Pellidor.conf");
}

// What the store file on disk holds under "darkMode", as text, or "<none>". The file is read
// through a copy, so that no settings object of this process answers from its cache.
inline QString storedText(const QString &file, QSettings::Status *status = nullptr)
{
    if (status)
        *status = QSettings::AccessError;
    if (!QFileInfo(file).isFile())
        return QStringLiteral("<none>");
    QTemporaryDir copyDir;
    const QString copy = copyDir.filePath(QStringLiteral("copy.conf"));
    if (!QFile::copy(file, copy))
        return QStringLiteral("<unreadable>");
    QSettings settings(copy, QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("darkMode"));
    if (status)
        *status = settings.status();
    return value.isValid() ? value.toString() : QStringLiteral("<none>");
}

// Writes `content` as the store file of `home`.
inline bool writeStoreFile(const QString &home, const QByteArray &content)
{
    if (!QDir().mkpath(home + QStringLiteral("/Marvent")))
        return false;
    QFile file(settingsFileIn(home));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(content) == content.size();
}

// Dates a file far back, so that any later write shows in its modification time.
inline bool backdate(const QString &path)
{
    QFile file(path);
    const QDateTime past(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);
    return file.open(QIODevice::ReadWrite) &&
            file.setFileTime(past, QFileDevice::FileModificationTime);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// ---------------------------------------------------------------------------------------------
// Child processes

inline const char HomeVariable[] = "PELLIDOR_APPEARANCE_HOME";
inline const char ReportVariable[] = "PELLIDOR_APPEARANCE_REPORT";
inline const char OptionPrefix[] = "PELLIDOR_APPEARANCE_";

// True in a child started by runChild: the running test function is to do its child part.
inline bool inChild()
{
    return qEnvironmentVariableIsSet(HomeVariable);
}

inline QString childOption(const char *name)
{
    return qEnvironmentVariable((QByteArray(OptionPrefix) + name).constData());
}

// In a child: makes the home the parent prepared this process's settings location (the test
// main gave every process a fresh one of its own). Must run before anything reads the store.
inline void adoptParentHome()
{
    const QString home = qEnvironmentVariable(HomeVariable);
    qputenv("XDG_CONFIG_HOME", home.toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home);
}

inline QString childHome()
{
    return qEnvironmentVariable(HomeVariable);
}

// In a child: tells the parent `key` = `value`.
inline void report(const QString &key, const QString &value)
{
    QFile file(qEnvironmentVariable(ReportVariable));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8());
}

inline QString appearanceName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The running test function (and data row) run again in a process of its own, whose store
// lives under `home`. Options reach the child as environment variables (see childOption).
class Child
{
public:
    explicit Child(const QString &home, const QMap<QString, QString> &options = {})
    {
        QString selector = QString::fromLatin1(QTest::currentTestFunction());
        const char *tag = QTest::currentDataTag();
        if (tag && *tag)
            selector += QLatin1Char(':') + QString::fromUtf8(tag);
        arguments = {selector};

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(HomeVariable), home);
        environment.insert(QString::fromLatin1(ReportVariable), reportPath());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (auto it = options.cbegin(); it != options.cend(); ++it)
            environment.insert(QString::fromLatin1(OptionPrefix) + it.key(), it.value());
        // Step by step: the child waits for go(step) before each click.
        if (options.contains(QStringLiteral("GO")))
            environment.insert(QString::fromLatin1(OptionPrefix) + QStringLiteral("GO"), goBase());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }

    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    void start() { process.start(QCoreApplication::applicationFilePath(), arguments); }

    // Starts the child and waits for it to end; true when it ran all its checks and passed.
    bool run()
    {
        start();
        return finish();
    }

    bool finish(int timeoutMs = 60000)
    {
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(5000);
        }
        output += QString::fromLocal8Bit(process.readAll());
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Waits until the child has reported `key`; false when it ends or times out first.
    bool waitForReport(const QString &key, int timeoutMs = 30000)
    {
        return QTest::qWaitFor(
                       [&] {
                           return reported().contains(key) ||
                                   process.state() == QProcess::NotRunning;
                       },
                       timeoutMs) &&
                reported().contains(key);
    }

    // Lets a child waiting in waitForGo go on with step `step`.
    bool go(int step) const
    {
        QFile file(goPath(step));
        return file.open(QIODevice::WriteOnly);
    }

    QString goBase() const { return reportDir.filePath(QStringLiteral("go")); }

    QMap<QString, QString> reported() const
    {
        QMap<QString, QString> values;
        QFile file(reportPath());
        if (!file.open(QIODevice::ReadOnly))
            return values;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1));
        }
        return values;
    }

    QString value(const QString &key) const
    {
        return reported().value(key, QStringLiteral("<not reported>"));
    }

    // Warnings and worse that the child's run logged (Qt Test tags each with its kind).
    QStringList warnings()
    {
        output += QString::fromLocal8Bit(process.readAll());
        QStringList found;
        const QStringList lines = output.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("QWARN")) ||
                line.startsWith(QLatin1String("QCRITICAL")) ||
                line.startsWith(QLatin1String("QFATAL")))
                found.append(line);
        }
        return found;
    }

    QString describe()
    {
        output += QString::fromLocal8Bit(process.readAll());
        return QStringLiteral("child \"%1\" ended with status %2, exit code %3; its output:\n%4")
                .arg(arguments.join(QLatin1Char(' ')))
                .arg(int(process.exitStatus()))
                .arg(process.exitCode())
                .arg(output);
    }

private:
    QString reportPath() const { return reportDir.filePath(QStringLiteral("report")); }
    QString goPath(int step) const { return goBase() + QString::number(step); }

    QTemporaryDir reportDir;
    QStringList arguments;
    QProcess process;
    QString output;
};

// In a child: waits until the parent lets step `step` go on (when the parent asked for that).
inline bool waitForGo(int step)
{
    const QString base = childOption("GO");
    if (base.isEmpty())
        return true;
    const QString path = base + QString::number(step);
    return QTest::qWaitFor([&] { return QFile::exists(path); }, 30000);
}

// ---------------------------------------------------------------------------------------------
// The child's usual part: start as the program does, check that box and look agree, then
// click the "Dark Mode" box as often as asked, checking after each click that box, appearance
// and look agree, and reporting what the store holds. Options: CLICKS (a number), GO (step
// by step, on the parent's word), UNLOAD ("start": the compiled-in resources are gone before
// the first sheet is read; "clicks": they go between start-up and the first click).
inline void runStartUpSession()
{
    adoptParentHome();
    const QString unload = childOption("UNLOAD");
    bool sheetsAvailable = true;
    if (unload == QLatin1String("start")) {
        unloadCompiledResources();
        sheetsAvailable = false;
    }

    applyApplicationStyle(*qApp);
    const bool dark = isDarkMode();
    APPEARANCE_VERIFY(verifyApplicationLook(dark, sheetsAvailable));

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const MainWindowInspector ui(window);
    QCheckBox *box = ui.darkModeCheckBox();
    QCOMPARE(box->isChecked(), dark);
    APPEARANCE_VERIFY(verifyWidgetSheets(ui, dark));
    // Building the window left the application's look as it was.
    APPEARANCE_VERIFY(verifyApplicationLook(dark, sheetsAvailable));
    report(QStringLiteral("start"), appearanceName(dark));

    if (unload == QLatin1String("clicks")) {
        unloadCompiledResources();
        sheetsAvailable = false;
    }

    const QString storeFile = settingsFileIn(childHome());
    QStringList stored;
    const int clicks = childOption("CLICKS").toInt();
    for (int i = 0; i < clicks; ++i) {
        QVERIFY2(waitForGo(i), "the parent never said go");
        const bool before = box->isChecked();
        clickBox(box);
        QCOMPARE(box->isChecked(), !before);
        QCOMPARE(isDarkMode(), box->isChecked());
        APPEARANCE_VERIFY(verifyApplicationLook(box->isChecked(), sheetsAvailable));
        APPEARANCE_VERIFY(verifyWidgetSheets(ui, box->isChecked()));
        stored.append(storedText(storeFile));
        report(QStringLiteral("click%1").arg(i), appearanceName(box->isChecked()));
    }
    report(QStringLiteral("stored"), stored.join(QLatin1Char(',')));
    report(QStringLiteral("end"), appearanceName(box->isChecked()));

    window.close();
    if (!unload.isEmpty())
        reloadCompiledResources();
}

} // namespace AppearanceSupport

#endif // APPEARANCESUPPORT_H
