// The host parameters the sound tests set, each with the range and curve of
// the module parameter it is bound to (stored integer units), and the
// settings outside the host parameters with the chunk entries that hold
// them. Wave, list and switch values are entry numbers.
#pragma once

#include "ChunkSections.h"
#include "HostedProduct.h"

namespace host {

constexpr HostParameter kOsc1Wave1{0, 0, 29, 0.0f};
constexpr HostParameter kOsc2Wave1{1, 0, 29, 0.0f};
constexpr HostParameter kOsc1Wave2{2, 0, 29, 0.0f};
constexpr HostParameter kOsc2Wave2{3, 0, 29, 0.0f};
constexpr HostParameter kOsc1Range1{4, -2, 2, 0.0f};
constexpr HostParameter kOsc1Mix{8, 0, 100, 0.0f}; // share of wave 2, percent
constexpr HostParameter kFilterType{10, 0, 4, 0.0f};
constexpr HostParameter kFilterCutoff{11, 40, 20000, 4.0f}; // Hz
constexpr HostParameter kFilterResonance{12, 0, 100, 0.0f};
constexpr HostParameter kAmpAttack{16, 1, 10000, 4.0f};       // ms
constexpr HostParameter kAmpDecay{18, 1, 10000, 4.0f};        // ms
constexpr HostParameter kAmpSustain{20, 0, 1000, 2.0f};       // thousandths
constexpr HostParameter kAmpRelease{24, 1, 10000, 4.0f};      // ms
constexpr HostParameter kLfo1Frequency{32, 1, 3200, 4.0f};    // hundredths of a hertz
constexpr HostParameter kLfo1Sync{38, -13, 26, 0.0f};         // note-length entry, -13 off
constexpr HostParameter kModAmount1{41, -10000, 10000, 0.0f}; // ten-thousandths
constexpr HostParameter kMainVolume{52, -91, 90, 0.0f};       // steps of 0.2 dB
constexpr HostParameter kVelocity{53, 0, 100, -2.0f};         // "Vel->Vol", percent
constexpr HostParameter kGlideTime{54, 1, 4000, 5.0f};        // ms
constexpr HostParameter kGlideMode{55, 0, 3, 0.0f};
constexpr HostParameter kGlideBend{56, -48, 48, 0.0f}; // semitones
constexpr HostParameter kDrive{61, 0, 100, 0.0f};      // percent
constexpr HostParameter kDetune{66, 0, 1000, 5.0f};    // tenths of the "Detune" value
constexpr HostParameter kOscBalance{67, 0, 100, 0.0f}; // share of oscillator 2, percent
constexpr HostParameter kVoices{68, 1, 13, 0.0f};      // 1 mono .. 13 all
constexpr HostParameter kChorusWet{69, 0, 100, 0.0f};  // percent
constexpr HostParameter kChorusTime{70, 1, 600, 4.0f}; // hundredths of a millisecond

constexpr int kSine = 0;
constexpr int kSawtooth = 2;
constexpr int kFilterLp12 = 0;
constexpr int kFilterBp12 = 3;
constexpr int kFilterHp12 = 4;
constexpr int kGlideHeld = 1;
constexpr int kGlideOn = 2;
constexpr int kGlideBendMode = 3;
constexpr int kVoicesMono = 1;

// Program chunk entries. Layouts: 'i' a value, 't' a text or list entry,
// 'a' an array, one letter per column up to the entry.
constexpr SectionEntry kGlideCurve{"MRG0", 0, "itiitti"};  // "Curve", hundredths
constexpr SectionEntry kNoiseColour{"GCN1", 1, "iit"};     // "Mode": "White", "Pink ", "Brown"
constexpr SectionEntry kMatrixSource1{"SYG2", 0, "itiit"}; // row 1 "Mod.Source", by name
constexpr SectionEntry kMatrixDest1{"SYG2", 0,
                                    "itiitttttttttttttttttttttttt"
                                    "iiiiiiiiiiiiiiiiiiiiiiiit"}; // row 1 "Mod.Dest.", by name
// The oscillators' own pitch settings, oscillator 1 and 2 (section orders 0 and 1).
constexpr SectionEntry kOscCent[2] = {{"GOD2", 0, "iii"}, {"GOD2", 1, "iii"}}; // cents
constexpr SectionEntry kOscOctave[2] = {{"GOD2", 0, "iiii"}, {"GOD2", 1, "iiii"}};
constexpr SectionEntry kOscSemitone[2] = {{"GOD2", 0, "iiiii"}, {"GOD2", 1, "iiiii"}};
constexpr SectionEntry kOscTrack[2] = {{"GOD2", 0, "iiiiii"}, {"GOD2", 1, "iiiiii"}}; // 0 off, 1 on
// Bank chunk entries.
constexpr SectionEntry kBendUpRange{"SYG1", 0, "iiiiiiitiiiii"};                // semitones
constexpr SectionEntry kBendDownRange{"SYG1", 0, "iiiiiiitiiiiittttiiiiiiiit"}; // list "link", "  0 " ...
constexpr SectionEntry kTuningFile{"TUN0", 0, "iiat"};                          // "TUN-File Path"
constexpr SectionEntry kGloTune{"SYG0", 0, "iiii"};                             // tenths of Hz

} // namespace host
