// The application icons as files: the two PNGs compiled into the program and the Windows .ico.
// tools/make-icons.sh renders all of them from one SVG. These checks catch an image left behind
// after the artwork changed, a file re-encoded by another tool (extra chunks, a palette or grey
// pixel format, interlacing, row filters that make every start decode slower, a BMP entry in the
// .ico), and a resource list that no longer compiles in the files that are checked in.
//
// pngcheck reads the PNG structure (chunks, CRCs, header, row filters) and icotool lists the
// icon's images; Qt decodes the pixels.

#include "testsupport.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr int icoSizes[] = {16, 32, 48, 64, 128, 256};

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

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QString output; // standard output
    QString errors; // standard error, or why the tool did not run
};

ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted()) {
        run.errors = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return run;
    }
    run.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// What `pngcheck -vv` says about one PNG file.
struct PngReport
{
    ToolRun run;
    QStringList layout; // chunk types in order, a run of IDAT chunks written once
    QString header; // e.g. "256 x 256 image, 32-bit RGB+alpha, non-interlaced"
    QStringList compression; // the zlib line of each IDAT run, e.g. "maximum compression"
    QList<int> rowFilters; // the filter type of every row, top to bottom

    bool passed() const { return run.finished && run.exitCode == 0; }
};

PngReport checkPng(const QString &path)
{
    PngReport report;
    report.run = runTool(QStringLiteral(PELLIDOR_PNGCHECK), {QStringLiteral("-vv"), path});
    static const QRegularExpression chunkLine(QStringLiteral(R"(^  chunk (\S{4}) at offset )"));
    static const QRegularExpression headerLine(QStringLiteral(R"(^    (\d+ x \d+ image, .*)$)"));
    static const QRegularExpression zlibLine(QStringLiteral(R"(^    zlib: (.*)$)"));
    static const QRegularExpression filterLine(
            QStringLiteral(R"(^      ([0-9 ]+?)( \(\d+ out of \d+\))?$)"));
    const QStringList lines = report.run.output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch m = chunkLine.match(line); m.hasMatch()) {
            const QString type = m.captured(1);
            if (report.layout.isEmpty() || report.layout.last() != type ||
                type != QLatin1String("IDAT"))
                report.layout.append(type);
        } else if (const QRegularExpressionMatch m = headerLine.match(line);
                   m.hasMatch() && report.header.isEmpty()) {
            report.header = m.captured(1);
        } else if (const QRegularExpressionMatch m = zlibLine.match(line); m.hasMatch()) {
            report.compression.append(m.captured(1));
        } else if (const QRegularExpressionMatch m = filterLine.match(line); m.hasMatch()) {
            const QStringList filters = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &filter : filters)
                report.rowFilters.append(filter.toInt());
        }
    }
    return report;
}

// Each PNG the suite checks: the two files and every image of the .ico, written out as stored.
struct PngFile
{
    QString name;
    QString path;
    int size = 0;
};

// One entry of the .ico directory, read here because icotool -l reports each PNG's own size and
// depth, not the directory's bytes (256 stored as 0, planes, reserved) nor how an image is stored.
struct IcoEntry
{
    int width = 0;
    int height = 0;
    int colourCount = 0;
    int reserved = 0;
    int planes = 0;
    int bitCount = 0;
    QByteArray data;
};

QList<IcoEntry> readIcoDirectory(const QByteArray &ico, QString *problem)
{
    const int count = ico.size() >= 6 ? qFromLittleEndian<quint16>(ico.constData() + 4) : 0;
    if (ico.size() < 6 + 16 * count) {
        *problem = QStringLiteral("the directory is truncated");
        return {};
    }
    QList<IcoEntry> entries;
    for (int i = 0; i < count; ++i) {
        const char *entry = ico.constData() + 6 + 16 * i;
        const quint32 size = qFromLittleEndian<quint32>(entry + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
        if (offset > quint32(ico.size()) || size > quint32(ico.size()) - offset) {
            *problem = QStringLiteral("image %1 lies outside the file").arg(i + 1);
            return {};
        }
        entries.append({quint8(entry[0]), quint8(entry[1]), quint8(entry[2]), quint8(entry[3]),
                        qFromLittleEndian<quint16>(entry + 4),
                        qFromLittleEndian<quint16>(entry + 6), ico.mid(offset, size)});
    }
    return entries;
}

QImage decodePng(const QByteArray &png, QImage::Format format = QImage::Format_ARGB32)
{
    return QImage::fromData(png, "PNG").convertToFormat(format);
}

QString describe(QRgb pixel)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(qRed(pixel))
            .arg(qGreen(pixel))
            .arg(qBlue(pixel))
            .arg(qAlpha(pixel));
}

int largestChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

struct ImageDifference
{
    double mean = 0;
    int worst = 0;
    QPoint worstPoint;
};

// Per pixel, the largest difference of any channel; its mean over the image and its maximum.
ImageDifference compareImages(const QImage &a, const QImage &b)
{
    ImageDifference difference;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int d = largestChannelDifference(a.pixel(x, y), b.pixel(x, y));
            total += d;
            if (d > difference.worst) {
                difference.worst = d;
                difference.worstPoint = QPoint(x, y);
            }
        }
    }
    difference.mean = double(total) / (qint64(a.width()) * a.height());
    return difference;
}

} // namespace

class IconFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pngFormat_data() { addEveryPng(); }
    void pngFormat();
    void rowsAreStoredUnfilteredAndFullyDeflated_data() { addEveryPng(); }
    void rowsAreStoredUnfilteredAndFullyDeflated();
    void cornersOutsideTheRoundingAreTransparent_data() { addEveryPng(); }
    void cornersOutsideTheRoundingAreTransparent();
    void backdropIsBlueUpToTheEdges_data() { addEveryPng(); }
    void backdropIsBlueUpToTheEdges();
    void calculatorBodyIsGreyInTheMiddle_data() { addEveryPng(); }
    void calculatorBodyIsGreyInTheMiddle();

    void icotoolListsSixIcons();
    void icoEntry_data();
    void icoEntry();
    void largestIcoImageIsAppIcon256();
    void everyImageShowsTheSamePicture_data();
    void everyImageShowsTheSamePicture();

    void compiledInIconIsTheFile_data();
    void compiledInIconIsTheFile();

private:
    void addEveryPng();

    QTemporaryDir m_icoImageDir;
    QList<PngFile> m_pngFiles;
    QHash<QString, PngReport> m_pngReports; // by path
    QByteArray m_appIcon512;
    QByteArray m_appIcon256;
    QList<IcoEntry> m_icoEntries;
};

void IconFilesTest::initTestCase()
{
    m_appIcon512 = readFile(sourcePath(QStringLiteral("resources/AppIcon-512.png")));
    m_appIcon256 = readFile(sourcePath(QStringLiteral("resources/AppIcon-256.png")));
    const QByteArray ico = readFile(sourcePath(QStringLiteral("platform/windows/pellidor.ico")));
    QVERIFY2(!m_appIcon512.isEmpty(), "resources/AppIcon-512.png is missing or empty");
    QVERIFY2(!m_appIcon256.isEmpty(), "resources/AppIcon-256.png is missing or empty");
    QVERIFY2(!ico.isEmpty(), "platform/windows/pellidor.ico is missing or empty");
    QString problem;
    m_icoEntries = readIcoDirectory(ico, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable("pellidor.ico: " + problem));

    // Each image of the .ico exactly as stored, as a file of its own for pngcheck.
    QVERIFY(m_icoImageDir.isValid());
    for (int i = 0; i < m_icoEntries.size(); ++i) {
        QVERIFY(writeFile(m_icoImageDir.filePath(QStringLiteral("image-%1.png").arg(i + 1)),
                          m_icoEntries.at(i).data));
    }

    m_pngFiles = {{QStringLiteral("AppIcon-512.png"),
                   sourcePath(QStringLiteral("resources/AppIcon-512.png")), 512},
                  {QStringLiteral("AppIcon-256.png"),
                   sourcePath(QStringLiteral("resources/AppIcon-256.png")), 256}};
    // An .ico whose layout differs from the expected one is reported by icoEntry; here each
    // image is only matched to the size it claims.
    for (int i = 0; i < m_icoEntries.size(); ++i) {
        const int size = m_icoEntries.at(i).width == 0 ? 256 : m_icoEntries.at(i).width;
        m_pngFiles.append({QStringLiteral("pellidor.ico %1 px").arg(size),
                           m_icoImageDir.filePath(QStringLiteral("image-%1.png").arg(i + 1)),
                           size});
    }
    // pngcheck reads each file once; the tests look at different parts of its report.
    for (const PngFile &file : std::as_const(m_pngFiles))
        m_pngReports.insert(file.path, checkPng(file.path));
}

