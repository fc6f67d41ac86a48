// The resources of the Windows executable. The resource script is compiled here with mingw-w64
// windres, and the result linked by the mingw-w64 linker into a DLL without code: this is what
// the linker puts into the .exe, so it shows what Windows and Qt's Windows integration will find
// there, without a Windows build. wrestool lists and extracts the linked resources, and windres
// turns the compiled file back into a resource script, which shows the icon group's directory.
// The manifest text is checked on its own as well, since windres copies it without reading it.

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>

namespace {

constexpr int englishUnitedStates = 1033; // 0x0409

constexpr int icoSizes[] = {16, 32, 48, 64, 128, 256};

const QString asmV1 = QStringLiteral("urn:schemas-microsoft-com:asm.v1");
const QString asmV3 = QStringLiteral("urn:schemas-microsoft-com:asm.v3");
const QString windowsSettings2016 =
        QStringLiteral("http://schemas.microsoft.com/SMI/2016/WindowsSettings");
const QString compatibilityV1 = QStringLiteral("urn:schemas-microsoft-com:compatibility.v1");

QString sourcePath(const QString &relative)
{
    return QStringLiteral(PELLIDOR_SOURCE_DIR "/") + relative;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct ToolRun
{
    bool succeeded = false;
    QByteArray output; // standard output
    QString messages; // standard error, or why the tool did not run
};

ToolRun runTool(const QString &program, const QStringList &arguments,
                const QString &workingDirectory = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted()) {
        run.messages = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return run;
    }
    const bool finished = process.waitForFinished(60000);
    run.output = process.readAllStandardOutput();
    run.messages = QString::fromLocal8Bit(process.readAllStandardError());
    run.succeeded =
            finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!run.succeeded)
        run.messages.prepend(QFileInfo(program).fileName() + QStringLiteral(" failed: "));
    return run;
}

// One line of `wrestool --list`, for example
// --type=14 --name='IDI_ICON1' --language=1033 [type=group_icon offset=0x9a50 size=90]
// A string name is quoted, a number is not.
struct Resource
{
    QString type;
    QString name;
    int language = 0;
    int size = 0;
};

// One entry of the icon group, as windres writes it back into a script:
// "\020\020\000\000", 1, 32, 0x243L, 1,  (width height colours reserved, planes, bits, bytes, id)
struct GroupEntry
{
    int width = 0;
    int height = 0;
    int colours = 0;
    int reserved = 0;
    int planes = 0;
    int bits = 0;
    int bytes = 0;
    QString id;
};

// One element of the manifest: its path from the root (local names joined by "/"), namespace,
// attributes and text.
struct ManifestElement
{
    QString path;
    QString namespaceUri;
    QXmlStreamAttributes attributes;
    QString text;

    QString attribute(const QString &name) const { return attributes.value(name).toString(); }
};

} // namespace

class WindowsResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void groupIconIsNamedIdiIcon1();
    void groupIconDirectory_data();
    void groupIconDirectory();
    void iconImagesAreThePngsOfTheIcoFile();
    void manifestIsEmbeddedVerbatimAsId1();
    void everyResourceIsEnglishUnitedStates();
    void onlyIconsAndManifest();

    void manifestEncodingAndDeclaration();
    void manifestElementTree();
    void manifestAssemblyIdentity();
    void manifestExecutionLevel();
    void manifestLongPathAware();
    void manifestSupportsWindows10Only();
    void manifestLeavesSettingsOut_data();
    void manifestLeavesSettingsOut();

private:
    QList<Resource> resourcesOfType(int type) const;
    QByteArray extracted(int type, const QString &name) const;
    const ManifestElement *element(const QString &path) const;

    QTemporaryDir m_output;
    QString m_dllPath;
    QString m_extractedDir;
    QList<Resource> m_resources;
    QString m_groupHeader; // "reserved, type, count" of the icon group
    QList<GroupEntry> m_groupEntries;
    QList<QByteArray> m_icoImages;
    QByteArray m_manifest;
    QList<ManifestElement> m_elements;
};

