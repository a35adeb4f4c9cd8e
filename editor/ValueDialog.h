// The value-entry dialog (resource 1000 "Enter Value": edit field 1001 and
// the button "SET", IDOK). It opens with the value as text, plain ("%1.4f")
// or as semitones:cents of a 48-semitone range ("12:50"), and hands back the
// typed value when SET is pressed, the opening value when it is closed.
#pragma once

#include <string>

namespace valuedialog {

constexpr int kDialogId = 1000;
constexpr int kFieldId = 1001;
// The field is read into this many wide characters (so 19 count).
constexpr int kFieldChars = 20;
constexpr int kSemitoneRange = 48;

// The text the dialog opens with.
std::string formatValue(float value, bool semitones);
// The value of a typed text; 0 when the text does not give one (in the
// semitones:cents form both numbers are needed).
float parseValue(const std::string& text, bool semitones);
// Runs the dialog modally (no owner window); the value it leaves.
float run(float value, bool semitones);

} // namespace valuedialog
