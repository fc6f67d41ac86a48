#ifndef FIGUREFIT_H
#define FIGUREFIT_H

// How a figure on the display card is drawn when its row is too narrow for it at its own size.
// A unit switch can make the typed value, and so the results, far longer than anything the
// keypad types; such a figure must never lose digits unseen. It is drawn whole at the largest
// smaller pixel size that fits, and below the smallest readable size it is shortened at the
// right with an ellipsis, so that the reader sees that digits are missing.

#include <QFont>
#include <QString>

// The smallest size a figure is drawn at: that of the window's body text.
inline constexpr int SmallestFigurePixelSize = 12;

struct FittedFigure
{
    int pixelSize = 0;
    QString text;
};

// `font` carries the figure's own pixel size; `room` is the width, in pixels, that the figure
// may take. A figure that fits at its own size comes back unchanged at that size.
FittedFigure fitFigure(const QString &figure, const QFont &font, int room);

#endif // FIGUREFIT_H