void WindowsResourcesTest::initTestCase()
{
    QVERIFY(m_output.isValid());
    const QString resPath = m_output.filePath(QStringLiteral("pellidor.res"));
    const QString objectPath = m_output.filePath(QStringLiteral("pellidor-res.o"));
    m_dllPath = m_output.filePath(QStringLiteral("pellidor-resources.dll"));

    // The same preprocessing as a mingw-w64 build, with cpp rather than the cross compiler's
    // driver, which the test machine need not have. windres would tag every resource as
    // English (United States) by default, and Microsoft's rc uses the build machine's language:
    // starting from the neutral language shows that the script itself sets 1033. The script
    // names its files relative to its own folder.
    const QString windres = QStringLiteral(PELLIDOR_WINDRES);
    ToolRun run = runTool(
            windres,
            {QStringLiteral("--preprocessor=cpp"), QStringLiteral("--preprocessor-arg=-xc-header"),
             QStringLiteral("--preprocessor-arg=-DRC_INVOKED"), QStringLiteral("--language=0"),
             QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-i"),
             sourcePath(QStringLiteral("platform/windows/pellidor.rc")), QStringLiteral("-o"),
             resPath},
            sourcePath(QStringLiteral("platform/windows")));
    QVERIFY2(run.succeeded, qPrintable(run.messages));

    // Linked as the executable's resources are; no entry point, nothing else to link.
    run = runTool(windres,
                  {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-O"),
                   QStringLiteral("coff"), QStringLiteral("-i"), resPath, QStringLiteral("-o"),
                   objectPath});
    QVERIFY2(run.succeeded, qPrintable(run.messages));
    run = runTool(QStringLiteral(PELLIDOR_MINGW_LD),
                  {QStringLiteral("--dll"), QStringLiteral("-e"), QStringLiteral("0"),
                   QStringLiteral("-o"), m_dllPath, objectPath});
    QVERIFY2(run.succeeded, qPrintable(run.messages));

    run = runTool(QStringLiteral(PELLIDOR_WRESTOOL), {QStringLiteral("--list"), m_dllPath});
    QVERIFY2(run.succeeded, qPrintable(run.messages));
    static const QRegularExpression listed(
            QStringLiteral(R"(^--type=(\S+) --name=(\S+) --language=(\d+) \[.*\bsize=(\d+)\]$)"));
    const QStringList listing =
            QString::fromLocal8Bit(run.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : listing) {
        const QRegularExpressionMatch m = listed.match(line);
        QVERIFY2(m.hasMatch(), qPrintable("unexpected wrestool line: " + line));
        m_resources.append(
                {m.captured(1), m.captured(2), m.captured(3).toInt(), m.captured(4).toInt()});
    }
    // Every resource as it is stored, one file each, named after the library, type and name.
    m_extractedDir = m_output.filePath(QStringLiteral("extracted"));
    QVERIFY(QDir().mkpath(m_extractedDir));
    run = runTool(QStringLiteral(PELLIDOR_WRESTOOL),
                  {QStringLiteral("--extract"), QStringLiteral("--raw"),
                   QStringLiteral("--output=") + m_extractedDir, m_dllPath});
    QVERIFY2(run.succeeded, qPrintable(run.messages));

    // The icon group's directory, as windres writes the compiled group back out.
    run = runTool(windres,
                  {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-O"),
                   QStringLiteral("rc"), QStringLiteral("-i"), resPath});
    QVERIFY2(run.succeeded, qPrintable(run.messages));
    static const QRegularExpression groupStart(QStringLiteral(R"(^\S+ 14 /\* RT_GROUP_ICON \*/)"));
    static const QRegularExpression groupHeader(
            QStringLiteral(R"(^\s*(\d+, \d+, \d+),\s*/\* Has \d+ elements)"));
    static const QRegularExpression groupEntry(QStringLiteral(
            R"re(^\s*"\\(\d{3})\\(\d{3})\\(\d{3})\\(\d{3})", (\d+), (\d+), 0x([0-9a-fA-F]+)L?, (\d+))re"));
    bool inGroup = false;
    const QStringList script = QString::fromLocal8Bit(run.output).split(QLatin1Char('\n'));
    for (const QString &line : script) {
        if (groupStart.match(line).hasMatch()) {
            inGroup = true;
        } else if (inGroup && line == QLatin1String("END")) {
            inGroup = false;
        } else if (inGroup) {
            if (const QRegularExpressionMatch m = groupHeader.match(line); m.hasMatch())
                m_groupHeader += m.captured(1);
            if (const QRegularExpressionMatch m = groupEntry.match(line); m.hasMatch()) {
                const auto octal = [&m](int n) {
                    return m.captured(n).toInt(nullptr, 8);
                };
                m_groupEntries.append({octal(1), octal(2), octal(3), octal(4),
                                       m.captured(5).toInt(), m.captured(6).toInt(),
                                       m.captured(7).toInt(nullptr, 16), m.captured(8)});
            }
        }
    }

    // The images of the .ico file, in directory order: icotool writes each PNG out as stored.
    const QString icoImageDir = m_output.filePath(QStringLiteral("ico"));
    QVERIFY(QDir().mkpath(icoImageDir));
    run = runTool(QStringLiteral(PELLIDOR_ICOTOOL),
                  {QStringLiteral("--extract"), QStringLiteral("--output=") + icoImageDir,
                   sourcePath(QStringLiteral("platform/windows/pellidor.ico"))});
    QVERIFY2(run.succeeded, qPrintable(run.messages));
    for (int index = 1;; ++index) {
        const QStringList found =
                QDir(icoImageDir)
                        .entryList({QStringLiteral("pellidor_%1_*.png").arg(index)}, QDir::Files);
        if (found.isEmpty())
            break;
        m_icoImages.append(readFile(icoImageDir + QLatin1Char('/') + found.first()));
    }

    m_manifest = readFile(sourcePath(QStringLiteral("platform/windows/pellidor.manifest")));
    QVERIFY2(!m_manifest.isEmpty(), "platform/windows/pellidor.manifest is missing or empty");

    QXmlStreamReader reader(m_manifest);
    QStringList openPath;
    QList<qsizetype> openIndex;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            openPath.append(reader.name().toString());
            openIndex.append(m_elements.size());
            m_elements.append({openPath.join(QLatin1Char('/')), reader.namespaceUri().toString(),
                               reader.attributes(), QString()});
        } else if (reader.isCharacters() && !reader.isWhitespace() && !openIndex.isEmpty()) {
            m_elements[openIndex.last()].text += reader.text();
        } else if (reader.isEndElement()) {
            openPath.removeLast();
            openIndex.removeLast();
        }
    }
    QVERIFY2(!reader.hasError(),
             qPrintable(QStringLiteral("manifest is not well-formed XML: %1 (line %2)")
                                .arg(reader.errorString())
                                .arg(reader.lineNumber())));
}

