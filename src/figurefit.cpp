#include "figurefit.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

constexpr QChar Ellipsis(0x2026);

int advanceAt(const QString &text, QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).horizontalAdvance(text);
}

// The figure cut at the right, with the ellipsis, to fit `room` at the smallest size.
FittedFigure shortenedAtSmallestSize(const QString &figure, QFont font, int room)
{
    font.setPixelSize(SmallestFigurePixelSize);
    QString shortened = QFontMetrics(font).elidedText(figure, Qt::ElideRight, room);
    // Even where not one digit fits, the ellipsis still says that something is there.
    if (shortened.isEmpty())
        shortened = QString(Ellipsis);
    return {SmallestFigurePixelSize, shortened};
}

// Far more characters than any row can show at the smallest size. A unit switch can make
// figures of hundreds of digits; only their start is ever measured.
constexpr int MeasuredStartLength = 64;

} // namespace

FittedFigure fitFigure(const QString &figure, const QFont &font, int room)
{
    // A start that is too wide even at the smallest size settles it: so is the whole figure,
    // and the shortened figure is the same whether the start or the whole is cut.
    if (figure.size() > MeasuredStartLength) {
        const QString start = figure.left(MeasuredStartLength);
        if (advanceAt(start, font, SmallestFigurePixelSize) > room)
            return shortenedAtSmallestSize(start, font, room);
    }

    const int ownSize = font.pixelSize();
    const int ownAdvance = advanceAt(figure, font, ownSize);
    // A figure shortened before keeps the smallest size when it is fitted again (after a change
    // of appearance), rather than growing into the slack that its shortening left.
    const bool shortenedBefore = figure.endsWith(Ellipsis);
    if (ownAdvance <= room && !shortenedBefore)
        return {ownSize, figure};

    // Advances grow almost in proportion to the size, so start from the proportional estimate;
    // hinting rounds each size its own way, so step from there to the largest size that fits.
    const auto fits = [&](int size) {
        return advanceAt(figure, font, size) <= room;
    };
    const int estimate = static_cast<int>(static_cast<long long>(ownSize) * std::max(room, 0) /
                                          std::max(ownAdvance, 1));
    if (ownSize > SmallestFigurePixelSize && !shortenedBefore) {
        int size = std::clamp(estimate, SmallestFigurePixelSize, ownSize - 1);
        if (fits(size)) {
            while (size + 1 < ownSize && fits(size + 1))
                ++size;
            return {size, figure};
        }
        while (--size >= SmallestFigurePixelSize) {
            if (fits(size))
                return {size, figure};
        }
    }

    return shortenedAtSmallestSize(figure, font, room);
}
