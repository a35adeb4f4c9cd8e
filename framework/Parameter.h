// One value of one module instance (Parameter_c) over the descriptor that all
// instances of the same parameter share (ParaDesc_c). The value is an integer
// in min..max; the scaled form is stored with it, the normalised, gain and
// entry-text forms are derived from it. A parameter that changes its own range gets a private copy of
// the descriptor (copy on write), so the other instances keep theirs.
//
// Texts handed to a descriptor (name, unit, name lists, default text) are not
// copied: they must outlive every parameter that uses them.
//
// Threads: the user-interface thread sets parameters while the audio thread
// reads them (and sets some from MIDI controllers). The value and its scaled
// form are one relaxed atomic word that a store writes at once; every other
// form is computed from one read of it, so a reader never sees the forms of
// two different stores, and two threads storing at once leave one of their
// values with all its forms.
// Storing a value writes no text: a list's entry text follows the value,
// and only a name given to setByName is kept as text (until the next
// store). The descriptor and the texts change on the user-interface side
// only.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Relaxed.h"

class Path_c;

enum ParaKind : std::int32_t {
    kParaUnset = 0,
    kParaNumeric = 1,
    kParaList = 2,    // packed name list, entries of a fixed width
    kParaChannel = 3, // MIDI channel 0..15, 16 = all
    kParaKey = 4,     // note number
    kParaDb = 5,      // level in 0.2 dB steps
    kParaOnOff = 6,
    kParaText = 7,
    kParaArray = 8, // float array
    kParaPan = 9,
    kParaNoValue = 10,
    kParaString = 11, // string object
    kParaKindCount
};

enum ParaFlag : std::uint32_t {
    kParaMinInfinite = 1, // the minimum shows "-oo"
    kParaMaxInfinite = 2, // the maximum shows "oo"
    kParaNoteNames = 4,
    kParaFileNameOnly = 8,
    kParaNoExtension = 16,
};

struct ParaDesc_c {
    std::int32_t kind = kParaUnset;
    const char* name = nullptr;
    const char* unit = nullptr;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t def = 0;
    float curve = 0.0f;                       // 0 = linear
    const char* list = nullptr;               // kinds 2, 6: packed names; kind 7: default text
    const char* const* secondNames = nullptr; // kind 2: null-ended array of packed lists
    std::int16_t format = 0;                  // decimals (1, 3, 4, 5), entry width (2, 6), length (8)
    std::int16_t displayCut = 0;              // > 0: decimal displays cut to that many characters
    std::int32_t scale = 1;                   // 10^decimals
    std::uint32_t flags = 0;                  // ParaFlag bits
    ParaDesc_c* source = nullptr;             // set in a parameter's private copy
};

class Parameter_c {
public:
    static constexpr int kMaxTextLength = 319;
    static constexpr int kMaxListWidth = 31;
    static constexpr int kMaxDecimals = 8;
    // findName's answer when the text names no entry.
    static constexpr int kNameNotFound = std::numeric_limits<int>::min();

    Parameter_c() = default;
    // Copies value, derived values and buffers; a private descriptor is copied
    // again, so no two parameters own one descriptor.
    Parameter_c(const Parameter_c& other);
    Parameter_c& operator=(const Parameter_c& other);
    virtual ~Parameter_c();

    // Frees the buffers and a private descriptor copy.
    virtual void release();
    // Attaches a (shared) descriptor; a private copy held before is freed.
    virtual void setDesc(ParaDesc_c* desc);
    const ParaDesc_c* getDesc() const { return desc; }