QList<Resource> WindowsResourcesTest::resourcesOfType(int type) const
{
    QList<Resource> found;
    for (const Resource &resource : m_resources) {
        if (resource.type == QString::number(type))
            found.append(resource);
    }
    return found;
}

// The data of one linked resource with a numbered name, byte for byte; empty when there is none.
QByteArray WindowsResourcesTest::extracted(int type, const QString &name) const
{
    return readFile(m_extractedDir +
                    QStringLiteral("/pellidor-resources.dll_%1_%2").arg(type).arg(name));
}

const ManifestElement *WindowsResourcesTest::element(const QString &path) const
{
    for (const ManifestElement &candidate : m_elements) {
        if (candidate.path == path)
            return &candidate;
    }
    return nullptr;
}

void WindowsResourcesTest::groupIconIsNamedIdiIcon1()
{
    // Qt's Windows integration loads the window classes' icon by this name.
    const QList<Resource> groups = resourcesOfType(14); // RT_GROUP_ICON
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().name, QStringLiteral("'IDI_ICON1'"));
}

void WindowsResourcesTest::groupIconDirectory_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    for (int i = 0; i < int(std::size(icoSizes)); ++i)
        QTest::addRow("%d px", icoSizes[i]) << i << icoSizes[i];
}

void WindowsResourcesTest::groupIconDirectory()
{
    QFETCH(int, index);
    QFETCH(int, size);
    // Reserved, type 1 (icon), six images.
    QCOMPARE(m_groupHeader, QStringLiteral("0, 1, 6"));
    QCOMPARE(m_groupEntries.size(), int(std::size(icoSizes)));

    const GroupEntry &entry = m_groupEntries.at(index);
    QCOMPARE(entry.width, size % 256); // 256 is written as 0
    QCOMPARE(entry.height, size % 256);
    QCOMPARE(entry.colours, 0);
    QCOMPARE(entry.reserved, 0);
    QCOMPARE(entry.planes, 1);
    QCOMPARE(entry.bits, 32);

    const QList<Resource> icons = resourcesOfType(3); // RT_ICON
    const auto image = std::find_if(icons.cbegin(), icons.cend(), [&entry](const Resource &icon) {
        return icon.name == entry.id;
    });
    QVERIFY2(image != icons.cend(), qPrintable("no RT_ICON with id " + entry.id));
    QCOMPARE(image->size, entry.bytes);
}

