// The oscillators' pitch curve as its formula has it, for the tests' expected
// values: an offset m on the pitch stream (1.0 = 48 semitones up) sounds as
// the ratio Q(m)^4, Q(m) = ((0.0536 m + 0.2481) m + 0.6952) m + 1, about
// 2^(4m); and the offset that sounds a given ratio.
#pragma once

namespace pitchcurve {

inline double ratio(double m)
{
    const double q = ((0.05362607007876781 * m + 0.2480732860777168) * m + 0.695218770961068) * m + 1.0;
    return q * q * q * q;
}

// The m within -1.25..1.25 whose ratio is `r` (the nearer end beyond them):
// Q rises there, so halve the interval that holds it.
inline double offsetOf(double r)
{
    double low = -1.25;
    double high = 1.25;
    for (int i = 0; i < 80; ++i) {
        const double middle = 0.5 * (low + high);
        (ratio(middle) < r ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

} // namespace pitchcurve
