// Parameter tables of the framework's own modules (settings, tuning,
// controller assignments) as data: one row per column, defined once on row 0
// of the class's set. Also the one way those modules change a parameter of
// their own from inside a reaction: set it in the table, then tell the host,
// without running the module's reaction again.
#pragma once

class ParaSet_c;
class Part_c;

struct ParaSpec {
    enum Kind : unsigned char { kNumeric, kOnOff, kList, kText, kString, kChannel, kKey, kDb, kArray };
    Kind kind = kNumeric;
    const char* name = nullptr;
    const char* unit = "";
    int min = 0;
    int max = 0;
    int format = 0; // decimals (numeric), entry width (list), key format, array length
    int def = 0;
    const char* list = nullptr; // list: packed names; text: default text
    const char* const* secondNames = nullptr;
    bool fileNameOnly = false; // text and string: shown as file name
    bool noExtension = false;  // ... without extension
    bool extraStep = false;    // dB: the "-oo" step below the minimum
};

constexpr ParaSpec numericSpec(const char* name, const char* unit, int min, int max, int decimals, int def)
{
    return {ParaSpec::kNumeric, name, unit, min, max, decimals, def, nullptr, nullptr, false, false, false};
}

// "Version", 200..9900 with 2 decimals, first in every table.
constexpr ParaSpec versionSpec()
{
    return numericSpec("Version", "", 200, 9900, 2, 200);
}

constexpr ParaSpec onOffSpec(const char* name, int def)
{
    return {ParaSpec::kOnOff, name, "", 0, 1, 0, def, nullptr, nullptr, false, false, false};
}

constexpr ParaSpec listSpec(const char* name, const char* unit, int min, int max, int width, int def, const char* list,
                            const char* const* secondNames = nullptr)
{
    return {ParaSpec::kList, name, unit, min, max, width, def, list, secondNames, false, false, false};
}

constexpr ParaSpec textSpec(const char* name, bool fileNameOnly = false, bool noExtension = false,
                            const char* def = nullptr)
{
    return {ParaSpec::kText, name, "", 0, 0, 0, 0, def, nullptr, fileNameOnly, noExtension, false};
}

constexpr ParaSpec stringSpec(const char* name)
{
    return {ParaSpec::kString, name, "", 0, 0, 0, 0, nullptr, nullptr, false, false, false};
}

constexpr ParaSpec channelSpec(const char* name, int min, int max, int def)
{
    return {ParaSpec::kChannel, name, "", min, max, 0, def, nullptr, nullptr, false, false, false};
}

constexpr ParaSpec keySpec(const char* name, int min, int max, int def)
{
    return {ParaSpec::kKey, name, "", min, max, 0, def, nullptr, nullptr, false, false, false};
}

// Range in dB, default in 0.2 dB steps, with the "-oo" step below the minimum.
constexpr ParaSpec dbSpec(const char* name, int minDb, int maxDb, int def)
{
    return {ParaSpec::kDb, name, "dB", minDb, maxDb, 0, def, nullptr, nullptr, false, false, true};
}

constexpr ParaSpec arraySpec(const char* name, int length)
{
    return {ParaSpec::kArray, name, "", 0, 0, length, 0, nullptr, nullptr, false, false, false};
}

// Initialises columns first..first+count-1 of row 0 from the specs.
void defineParaSpecs(ParaSet_c& set, const ParaSpec* specs, int count, int first = 0);

// After a module changed its own parameter directly (not through the
// forwarders, which would run its reaction again): the host redraws it and
// the module objects of the row update, as after any change.
void notifyOwnChange(Part_c& part, int set, int para);