void WindowsResourcesTest::iconImagesAreThePngsOfTheIcoFile()
{
    QCOMPARE(m_icoImages.size(), int(std::size(icoSizes)));
    QCOMPARE(resourcesOfType(3).size(), m_icoImages.size());
    QCOMPARE(m_groupEntries.size(), m_icoImages.size());
    for (int i = 0; i < m_icoImages.size(); ++i) {
        const QString id = m_groupEntries.at(i).id;
        const QByteArray image = extracted(3, id);
        QVERIFY2(image == m_icoImages.at(i),
                 qPrintable(QStringLiteral("RT_ICON %1 is not image %2 of pellidor.ico")
                                    .arg(id)
                                    .arg(i + 1)));
        QVERIFY(image.startsWith("\x89PNG\r\n\x1a\n"));
    }
}

void WindowsResourcesTest::manifestIsEmbeddedVerbatimAsId1()
{
    const QList<Resource> manifests = resourcesOfType(24); // RT_MANIFEST
    QCOMPARE(manifests.size(), 1);
    // Id 1 is the manifest Windows reads when it starts an executable.
    QCOMPARE(manifests.first().name, QStringLiteral("1"));
    QVERIFY2(extracted(24, QStringLiteral("1")) == m_manifest,
             "the embedded manifest differs from platform/windows/pellidor.manifest");
}

void WindowsResourcesTest::everyResourceIsEnglishUnitedStates()
{
    QVERIFY(!m_resources.isEmpty());
    for (const Resource &resource : std::as_const(m_resources)) {
        QVERIFY2(resource.language == englishUnitedStates,
                 qPrintable(QStringLiteral("resource %1 of type %2 has language %3")
                                    .arg(resource.name, resource.type)
                                    .arg(resource.language)));
    }
}

void WindowsResourcesTest::onlyIconsAndManifest()
{
    QVERIFY2(resourcesOfType(16).isEmpty(), "the script adds version information");
    QStringList types;
    for (const Resource &resource : std::as_const(m_resources)) {
        if (!types.contains(resource.type))
            types.append(resource.type);
    }
    types.sort();
    QCOMPARE(types, QStringList({QStringLiteral("14"), QStringLiteral("24"), QStringLiteral("3")}));
}

