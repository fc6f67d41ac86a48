#ifndef CALCULATIONMODE_H
#define CALCULATIONMODE_H

#include <cstdint>

// Which conversion "=" performs. The values double as the ids of the two mode buttons in
// their button group, so a clicked id can be taken over as the mode.
enum CalculationMode : std::int32_t {
    CalculateEag = 0, // typed HbA1c, results in mg/dl and mmol/L
    CalculateHbA1c = 1, // typed eAG, results in NGSP % and IFCC mmol/mol
};

#endif // CALCULATIONMODE_H
