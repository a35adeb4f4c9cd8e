// Parameter tables of the modulator modules as data: one row per column of
// the class's parameter set, defined once on row 0 and copied to every row.
#pragma once

class ParaSet_c;

struct ParaRow {
    enum Kind { kNumeric, kOnOff, kList, kUndefined };
    Kind kind = kUndefined;
    const char* name = nullptr;
    const char* unit = "";
    float curve = 0.0f;
    int min = 0;
    int max = 0;
    int decimals = 0;  // list: entry width
    int def = 0;
    int displayCut = 0;
    const char* list = nullptr;
    bool maxInfinite = false;  // the maximum shows "oo"
};

constexpr ParaRow numericRow(const char* name, const char* unit, float curve, int min, int max, int decimals, int def,
                             int displayCut = 0)
{
    return {ParaRow::kNumeric, name, unit, curve, min, max, decimals, def, displayCut, nullptr, false};
}

constexpr ParaRow onOffRow(const char* name, int def)
{
    return {ParaRow::kOnOff, name, "", 0.0f, 0, 1, 0, def, 0, nullptr, false};
}

constexpr ParaRow listRow(const char* name, const char* unit, int min, int max, int width, int def, const char* list)
{
    return {ParaRow::kList, name, unit, 0.0f, min, max, width, def, 0, list, false};
}

constexpr ParaRow infiniteMax(ParaRow row)
{
    row.maxInfinite = true;
    return row;
}

// A column left to the framework's default descriptor.
constexpr ParaRow undefinedRow()
{
    return {};
}

// Initialises columns 0..count-1 of row 0 from the rows, then copies row 0
// into every row of the set.
void defineParaRows(ParaSet_c& set, const ParaRow* rows, int count);
