/*
 * Defines a source's six parameter rows: a version, two waves with their octave ranges, and a
 * balance. It turns a row's values into a mix request and builds the shared set with
 * waveset::buildWaveSet. Any parameter change in a set remixes the source of the same index, and
 * requestMix drops a recipe equal to the last one.
 */
#include "engine/generators/WaveROM3C.h"

#include "framework/ParaRows.h"
#include "framework/ParaSet.h"

namespace {

constexpr char kRangeList[] = "-2 -1  0 +1 +2 ";

const ParaRow kRows[] = {
    numericRow("Version", "", 0.0f, 200, 9900, 2, 300),
    listRow("Wave 1", "", 0, waveset::kWaveCount - 1, 8, 2, waveset::kWaveNameList),
    listRow("Range 1", "", WaveROM3C_c::kMinRange, WaveROM3C_c::kMaxRange, 3, 0, kRangeList),
    listRow("Wave 2", "", 0, waveset::kWaveCount - 1, 8, 3, waveset::kWaveNameList),
    listRow("Range 2", "", WaveROM3C_c::kMinRange, WaveROM3C_c::kMaxRange, 3, 0, kRangeList),
    numericRow("Balance", "0..100", 0.0f, 0, WaveROM3C_c::kMaxBalance, 0, 50),
};
// The table must hold exactly kParaCount rows, the count defineParaRows is given.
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
    // Only set 0 is a source here, so other sets, or an invalid one, ask for nothing.
    if (paras == nullptr || source < 0 || source >= kSourceCount || !paras->isValidSet(source))
        return;
    MixRecipe recipe;
    recipe.wave1 = paras->getValue(source, kWave1);
    recipe.range1 = paras->getValue(source, kRange1);
    recipe.wave2 = paras->getValue(source, kWave2);
    recipe.range2 = paras->getValue(source, kRange2);
    recipe.balance = paras->getValue(source, kBalance);
    requestMix(source, recipe);
}
