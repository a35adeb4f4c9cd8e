// Where the test plug-in's editor draws what, for the tests that look at it.
#pragma once

#include "vstgui/GuiTypes.h"

namespace editortest {

constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr CColor kBackground = {32, 64, 192, 255};
constexpr CColor kPadOff = {224, 32, 32, 255};
constexpr CColor kPadOn = {32, 192, 64, 255};
constexpr CRect kPadRect(20, 20, 80, 60);
constexpr CRect kDisplayRect(100, 20, 180, 40);

} // namespace editortest
