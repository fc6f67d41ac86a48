// The application icons as files: the two PNGs compiled into the program and the Windows .ico.
// tools/make-icons.sh renders all of them from one SVG. These checks catch an image left behind
// after the artwork changed, a file re-encoded by another tool (extra chunks, a palette or grey
// pixel format, interlacing, a BMP entry in the .ico), and a resource list that no longer
// compiles in the files that are checked in.

#include "testsupport.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QtEndian>

#include <array>
#include <cstdlib>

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

quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

struct PngChunk
{
    QByteArray type;
    QByteArray data;
    bool crcMatches = false;
};

// Splits a PNG file into its chunks; an empty list with a problem when the layout is broken.
QList<PngChunk> readPngChunks(const QByteArray &png, QString *problem)
{
    QList<PngChunk> chunks;
    if (!png.startsWith(pngSignature)) {
        *problem = QStringLiteral("no PNG signature");
        return {};
    }
    qsizetype pos = pngSignature.size();
    while (pos < png.size()) {
        if (png.size() - pos < 12) {
            *problem = QStringLiteral("truncated chunk at byte %1").arg(pos);
            return {};
        }
        const quint32 length = qFromBigEndian<quint32>(png.constData() + pos);
        if (length > quint32(png.size() - pos - 12)) {
            *problem = QStringLiteral("chunk at byte %1 runs past the end").arg(pos);
            return {};
        }
        PngChunk chunk;
        chunk.type = png.mid(pos + 4, 4);
        chunk.data = png.mid(pos + 8, length);
        chunk.crcMatches = qFromBigEndian<quint32>(png.constData() + pos + 8 + length) ==
                crc32(chunk.type + chunk.data);
        chunks.append(chunk);
        pos += 12 + length;
    }
    return chunks;
}

struct IcoImage
{
    int directoryWidth = 0;
    int directoryHeight = 0;
    int colourCount = 0;
    int reserved = 0;
    int planes = 0;
    int bitCount = 0;
    QByteArray data;
};

// Reads an .ico directory and the bytes of every image it lists.
QList<IcoImage> readIco(const QByteArray &ico, QString *problem)
{
    if (ico.size() < 6) {
        *problem = QStringLiteral("shorter than an icon header");
        return {};
    }
    const auto word = [&ico](qsizetype at) {
        return qFromLittleEndian<quint16>(ico.constData() + at);
    };
    const auto dword = [&ico](qsizetype at) {
        return qFromLittleEndian<quint32>(ico.constData() + at);
    };
    if (word(0) != 0 || word(2) != 1) {
        *problem = QStringLiteral("header is not that of an icon (reserved %1, type %2)")
                           .arg(word(0))
                           .arg(word(2));
        return {};
    }
    const int count = word(4);
    if (ico.size() < 6 + 16 * count) {
        *problem = QStringLiteral("directory of %1 entries is truncated").arg(count);
        return {};
    }
    QList<IcoImage> images;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * i;
        IcoImage image;
        image.directoryWidth = quint8(ico.at(entry));
        image.directoryHeight = quint8(ico.at(entry + 1));
        image.colourCount = quint8(ico.at(entry + 2));
        image.reserved = quint8(ico.at(entry + 3));
        image.planes = word(entry + 4);
        image.bitCount = word(entry + 6);
        const quint32 size = dword(entry + 8);
        const quint32 offset = dword(entry + 12);
        if (offset < quint32(6 + 16 * count) || offset > quint32(ico.size()) ||
            size > quint32(ico.size()) - offset) {
            *problem = QStringLiteral("image %1 (offset %2, %3 bytes) lies outside the file")
                               .arg(i + 1)
                               .arg(offset)
                               .arg(size);
            return {};
        }
        image.data = ico.mid(offset, size);
        images.append(image);
    }
    return images;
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
    void cornersOutsideTheRoundingAreTransparent_data() { addEveryPng(); }
    void cornersOutsideTheRoundingAreTransparent();
    void backdropIsBlueUpToTheEdges_data() { addEveryPng(); }
    void backdropIsBlueUpToTheEdges();
    void calculatorBodyIsGreyInTheMiddle_data() { addEveryPng(); }
    void calculatorBodyIsGreyInTheMiddle();

    void icoDirectoryListsSixSizes();
    void icoEntry_data();
    void icoEntry();
    void largestIcoImageIsAppIcon256();
    void everyImageShowsTheSamePicture_data();
    void everyImageShowsTheSamePicture();

    void compiledInIconIsTheFile_data();
    void compiledInIconIsTheFile();

private:
    void addEveryPng();

    QByteArray m_appIcon512;
    QByteArray m_appIcon256;
    QList<IcoImage> m_icoImages;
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
    m_icoImages = readIco(ico, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable("pellidor.ico: " + problem));
}