    // Initialisers: fill the descriptor (shared by the column) and store the
    // default. Nothing happens without a descriptor.
    void initNumeric(const char* name, const char* unit, float curve, int min, int max, int decimals, int def,
                     int displayCut = 0);
    void initChannel(const char* name, int min, int max, int def);
    // format 0: note name ("C3" for 60), 2: name with cents (value in cents).
    void initKey(const char* name, int min, int max, int format, int def);
    // Range in dB, default in 0.2 dB steps; the extra step below shows "-oo" with gain 0.
    void initDb(const char* name, int minDb, int maxDb, int def, bool extraBottomStep);
    // False (nothing changes) for a null list or a width outside 1..31. The
    // range never reaches past the list's last entry.
    bool initList(const char* name, const char* unit, int min, int max, int width, int def, const char* list,
                  const char* const* secondNames = nullptr);
    void initOnOff(const char* name, int def);
    void initText(const char* name, bool fileNameOnly, bool noExtension, const char* defText = nullptr);
    void initString(const char* name, bool fileNameOnly, bool noExtension);
    void initArray(const char* name, int length);
    // Pan: negative left, positive right, 0 centre.
    void initPan(const char* name, int min, int max, int def);
    // A parameter without a value (a label).
    void initNoValue(const char* name);

    int getMin() const;
    int getMax() const;
    int getFormat() const;
    int getKind() const;
    const char* getNameList() const;
    int getValue() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(stored.load())); }
    // The value / 10^decimals.
    float getFloat() const { return std::bit_cast<float>(static_cast<std::uint32_t>(stored.load() >> 32)); }
    float getNormalized() const;
    // kind 5: the level's linear gain (0 for the "-oo" step); 0 for the other kinds.
    float getGain() const;
    bool isOn() const;
    bool isInfinite() const;
    void setMaxInfinite(bool on);
    // Copy at most length - 1 characters and a NUL.
    void getName(char* buffer, int length) const;
    void getUnit(char* buffer, int length) const;
    // Kind 7 text or kind 2 entry text (empty when there is none), bounded by size.
    void getText(char* buffer, int size) const;
    std::string getText() const;
    // The current entry text (kind 2), width characters at most: the name
    // setByName was given, else the list's entry of the value.
    void getEntryText(char* buffer, int size) const;
    float getArrayItem(int i) const;
    void setArrayItem(int i, float x);
    int getArrayLength() const;
    float getDefaultNormalized() const;

    // Clamped to min..max.
    void setValue(int v);
    void setBool(bool b);
    // x clamped to 0..1 (NaN counts as 0), curve applied, then the value.
    void setNormalized(float x);
    void setMax(int v);
    void setMin(int v);
    // Kind 2: by entry name; 7: the text; 11: the string; others unchanged.
    void setFromText(const char* text);
    void setFromString(const std::string& text);
    void setFromString2(const std::string& text);
    void setString(const std::string& text);
    void setByName(const char* text);
    void setDefault();
    // min + entry index of the text's first occurrence on an entry boundary;
    // kNameNotFound when there is none.
    int findName(const char* text) const;
    // Normalised distance to the neighbouring value, signed by direction; 0
    // for an empty range.
    float getStep(int direction) const;

    void getDisplay(std::string& out) const;
    // The storable text: kind 7 text, kind 11 string, kind 2 entry text.
    void valueToStore(std::string& out) const;
    void valueToString(Path_c& out) const;
    // The text with the file-name options applied.
    void formatText(std::string& out) const;
    void formatString(std::string& out) const;

    // The kind-11 string, the kind-7 text, the kind-2 entry text.
    std::string getStringValue() const;

private:
    void storeValue(int v);
    float normalizedOf(int v) const;
    float scaledOf(int v) const;
    float gainOf(int v) const;
    bool makeDescPrivate();
    void resetBuffers();
    // Kind 2: the entry text of value v (empty outside the list).
    std::string entryTextOf(int v) const;
    std::string currentEntryText() const;
    int listEntries() const;
    int findIn(const char* list, const char* name) const;
    // The display of a value read once.
    void formatNumber(std::string& out, int shown) const;
    void formatNote(std::string& out, int shown) const;
    void formatDb(std::string& out, int shown) const;
    void formatEntry(std::string& out, int shown) const;
    void applyFileOptions(const std::string& in, std::string& out) const;

    ParaDesc_c* desc = nullptr;
    // The value in the low half, the scaled form's bits in the high half.
    Relaxed<std::uint64_t> stored;
    // Kind 2: the text holds the name setByName was given while this is set.
    Relaxed<bool> entryNamed;
    // Kind 2 name given to setByName, kind 7 text, kind 11 string.
    std::string text;
    // Kind 8: length + 1 floats.
    std::vector<float> array;
};
