// Parameter tables as data: one row per column of a module's parameter set,
// defined once on row 0 of the class's set.
#pragma once

class ParaSet_c;

struct ParaRow {
    enum Kind : unsigned char { kUndefined, kNumeric, kOnOff, kList, kText, kString, kChannel, kKey, kDb, kArray };
    Kind kind = kUndefined;
    const char* name = nullptr;
    const char* unit = "";
    float curve = 0.0f;
    int min = 0;
    int max = 0;
    int format = 0; // decimals (numeric), entry width (list), key format, array length
    int def = 0;
    int displayCut = 0;
    const char* list = nullptr; // list: packed names; text: default text
    const char* const* secondNames = nullptr;
    bool fileNameOnly = false; // text and string: shown as file name
    bool noExtension = false;  // ... without extension
    bool extraStep = false;    // dB: the "-oo" step below the minimum
    bool maxInfinite = false;  // the maximum shows "oo"
};

constexpr ParaRow numericRow(const char* name, const char* unit, float curve, int min, int max, int decimals, int def,
                             int displayCut = 0)
{
    ParaRow row{ParaRow::kNumeric, name, unit, curve, min, max};
    row.format = decimals;
    row.def = def;
    row.displayCut = displayCut;
    return row;
}

// "Version", 200..9900 with 2 decimals, first in every settings table.
constexpr ParaRow versionRow()
{
    return numericRow("Version", "", 0.0f, 200, 9900, 2, 200);
}

constexpr ParaRow onOffRow(const char* name, int def)
{
    ParaRow row{ParaRow::kOnOff, name, "", 0.0f, 0, 1};
    row.def = def;
    return row;
}

constexpr ParaRow listRow(const char* name, const char* unit, int min, int max, int width, int def, const char* list,
                          const char* const* secondNames = nullptr)
{
    ParaRow row{ParaRow::kList, name, unit, 0.0f, min, max, width, def};
    row.list = list;
    row.secondNames = secondNames;
    return row;
}

// A text row's file-name display switches.
constexpr bool kFileNameOnly = true;
constexpr bool kNoExtension = true;
constexpr bool kWithExtension = false;
constexpr ParaRow textRow(const char* name, bool fileNameOnly = false, bool noExtension = false,
                          const char* def = nullptr)
{
    ParaRow row{ParaRow::kText, name};
    row.list = def;
    row.fileNameOnly = fileNameOnly;
    row.noExtension = noExtension;
    return row;
}

constexpr ParaRow stringRow(const char* name)
{
    return {ParaRow::kString, name};
}

constexpr ParaRow channelRow(const char* name, int min, int max, int def)
{
    return {ParaRow::kChannel, name, "", 0.0f, min, max, 0, def};
}

constexpr ParaRow keyRow(const char* name, int min, int max, int def)
{
    return {ParaRow::kKey, name, "", 0.0f, min, max, 0, def};
}

// Range in dB, default in 0.2 dB steps, with the "-oo" step below the minimum.
constexpr ParaRow dbRow(const char* name, int minDb, int maxDb, int def)
{
    ParaRow row{ParaRow::kDb, name, "dB", 0.0f, minDb, maxDb, 0, def};
    row.extraStep = true;
    return row;
}

constexpr ParaRow arrayRow(const char* name, int length)
{
    return {ParaRow::kArray, name, "", 0.0f, 0, 0, length};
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

// Initialises columns first..first+count-1 of row 0 from the table.
void defineParaColumns(ParaSet_c& set, const ParaRow* rows, int count, int first = 0);

// Initialises columns 0..count-1 of row 0, then copies row 0 into every row
// of the set.
void defineParaRows(ParaSet_c& set, const ParaRow* rows, int count);