void WindowsResourcesTest::manifestEncodingAndDeclaration()
{
    QVERIFY2(m_manifest.startsWith("\xEF\xBB\xBF"), "no UTF-8 byte-order mark");
    const QByteArray declaration(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
    QCOMPARE(m_manifest.mid(3, declaration.size()), declaration);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(m_manifest);
    QVERIFY2(!decoder.hasError() && !text.isEmpty(), "the manifest is not valid UTF-8");
}

void WindowsResourcesTest::manifestElementTree()
{
    // Exactly these elements, each once, each in the namespace Windows expects for it.
    QStringList actual;
    for (const ManifestElement &e : std::as_const(m_elements))
        actual.append(e.path + QStringLiteral(" {") + e.namespaceUri + QLatin1Char('}'));
    actual.sort();

    QStringList expected = {
            "assembly {" + asmV1 + '}',
            "assembly/assemblyIdentity {" + asmV1 + '}',
            "assembly/trustInfo {" + asmV3 + '}',
            "assembly/trustInfo/security {" + asmV3 + '}',
            "assembly/trustInfo/security/requestedPrivileges {" + asmV3 + '}',
            "assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel {" + asmV3 +
                    '}',
            "assembly/application {" + asmV3 + '}',
            "assembly/application/windowsSettings {" + asmV3 + '}',
            "assembly/application/windowsSettings/longPathAware {" + windowsSettings2016 + '}',
            "assembly/compatibility {" + compatibilityV1 + '}',
            "assembly/compatibility/application {" + compatibilityV1 + '}',
            "assembly/compatibility/application/supportedOS {" + compatibilityV1 + '}',
    };
    expected.sort();
    QCOMPARE(actual, expected);

    const ManifestElement *root = element(QStringLiteral("assembly"));
    QVERIFY(root);
    QCOMPARE(root->attribute(QStringLiteral("manifestVersion")), QStringLiteral("1.0"));
}

void WindowsResourcesTest::manifestAssemblyIdentity()
{
    const ManifestElement *identity = element(QStringLiteral("assembly/assemblyIdentity"));
    QVERIFY(identity);
    QStringList attributes;
    for (const QXmlStreamAttribute &attribute : identity->attributes)
        attributes.append(attribute.name().toString() + QLatin1Char('=') +
                          attribute.value().toString());
    attributes.sort();
    QCOMPARE(attributes,
             QStringList({QStringLiteral("name=com.yourcompany.pellidor"),
                          QStringLiteral("processorArchitecture=*"), QStringLiteral("type=win32"),
                          QStringLiteral("version=2.0.0.0")}));
}

void WindowsResourcesTest::manifestExecutionLevel()
{
    const ManifestElement *level = element(QStringLiteral(
            "assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel"));
    QVERIFY(level);
    QCOMPARE(level->attribute(QStringLiteral("level")), QStringLiteral("asInvoker"));
    QCOMPARE(level->attribute(QStringLiteral("uiAccess")), QStringLiteral("false"));
}

void WindowsResourcesTest::manifestLongPathAware()
{
    const ManifestElement *longPaths =
            element(QStringLiteral("assembly/application/windowsSettings/longPathAware"));
    QVERIFY(longPaths);
    QCOMPARE(longPaths->text, QStringLiteral("true"));
}

void WindowsResourcesTest::manifestSupportsWindows10Only()
{
    QStringList ids;
    for (const ManifestElement &e : std::as_const(m_elements)) {
        if (e.path.endsWith(QLatin1String("/supportedOS")))
            ids.append(e.attribute(QStringLiteral("Id")));
    }
    // Windows 10 and later.
    QCOMPARE(ids, QStringList({QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")}));
}

void WindowsResourcesTest::manifestLeavesSettingsOut_data()
{
    // Qt chooses the DPI behaviour itself (and the program turns scaling off); the widgets do
    // not use the common controls; the code page stays the system's.
    QTest::addColumn<QString>("text");
    QTest::newRow("dpiAware") << "dpiAware";
    QTest::newRow("dpiAwareness") << "dpiAwareness";
    QTest::newRow("common controls") << "Microsoft.Windows.Common-Controls";
    QTest::newRow("dependency") << "dependency";
    QTest::newRow("activeCodePage") << "activeCodePage";
}

void WindowsResourcesTest::manifestLeavesSettingsOut()
{
    QFETCH(QString, text);
    QVERIFY2(!QString::fromUtf8(m_manifest).contains(text, Qt::CaseInsensitive),
             qPrintable("the manifest mentions " + text));
}

PELLIDOR_TEST_MAIN(WindowsResourcesTest)
#include "tst_windowsresources.moc"
