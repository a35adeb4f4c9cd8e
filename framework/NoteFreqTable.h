// NoteFreqTable_c ('TUN0'): the tuning. A table of 129 note frequencies
// (notes 0..128) held in parameter 2's array, so it travels in the state
// chunk. It starts in twelve-tone equal temperament, can hold a tonewheel
// organ's stretch, and loads ".tun" text files (lines "note N = cents", cents
// above note 0 at 8.1758 Hz). After a load, analyseTable() works out whether
// the table is an equal-step scale and how many notes make an octave.
//
// Every module reaches it through Part_c::getNoteFreq (TuningTable_i). The
// table the voices read at their note starts is a copy, published whole
// whenever the table was filled, loaded, analysed or changed: a note that
// starts while another thread loads a tuning reads one tuning or the other.
#pragma once

#include <string>

#include "framework/DoubleBufferedTable.h"
#include "framework/Part.h"
#include "framework/TuningTable.h"

// One line of a tuning file.
struct TunLine {
    enum Kind { kIgnored, kNote, kFailed };
    Kind kind = kIgnored;
    int index = 0;      // 0..127
    double cents = 0.0; // above note 0
};

// Parses one line (without its line end) of at most length bytes.
TunLine parseTunLine(const char* line, int length);
// 8.1758 Hz x 2^(cents / 1200).
double centsToFrequency(double cents);

class NoteFreqTable_c : public Part_c, public TuningTable_i {
public:
    static constexpr std::int32_t kTypeId = makeTypeId('T', 'U', 'N', '0');
    static constexpr int kParaCount = 5;
    static constexpr int kNotes = 129;
    static constexpr int kMaxLine = 320;
    enum Para { kOnOff = 1, kFrequencies = 2, kFilePath = 3, kLoadCommand = 4 };

    NoteFreqTable_c();

    // Creates the one set (order 0), defines it once, fills equal temperament.
    void defineGlobalParas(ParaSet_c*& classSet) override;
    void defineParas(ParaSet_c*& classSet, int sets) override;
    std::int32_t getTypeId() const override { return kTypeId; }
    // After the base: para -1 or 3 loads the file parameter 3 names; para 4
    // makes its text parameter 3 and loads it.
    bool paraChanged(int set, int para) override;
    // Equal temperament or the tonewheel stretch; names it in parameter 3.
    static constexpr bool kTonewheel = true;
    static constexpr bool kEqualTemperament = false;
    virtual void fillTable(bool tonewheel);

    // Frequency of a fractional note from the published table: linear
    // between table entries up to note 128, octaves down below note 0. 0
    // without a table; otherwise always finite and at least the smallest
    // normal float, whatever the table holds. Safe on any thread.
    float getFrequency(float note) const override;
    // The table entry of note i (0..128); 0 without a table.
    float getEntry(int i) const;
    // Refills equal temperament when f(0) is below 0.01 Hz, above 20 kHz or not a number.
    void checkTable();
    // Reads a tuning file into the table; false when it cannot be opened, is
    // no regular file of at most 1 MB (the table stays as it was), or a note
    // line is bad or gives no usable frequency (the other lines still apply).
    bool loadTunFile(const std::string& path);
    // Works out the equal step and the octave, then publishes the table.
    void analyseTable();

    int getNotesPerOctave() const { return notesPerOctave; }
    float getEqualStep() const { return equalStep; }
    bool hasTable() const { return table != nullptr; }

private:
    // Entry i, or its equal-tempered frequency where a damaged chunk left
    // it unusable (not a number, infinite, zero, negative or denormal).
    float usableEntry(int i) const;
    bool applyLine(const char* line, int length);
    void loadNamedFile(int set);
    // The usable entries become the table the voices read.
    void publishTable();

    Parameter_c* table = nullptr; // parameter 2 of set 0
    int notesPerOctave = 12;
    float equalStep = 1.0f;
    DoubleBufferedTable<kNotes> published;
};