void IconFilesTest::addEveryPng()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<int>("size");
    QTest::newRow("AppIcon-512.png") << m_appIcon512 << 512;
    QTest::newRow("AppIcon-256.png") << m_appIcon256 << 256;
    // An .ico whose layout differs from the expected one is reported by icoEntry; here each
    // image is only matched to the size it claims.
    for (const IcoImage &image : std::as_const(m_icoImages)) {
        const int size = image.directoryWidth == 0 ? 256 : image.directoryWidth;
        QTest::addRow("pellidor.ico %d px", size) << image.data << size;
    }
}

void IconFilesTest::pngFormat()
{
    QFETCH(QByteArray, png);
    QFETCH(int, size);

    QString problem;
    const QList<PngChunk> chunks = readPngChunks(png, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Chunk order, with a run of image-data chunks written once: "IHDR IDAT IEND" is the only
    // layout allowed (no colour profile, gamma, background, text or time stamp).
    QStringList layout;
    for (const PngChunk &chunk : chunks) {
        QVERIFY2(chunk.crcMatches, qPrintable("bad CRC on chunk " + chunk.type));
        const QString type = QString::fromLatin1(chunk.type);
        if (layout.isEmpty() || layout.last() != type || type != QLatin1String("IDAT"))
            layout.append(type);
    }
    QCOMPARE(layout.join(QLatin1Char(' ')), QStringLiteral("IHDR IDAT IEND"));
    QVERIFY(chunks.last().data.isEmpty());

    const QByteArray header = chunks.first().data;
    QCOMPARE(header.size(), 13);
    QCOMPARE(qFromBigEndian<quint32>(header.constData()), quint32(size));
    QCOMPARE(qFromBigEndian<quint32>(header.constData() + 4), quint32(size));
    QCOMPARE(int(header.at(8)), 8); // bits per channel
    QCOMPARE(int(header.at(9)), 6); // colour type: RGB with alpha
    QCOMPARE(int(header.at(10)), 0); // compression
    QCOMPARE(int(header.at(11)), 0); // filter method
    QCOMPARE(int(header.at(12)), 0); // no interlacing

    const QImage image = QImage::fromData(png, "PNG");
    QVERIFY2(!image.isNull(), "Qt cannot decode the image");
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
}

void IconFilesTest::cornersOutsideTheRoundingAreTransparent()
{
    QFETCH(QByteArray, png);
    QFETCH(int, size);
    const QImage image = decodePng(png);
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
    QFETCH(QByteArray, png);
    QFETCH(int, size);
    const QImage image = decodePng(png);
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
    QFETCH(QByteArray, png);
    QFETCH(int, size);
    const QImage image = decodePng(png);
    QCOMPARE(image.size(), QSize(size, size));

    // The middle of the picture is the calculator, not the blue square: opaque and unsaturated.
    const QColor centre = QColor::fromRgba(image.pixel(size / 2, size / 2));
    QVERIFY2(centre.alpha() == 255 && centre.hsvSaturation() < 40,
             qPrintable("centre pixel is " + describe(centre.rgba())));
}

void IconFilesTest::icoDirectoryListsSixSizes()
{
    QStringList sizes;
    for (const IcoImage &image : std::as_const(m_icoImages))
        sizes.append(QString::number(image.directoryWidth));
    // The icon format writes 256 as 0.
    QCOMPARE(sizes.join(QLatin1Char(' ')), QStringLiteral("16 32 48 64 128 0"));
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
    QVERIFY2(index < m_icoImages.size(), "the icon has fewer images");
    const IcoImage &image = m_icoImages.at(index);

    QCOMPARE(image.directoryWidth, size % 256);
    QCOMPARE(image.directoryHeight, size % 256);
    QCOMPARE(image.colourCount, 0);
    QCOMPARE(image.reserved, 0);
    QCOMPARE(image.planes, 1);
    QCOMPARE(image.bitCount, 32);
    // Stored as a PNG, not as a device-independent bitmap.
    QVERIFY2(image.data.startsWith(pngSignature), "the image is not stored as a PNG");
}

void IconFilesTest::largestIcoImageIsAppIcon256()
{
    QVERIFY2(m_icoImages.size() == 6, "the icon does not hold six images");
    QVERIFY2(m_icoImages.last().data == m_appIcon256,
             "the 256 px image of pellidor.ico differs from resources/AppIcon-256.png");
}

void IconFilesTest::everyImageShowsTheSamePicture_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<int>("size");
    QTest::newRow("AppIcon-256.png") << m_appIcon256 << 256;
    for (int i = 0; i < int(std::size(icoSizes)) && i < m_icoImages.size(); ++i)
        QTest::addRow("pellidor.ico %d px", icoSizes[i]) << m_icoImages.at(i).data << icoSizes[i];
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
