// The resources of the Windows executable. The resource script is compiled here with mingw-w64
// windres into a .res file, which is then read back: this is what the linker puts into the .exe,
// so it shows what Windows and Qt's Windows integration will find there, without a Windows build.
// The manifest text is checked on its own as well, since windres copies it without reading it.

#include "testsupport.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

namespace {

// Resource types, as winuser.h numbers them.
constexpr int rtIcon = 3;
constexpr int rtGroupIcon = 14;
constexpr int rtVersion = 16;
constexpr int rtManifest = 24;
constexpr int englishUnitedStates = 0x0409; // 1033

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

// A resource type or name: either a number or a string.
struct ResourceId
{
    int number = -1; // -1 when the id is a string
    QString text;

    bool is(int n) const { return number == n; }
    QString toString() const
    {
        return number < 0 ? QLatin1Char('"') + text + QLatin1Char('"') : QString::number(number);
    }
};

struct Resource
{
    ResourceId type;
    ResourceId name;
    int language = 0;
    QByteArray data;
};

// Reads the entries of a Win32 .res file. Each entry is a header (data size, header size, type,
// name, then version, flags, language and characteristics) followed by its data, both padded to
// four bytes. The file opens with an empty entry that only marks the format; it is dropped.
QList<Resource> readResFile(const QByteArray &res, QString *problem)
{
    QList<Resource> resources;
    const auto word = [&res](qsizetype at) {
        return qFromLittleEndian<quint16>(res.constData() + at);
    };
    const auto dword = [&res](qsizetype at) {
        return qFromLittleEndian<quint32>(res.constData() + at);
    };
    const auto align = [](qsizetype at) {
        return (at + 3) & ~qsizetype(3);
    };

    qsizetype pos = 0;
    bool first = true;
    while (pos < res.size()) {
        if (res.size() - pos < 32) {
            *problem = QStringLiteral("truncated entry at byte %1").arg(pos);
            return {};
        }
        const quint32 dataSize = dword(pos);
        const quint32 headerSize = dword(pos + 4);
        if (headerSize < 32 || headerSize > quint32(res.size() - pos) ||
            dataSize > quint32(res.size() - pos) - headerSize) {
            *problem = QStringLiteral("entry at byte %1 runs past the end").arg(pos);
            return {};
        }
        const qsizetype headerEnd = pos + headerSize;

        qsizetype field = pos + 8;
        const auto readId = [&](ResourceId *id) {
            if (field + 2 > headerEnd)
                return false;
            if (word(field) == 0xFFFF) {
                if (field + 4 > headerEnd)
                    return false;
                id->number = word(field + 2);
                field += 4;
                return true;
            }
            for (; field + 2 <= headerEnd; field += 2) {
                const char16_t unit = word(field);
                if (unit == 0) {
                    field += 2;
                    return true;
                }
                id->text.append(QChar(unit));
            }
            return false;
        };
        Resource resource;
        if (!readId(&resource.type) || !readId(&resource.name)) {
            *problem = QStringLiteral("bad type or name in the entry at byte %1").arg(pos);
            return {};
        }
        field = align(field);
        // Data version (4), memory flags (2), language (2), version (4), characteristics (4).
        if (field + 16 != headerEnd) {
            *problem = QStringLiteral("header of the entry at byte %1 has the wrong size").arg(pos);
            return {};
        }
        resource.language = word(field + 6);
        resource.data = res.mid(headerEnd, dataSize);

        if (first) {
            if (dataSize != 0 || !resource.type.is(0) || !resource.name.is(0)) {
                *problem = QStringLiteral("the file does not open with the empty entry");
                return {};
            }
            first = false;
        } else {
            resources.append(resource);
        }
        pos = align(headerEnd + dataSize);
    }
    return resources;
}

// The images of the .ico file, in directory order.
QList<QByteArray> readIcoImages(const QByteArray &ico)
{
    QList<QByteArray> images;
    if (ico.size() < 6)
        return images;
    const int count = qFromLittleEndian<quint16>(ico.constData() + 4);
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= ico.size(); ++i) {
        const char *entry = ico.constData() + 6 + 16 * i;
        const quint32 size = qFromLittleEndian<quint32>(entry + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
        images.append(ico.mid(offset, size));
    }
    return images;
}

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
    const ManifestElement *element(const QString &path) const;

    QList<Resource> m_resources;
    QByteArray m_manifest;
    QList<ManifestElement> m_elements;
};

