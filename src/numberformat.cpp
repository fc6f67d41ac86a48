#include "numberformat.h"

QString formatResult(double value)
{
    // The plain "%1" placeholder, not "%L1": results must never pick up the locale's separators.
    return QStringLiteral("%1").arg(value, 0, 'f', 2);
}

QString formatConvertedInput(double value)
{
    return QString::number(value, 'f', 2);
}
