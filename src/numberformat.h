#ifndef NUMBERFORMAT_H
#define NUMBERFORMAT_H

#include <QString>

// Numbers are written the same way whatever the user's locale: fixed notation, exactly two
// decimals, a point, a leading "-" for negatives, no grouping. The decimals are those of the
// decimal nearest to the exact double; an exact half goes away from zero (233.125 -> 233.13).

// A calculated result, as shown in the two result labels.
QString formatResult(double value);

// A typed value rewritten in the other unit system, as it replaces the typed text.
QString formatConvertedInput(double value);

#endif // NUMBERFORMAT_H
