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

} // namespace

FittedFigure fitFigure(const QString &figure, const QFont &font, int room)
{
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

    QFont smallest = font;
    smallest.setPixelSize(SmallestFigurePixelSize);
    QString shortened = QFontMetrics(smallest).elidedText(figure, Qt::ElideRight, room);
    // Even where not one digit fits, the ellipsis still says that something is there.
    if (shortened.isEmpty())
        shortened = QString(Ellipsis);
    return {SmallestFigurePixelSize, shortened};
}
