// What an instrument asks of the plug-in that owns it, and what it asks of
// a voice. The plug-in core implements InstrumentHost_i (its voice
// forwarders drive the voice slot table and the voice objects); tests use a
// fake, so an instrument can be played without a plug-in.
#pragma once

#include <cstdint>

#include "framework/ModuleHost.h"
#include "framework/Note.h"

class Instrument_c;
class VoiceTable_c;

// The instrument's view of one voice.
class InstrumentVoice_i {
public:
    virtual ~InstrumentVoice_i() = default;

    // Renders one piece of `frames` frames; true when the voice has finished
    // (its amplitude envelope has ended).
    virtual bool render(int frames) = 0;
    // Channel or polyphonic pressure 0..1 for this voice.
    virtual void setPressure(float pressure) = 0;
};

// Where the host's transport stands, for tempo-synchronised LFO phases.
struct SongPosition {
    double barFrames = 0.0; // length of a bar in frames
    double position = 0.0;  // frames since the song start
    double barIndex = 0.0;  // index of the current bar
};

class InstrumentHost_i : public ModuleHost_i {
public:
    // Settings the instrument reads or writes through the host.
    // System settings (read):
    static constexpr int kSysVelCurve = 22;
    static constexpr int kSysMwSource = 23;
    static constexpr int kSysAtSource = 24;
    static constexpr int kSysAcceptProgramChange = 25;
    // Per-instrument settings (written):
    static constexpr int kInsBendUp = 12;
    static constexpr int kInsBendDown = 25;
    // Idle-queue commands the instrument posts.
    static constexpr int kCmdProgramChange = 77;
    static constexpr int kCmdBankSelect = 78;
    static constexpr int kCmdModWheel = 91;

    // ---- Voices ----
    virtual VoiceTable_c* getVoiceTable() = 0;
    // The voice object of a slot; null when there is none. The instrument
    // keeps what it got while the table counts no change: a host that puts
    // other voice objects behind slots tells the table (markVoicesMoved).
    virtual InstrumentVoice_i* getVoice(int slot) = 0;
    // Starts a voice for the note through the slot table; the slot or -1.
    virtual int noteOn(int instrument, NoteC_c note) = 0;
    // Releases every held slot of the note and hands its voice the note-off.
    virtual void noteOff(int instrument, NoteC_c note) = 0;
    // Releases every held slot of the instrument (16: of every instrument).
    virtual void allNotesOff(int instrument) = 0;
    // Marks the slot choked and makes its voice fade out fast.
    virtual void freeVoice(int slot) = 0;
    // A finished voice: frees its slot and tells the owning instrument.
    virtual void stopVoice(int slot) = 0;
    // Stops every sounding voice of the instrument at once.
    virtual void stopInstrumentVoices(int instrument) = 0;
    // Renders one piece of the instrument's voices that a steal took the
    // slot from and that still fade out; true when there was one.
    virtual bool renderFadingVoices(Instrument_c& /*instrument*/, int /*frames*/) { return false; }

    // ---- MIDI ----
    // The instrument's channel, key and velocity ranges accept the note.
    virtual bool acceptsNote(int instrument, const NoteC_c& note) = 0;
    // Controller intake of the plug-in (assignments, NRPN); bytes: status, number, value.
    virtual void controllerIn(const std::uint8_t bytes[3]) = 0;
    // System messages (status 0xF0 and above).
    virtual void sysexIn(const std::uint8_t bytes[3]) = 0;
    // Any MIDI reached the instrument: the indicator and the activity display.
    virtual void midiReceived(int instrument) = 0;
    // Posts a command to the idle (user-interface) queue.
    virtual void postIdleCommand(int code, int a, int b) = 0;

    // ---- Settings ----
    virtual int getSystemSetting(int para) const = 0;
    virtual void setInstrumentSetting(int instrument, int para, int value) = 0;
    // A per-instrument setting's integer value; fallback when the host keeps none.
    virtual int getInstrumentSetting(int /*instrument*/, int /*para*/, int fallback) const { return fallback; }
    // The global tuning ("Glo Tune") in pitch units (1.0 = 48 semitones up); 0 at 440 Hz.
    virtual float getTuneOffset() const { return 0.0f; }

    // ---- Transport and output ----
    // False when the host reports no position.
    virtual bool getSongPosition(SongPosition& out) = 0;
    // Moves the plug-in's output pointers by `frames` (negative: back).
    virtual void advanceOutputs(int frames) = 0;
};
