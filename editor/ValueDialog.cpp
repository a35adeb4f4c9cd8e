// The value-entry dialog's texts: what it shows and what a typed text means.
#include "editor/ValueDialog.h"

#include <cmath>
#include <cstdio>

namespace valuedialog {

namespace {

constexpr float kReciprocalRange = 0.020833334f; // 1 / 48

// The first character that is not a blank is a minus sign.
bool startsNegative(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    return first != std::string::npos && text[first] == '-';
}

} // namespace

std::string formatValue(float value, bool semitones)
{
    if (!std::isfinite(value))
        value = 0.0f;
    char text[64];
    if (!semitones) {
        std::snprintf(text, sizeof text, "%1.4f", value);
        return text;
    }
    const float sign = value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
    const float units = value * kSemitoneRange;
    const int whole = static_cast<int>(sign * 0.001f + units);
    const int cents = static_cast<int>((units - static_cast<float>(whole)) * sign * 100.0f + 0.49f);
    // Less than a semitone below zero keeps its sign: "-0:24", not "0:24".
    const char* minus = (whole == 0 && value < 0.0f) ? "-" : "";
    std::snprintf(text, sizeof text, "%s%d:%02d", minus, whole, cents);
    return text;
}

float parseValue(const std::string& text, bool semitones)
{
    if (!semitones) {
        float value = 0.0f;
        if (std::sscanf(text.c_str(), "%f", &value) != 1 || !std::isfinite(value))
            return 0.0f;
        return value;
    }
    float whole = 0.0f;
    float cents = 0.0f;
    if (std::sscanf(text.c_str(), "%f:%f", &whole, &cents) != 2 || !std::isfinite(whole) || !std::isfinite(cents))
        return 0.0f;
    // The cents take the sign of the semitones, also of "-0".
    const float sign = (whole < 0.0f || startsNegative(text)) ? -1.0f : 1.0f;
    return (sign * cents * 0.01f + whole) * kReciprocalRange;
}

} // namespace valuedialog
