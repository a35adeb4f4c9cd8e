#include "engine/generators/WaveROM3C.h"

#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

namespace {

constexpr char kRangeList[] = "-2 -1  0 +1 +2 ";

const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 300),
    listRow("Wave 1", "", 0, waveset::kWaveCount - 1, 8, 2, waveset::kWaveNameList),
    listRow("Range 1", "", -2, 2, 3, 0, kRangeList),
    listRow("Wave 2", "", 0, waveset::kWaveCount - 1, 8, 3, waveset::kWaveNameList),
    listRow("Range 2", "", -2, 2, 3, 0, kRangeList),
    numericRow("Balance", "0..100", 0.0f, 0, 100, 0, 50),
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == WaveROM3C_c::kParaCount);

} // namespace

void WaveROM3C_c::defineParas(ParaSet_c*& classSet, int sets)
{
    if (createParas(classSet, sets, kParaCount))
        defineParaRows(*paras, kRows, kParaCount);
}

bool WaveROM3C_c::paraChanged(int set, int para)
{
    const bool result = WaveROM3_c::paraChanged(set, para);
    remix(set);
    return result;
}

bool WaveROM3C_c::buildWaves(float* out, float rate)
{
    return waveset::buildWaveSet(out, rate);
}

void WaveROM3C_c::remix(int source)
{
    if (paras == nullptr || source < 0 || source >= kSourceCount || !paras->isValidSet(source))
        return;
    const float weight1 = 1.0f - static_cast<float>(paras->getValue(source, kBalance)) / 100.0f;
    mixWaves(source, paras->getValue(source, kWave1), paras->getValue(source, kRange1), weight1,
             paras->getValue(source, kWave2), paras->getValue(source, kRange2));
}
