// Tempo-synchronised lengths in beats (quarter notes), selected by the glide's
// "Time Sync" list and the LFOs' note-value lists. List value -13 is "Off";
// values -12..26 select the 39 lengths below.
#pragma once

struct NoteLength {
    int entry;        // list value
    const char* name; // entry text, trimmed
    double beats;     // triplets truncated as written, not exact thirds
};

constexpr int kNoteLengthOff = -13;
constexpr int kNoteLengthFirst = -12;
constexpr int kNoteLengthLast = 26;
constexpr int kNoteLengthCount = kNoteLengthLast - kNoteLengthFirst + 1;
constexpr int kNoteLengthWidth = 5;

extern const NoteLength kNoteLengths[kNoteLengthCount];

// The list texts: 40 entries of 5 characters, "Off" first. The LFO's own list
// writes its "Off" entry centred.
extern const char kNoteLengthList[];
extern const char kNoteLengthListCentredOff[];

// Beats of a list value; a value outside -12..26 (including "Off") counts as
// one beat.
double noteLengthBeats(int entry);

// Seconds of a list value at `tempo` beats per minute: beats x 60 / tempo.
double noteLengthSeconds(int entry, double tempo);
