#ifndef CONVERSIONS_H
#define CONVERSIONS_H

#include <cstdint>

// The conversions between HbA1c and estimated average glucose (eAG), and between the US and
// UK units of each. They are pure: no state, no validation, no clamping. Zero and negative
// values go through the same formulas as any other.
//
// A unit selector of 1 means UK units (IFCC mmol/mol, mmol/L) for both the argument and the
// result; any other value means US units (NGSP %, mg/dl).

inline constexpr std::int32_t UsUnitSelector = 0;
inline constexpr std::int32_t UkUnitSelector = 1;

double a1cToEag(double a1c, std::int32_t unitSelector);
double eagToA1c(double eag, std::int32_t unitSelector);

double mgdlToMmol(double mgdl);
double mmolToMgdl(double mmol);

double ifccToNgsp(double ifcc);
double ngspToIfcc(double ngsp);

#endif // CONVERSIONS_H
