#include "conversions.h"

// Every formula is evaluated as written, one rounding per operation: the library is built
// without floating-point contraction, so no multiply-add is fused, and no division is
// replaced by a reciprocal. The published results depend on it to the last digit.

namespace {

// 2008 ADAG study regression: eAG (mg/dl) = 28.7 x HbA1c (NGSP %) - 46.7.
constexpr double AdagSlope = 28.7;
constexpr double AdagIntercept = 46.7;

// Glucose: 1 mmol/L = 18 mg/dl.
constexpr double MgdlPerMmol = 18;

// NGSP/IFCC master equations. Each direction has its own published constants; neither pair
// is derived from the other, so a round trip does not give back the starting value.
constexpr double NgspPerIfcc = 0.09148;
constexpr double NgspIntercept = 2.152;
constexpr double IfccPerNgsp = 10.93;
constexpr double IfccIntercept = 23.5;

} // namespace

double a1cToEag(double a1c, std::int32_t unitSelector)
{
    if (unitSelector == UkUnitSelector) {
        double value = a1c * NgspPerIfcc;
        value = value + NgspIntercept;
        value = value * AdagSlope;
        value = value - AdagIntercept;
        return value / MgdlPerMmol;
    }
    const double value = a1c * AdagSlope;
    return value - AdagIntercept;
}

double eagToA1c(double eag, std::int32_t unitSelector)
{
    if (unitSelector == UkUnitSelector) {
        double value = eag * MgdlPerMmol;
        value = value + AdagIntercept;
        value = value / AdagSlope;
        value = value * IfccPerNgsp;
        return value - IfccIntercept;
    }
    const double value = eag + AdagIntercept;
    return value / AdagSlope;
}

double mgdlToMmol(double mgdl)
{
    return mgdl / MgdlPerMmol;
}

double mmolToMgdl(double mmol)
{
    return mmol * MgdlPerMmol;
}

double ifccToNgsp(double ifcc)
{
    const double value = ifcc * NgspPerIfcc;
    return value + NgspIntercept;
}

double ngspToIfcc(double ngsp)
{
    const double value = ngsp * IfccPerNgsp;
    return value - IfccIntercept;
}