void IconFilesTest::addEveryPng()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    for (const PngFile &file : std::as_const(m_pngFiles))
        QTest::newRow(qPrintable(file.name)) << file.path << file.size;
}

void IconFilesTest::pngFormat()
{
    QFETCH(QString, path);
    QFETCH(int, size);

    // pngcheck fails on a bad signature, CRC, chunk length or header field.
    const PngReport report = m_pngReports.value(path);
    QVERIFY2(report.passed(), qPrintable(report.run.output + report.run.errors));

    // "IHDR IDAT IEND" is the only layout allowed (no colour profile, gamma, background, text or
    // time stamp). 32-bit RGB+alpha is colour type 6 at 8 bits per channel.
    QCOMPARE(report.layout.join(QLatin1Char(' ')), QStringLiteral("IHDR IDAT IEND"));
    QCOMPARE(report.header,
             QStringLiteral("%1 x %1 image, 32-bit RGB+alpha, non-interlaced").arg(size));

    const QImage image = QImage::fromData(readFile(path), "PNG");
    QVERIFY2(!image.isNull(), "Qt cannot decode the image");
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
}

void IconFilesTest::rowsAreStoredUnfilteredAndFullyDeflated()
{
    QFETCH(QString, path);
    QFETCH(int, size);

    // Undoing row filters is most of the cost of decoding, and the window icon is decoded at
    // every start: filter type None (0) on every row, with zlib's strongest level to keep the
    // file small ("maximum compression" is what the zlib header records for it).
    const PngReport report = m_pngReports.value(path);
    QVERIFY2(report.passed(), qPrintable(report.run.output + report.run.errors));
    QCOMPARE(report.rowFilters.size(), size);
    QCOMPARE(report.rowFilters, QList<int>(size, 0));
    QVERIFY(!report.compression.isEmpty());
    for (const QString &compression : report.compression)
        QCOMPARE(compression, QStringLiteral("deflated, 32K window, maximum compression"));
}

void IconFilesTest::cornersOutsideTheRoundingAreTransparent()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    const QImage image = decodePng(readFile(path));
    QCOMPARE(image.size(), QSize(size, size));

    // Along each corner's diagonal, the pixels that lie wholly outside the rounding. The corner
    // radius is 7/32 of the side; a pixel (k, k) is clear of it while k + 1 < 0.064 * side.
    const int last = size - 1;
    for (int k = 0; k + 1 <= size * 0.06; ++k) {
        const QPoint points[] = {{k, k}, {last - k, k}, {k, last - k}, {last - k, last - k}};
        for (const QPoint &point : points) {
            const QRgb pixel = image.pixel(point);
            QVERIFY2(qAlpha(pixel) == 0,
                     qPrintable(QStringLiteral("pixel (%1, %2) is %3")
                                        .arg(point.x())
                                        .arg(point.y())
                                        .arg(describe(pixel))));
        }
    }
}

void IconFilesTest::backdropIsBlueUpToTheEdges()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    const QImage image = decodePng(readFile(path));
    QCOMPARE(image.size(), QSize(size, size));

    // The square fills the image: the middle of every edge is the opaque backdrop colour.
    const QRgb blue = qRgb(0x00, 0x7A, 0xFF);
    const int last = size - 1;
    const QPoint points[] = {{size / 2, 0}, {size / 2, last}, {0, size / 2}, {last, size / 2}};
    for (const QPoint &point : points) {
        const QRgb pixel = image.pixel(point);
        QVERIFY2(largestChannelDifference(pixel, blue) <= 2,
                 qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected #007AFF")
                                    .arg(point.x())
                                    .arg(point.y())
                                    .arg(describe(pixel))));
    }
}

void IconFilesTest::calculatorBodyIsGreyInTheMiddle()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    const QImage image = decodePng(readFile(path));
    QCOMPARE(image.size(), QSize(size, size));

    // The middle of the picture is the calculator, not the blue square: opaque and unsaturated.
    const QColor centre = QColor::fromRgba(image.pixel(size / 2, size / 2));
    QVERIFY2(centre.alpha() == 255 && centre.hsvSaturation() < 40,
             qPrintable("centre pixel is " + describe(centre.rgba())));
}

