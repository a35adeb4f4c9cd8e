// Division that never yields an infinity or NaN from a zero or NaN divisor:
// the result is then a large finite stand-in (1e9 / 999999999.9).
#pragma once

float safeDivide(float a, float b);
double safeDivideD(double a, double b);