void WindowsResourcesTest::initTestCase()
{
    QTemporaryDir output;
    QVERIFY(output.isValid());
    const QString resPath = output.filePath(QStringLiteral("pellidor.res"));

    // The same preprocessing as a mingw-w64 build, with cpp rather than the cross compiler's
    // driver, which the test machine need not have. windres would tag every resource as
    // English (United States) by default, and Microsoft's rc uses the build machine's language:
    // starting from the neutral language shows that the script itself sets 1033. The script
    // names its files relative to its own folder.
    QProcess windres;
    windres.setWorkingDirectory(sourcePath(QStringLiteral("platform/windows")));
    windres.setProcessChannelMode(QProcess::MergedChannels);
    windres.start(QStringLiteral(PELLIDOR_WINDRES),
                  {QStringLiteral("--preprocessor=cpp"),
                   QStringLiteral("--preprocessor-arg=-xc-header"),
                   QStringLiteral("--preprocessor-arg=-DRC_INVOKED"),
                   QStringLiteral("--language=0"), QStringLiteral("-O"), QStringLiteral("res"),
                   QStringLiteral("-i"), sourcePath(QStringLiteral("platform/windows/pellidor.rc")),
                   QStringLiteral("-o"), resPath});
    QVERIFY2(windres.waitForStarted(),
             qPrintable("cannot start windres: " + windres.errorString()));
    QVERIFY2(windres.waitForFinished(60000), "windres did not finish");
    const QByteArray messages = windres.readAll();
    QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0,
             qPrintable("windres failed: " + QString::fromLocal8Bit(messages)));

    QString problem;
    m_resources = readResFile(readFile(resPath), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable("pellidor.res: " + problem));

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
        if (resource.type.is(type))
            found.append(resource);
    }
    return found;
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
    const QList<Resource> groups = resourcesOfType(rtGroupIcon);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().name.toString(), QStringLiteral("\"IDI_ICON1\""));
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
    const QList<Resource> groups = resourcesOfType(rtGroupIcon);
    QVERIFY(groups.size() == 1);
    const QByteArray group = groups.first().data;

    // Header: reserved, type 1 (icon), count; then 14-byte entries: width, height, colour count,
    // reserved, planes, bit count, bytes in the image, id of its RT_ICON resource.
    QVERIFY(group.size() >= 6);
    QCOMPARE(qFromLittleEndian<quint16>(group.constData()), quint16(0));
    QCOMPARE(qFromLittleEndian<quint16>(group.constData() + 2), quint16(1));
    QCOMPARE(qFromLittleEndian<quint16>(group.constData() + 4), quint16(std::size(icoSizes)));
    QCOMPARE(group.size(), 6 + 14 * int(std::size(icoSizes)));

    const char *entry = group.constData() + 6 + 14 * index;
    QCOMPARE(int(quint8(entry[0])), size % 256); // 256 is written as 0
    QCOMPARE(int(quint8(entry[1])), size % 256);
    QCOMPARE(int(quint8(entry[2])), 0);
    QCOMPARE(qFromLittleEndian<quint16>(entry + 6), quint16(32));
    const quint32 bytes = qFromLittleEndian<quint32>(entry + 8);
    const int id = qFromLittleEndian<quint16>(entry + 12);

    const QList<Resource> icons = resourcesOfType(rtIcon);
    const auto image = std::find_if(icons.cbegin(), icons.cend(),
                                    [id](const Resource &icon) { return icon.name.is(id); });
    QVERIFY2(image != icons.cend(), qPrintable(QStringLiteral("no RT_ICON with id %1").arg(id)));
    QCOMPARE(quint32(image->data.size()), bytes);
}

void WindowsResourcesTest::iconImagesAreThePngsOfTheIcoFile()
{
    const QList<QByteArray> icoImages =
            readIcoImages(readFile(sourcePath(QStringLiteral("platform/windows/pellidor.ico"))));
    QCOMPARE(icoImages.size(), int(std::size(icoSizes)));

    const QList<Resource> groups = resourcesOfType(rtGroupIcon);
    QVERIFY(groups.size() == 1);
    const QByteArray group = groups.first().data;
    QVERIFY(group.size() == 6 + 14 * icoImages.size());

    const QList<Resource> icons = resourcesOfType(rtIcon);
    QCOMPARE(icons.size(), icoImages.size());
    for (int i = 0; i < icoImages.size(); ++i) {
        const int id = qFromLittleEndian<quint16>(group.constData() + 6 + 14 * i + 12);
        const auto image = std::find_if(icons.cbegin(), icons.cend(),
                                        [id](const Resource &icon) { return icon.name.is(id); });
        QVERIFY(image != icons.cend());
        QVERIFY2(image->data == icoImages.at(i),
                 qPrintable(QStringLiteral("RT_ICON %1 is not image %2 of pellidor.ico")
                                    .arg(id)
                                    .arg(i + 1)));
        QVERIFY(image->data.startsWith("\x89PNG\r\n\x1a\n"));
    }
}

void WindowsResourcesTest::manifestIsEmbeddedVerbatimAsId1()
{
    const QList<Resource> manifests = resourcesOfType(rtManifest);
    QCOMPARE(manifests.size(), 1);
    // Id 1 is the manifest Windows reads when it starts an executable.
    QCOMPARE(manifests.first().name.toString(), QStringLiteral("1"));
    QVERIFY2(manifests.first().data == m_manifest,
             "the embedded manifest differs from platform/windows/pellidor.manifest");
}

void WindowsResourcesTest::everyResourceIsEnglishUnitedStates()
{
    QVERIFY(!m_resources.isEmpty());
    for (const Resource &resource : std::as_const(m_resources)) {
        QVERIFY2(resource.language == englishUnitedStates,
                 qPrintable(QStringLiteral("resource %1 of type %2 has language %3")
                                    .arg(resource.name.toString(), resource.type.toString())
                                    .arg(resource.language)));
    }
}

void WindowsResourcesTest::onlyIconsAndManifest()
{
    QVERIFY2(resourcesOfType(rtVersion).isEmpty(), "the script adds version information");
    QStringList types;
    for (const Resource &resource : std::as_const(m_resources)) {
        if (!types.contains(resource.type.toString()))
            types.append(resource.type.toString());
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