void IconFilesTest::icotoolListsSixIcons()
{
    // An icon (not a cursor) of six 32-bit images without palette, smallest first.
    const ToolRun run = runTool(QStringLiteral(PELLIDOR_ICOTOOL),
                                {QStringLiteral("--list"),
                                 sourcePath(QStringLiteral("platform/windows/pellidor.ico"))});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errors));
    // icotool warns here about what it finds wrong, for example a reserved field that is not 0.
    QCOMPARE(run.errors, QString());
    QStringList expected;
    for (int i = 0; i < int(std::size(icoSizes)); ++i) {
        expected.append(QStringLiteral("--icon --index=%1 --width=%2 --height=%2 --bit-depth=32 "
                                       "--palette-size=0")
                                .arg(i + 1)
                                .arg(icoSizes[i]));
    }
    QCOMPARE(run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

void IconFilesTest::icoEntry_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    for (int i = 0; i < int(std::size(icoSizes)); ++i)
        QTest::addRow("%d px", icoSizes[i]) << i << icoSizes[i];
}

void IconFilesTest::icoEntry()
{
    QFETCH(int, index);
    QFETCH(int, size);
    QVERIFY2(index < m_icoEntries.size(), "the icon has fewer images");
    QCOMPARE(m_icoEntries.size(), int(std::size(icoSizes)));
    const IcoEntry &entry = m_icoEntries.at(index);

    QCOMPARE(entry.width, size % 256); // the icon format writes 256 as 0
    QCOMPARE(entry.height, size % 256);
    QCOMPARE(entry.colourCount, 0);
    QCOMPARE(entry.reserved, 0);
    QCOMPARE(entry.planes, 1);
    QCOMPARE(entry.bitCount, 32);
    // Stored as a PNG, not as a device-independent bitmap.
    QVERIFY2(entry.data.startsWith(pngSignature), "the image is not stored as a PNG");
}

void IconFilesTest::largestIcoImageIsAppIcon256()
{
    QVERIFY2(m_icoEntries.size() == 6, "the icon does not hold six images");
    QVERIFY2(m_icoEntries.last().data == m_appIcon256,
             "the 256 px image of pellidor.ico differs from resources/AppIcon-256.png");
}

void IconFilesTest::everyImageShowsTheSamePicture_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<int>("size");
    QTest::newRow("AppIcon-256.png") << m_appIcon256 << 256;
    for (int i = 0; i < int(std::size(icoSizes)) && i < m_icoEntries.size(); ++i)
        QTest::addRow("pellidor.ico %d px", icoSizes[i]) << m_icoEntries.at(i).data << icoSizes[i];
}

void IconFilesTest::everyImageShowsTheSamePicture()
{
    QFETCH(QByteArray, png);
    QFETCH(int, size);
    const QImage image = decodePng(png, QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image.size(), QSize(size, size));

    // Each size is rendered from the vector artwork, the 512 px file included, so the 512 px
    // image scaled down matches it closely; only antialiased edges differ a little, most at
    // 16 px, where one pixel spans 32 of the artwork's. A stale or different picture is far off
    // (the plain blue square alone is about 80 away on average). Colours are compared
    // premultiplied: an invisible pixel has no colour.
    const QImage reference =
            decodePng(m_appIcon512, QImage::Format_ARGB32_Premultiplied)
                    .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const ImageDifference difference = compareImages(image, reference);
    const double allowedMean = size <= 16 ? 8 : 3;
    QVERIFY2(difference.mean < allowedMean && difference.worst < 64,
             qPrintable(QStringLiteral("mean difference %1, worst %2 at (%3, %4): %5 against %6")
                                .arg(difference.mean)
                                .arg(difference.worst)
                                .arg(difference.worstPoint.x())
                                .arg(difference.worstPoint.y())
                                .arg(describe(image.pixel(difference.worstPoint)))
                                .arg(describe(reference.pixel(difference.worstPoint)))));
}

void IconFilesTest::compiledInIconIsTheFile_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("file");
    QTest::newRow("AppIcon-512.png") << ":/AppIcon-512.png"
                                     << "resources/AppIcon-512.png";
    QTest::newRow("AppIcon-256.png") << ":/AppIcon-256.png"
                                     << "resources/AppIcon-256.png";
}

void IconFilesTest::compiledInIconIsTheFile()
{
    QFETCH(QString, resource);
    QFETCH(QString, file);
    const QByteArray compiledIn = readFile(resource);
    QVERIFY2(!compiledIn.isEmpty(), qPrintable(resource + " is not in the resources"));
    QVERIFY2(compiledIn == readFile(sourcePath(file)),
             qPrintable(resource + " differs from " + file));
}

PELLIDOR_TEST_MAIN(IconFilesTest)
#include "tst_iconfiles.moc"
