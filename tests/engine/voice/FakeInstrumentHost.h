// An InstrumentHost_i for tests: a real voice slot table driven the way the
// plug-in core's voice forwarders drive it, test voices that record what they
// are told, and records of everything else the instrument asks for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/voice/Instrument.h"
#include "engine/voice/InstrumentHost.h"
#include "engine/voice/VoiceTable.h"

namespace voicetest {

// A millisecond clock the test moves by hand.
struct TestClock {
    static std::uint32_t now;
    static std::uint32_t read() { return now; }
};

// What the host tells a voice besides rendering.
class TestVoice : public InstrumentVoice_i {
public:
    virtual void start(const NoteC_c& note, bool takenOver, bool legato)
    {
        this->note = note;
        this->takenOver = takenOver;
        this->legato = legato;
        ++starts;
    }
    virtual void release() { ++releases; }
    virtual void quickStop() { ++quickStops; }
    bool render(int frames) override
    {
        ++renders;
        renderedFrames += frames;
        pieces.push_back(frames);
        return finishNow;
    }
    void setPressure(float p) override { pressure = p; }

    NoteC_c note;
    bool takenOver = false;
    bool legato = false;
    int starts = 0;
    int releases = 0;
    int quickStops = 0;
    int renders = 0;
    int renderedFrames = 0;
    std::vector<int> pieces;
    float pressure = -1.0f;
    bool finishNow = false;
};

class FakeInstrumentHost : public InstrumentHost_i {
public:
    static constexpr int kSlots = 16;
    static constexpr std::size_t kRecordCapacity = 4096;

    struct NoteCall {
        int instrument;
        NoteC_c note;
        int slot;
        long long frame; // output frames advanced before the call
    };
    struct Command {
        int code, a, b;
    };
    struct Setting {
        int instrument, para, value;
    };

    explicit FakeInstrumentHost(int slots = kSlots);

    // Instruments by index, so that freed slots can be reported.
    void addInstrument(Instrument_c* instrument) { instruments.push_back(instrument); }
    TestVoice& voice(int slot) { return *voices[static_cast<std::size_t>(slot)]; }
    // Replaces the voice object of a slot (not owned).
    void setVoice(int slot, TestVoice* v)
    {
        voices[static_cast<std::size_t>(slot)] = v;
        table.markVoicesMoved();
    }

    // ModuleHost_i
    void routeEvent(Part_c*, int) override {}
    void notifyParaChange(int, int, Part_c*, int) override {}
    void redrawModulePara(Part_c*, int, int) override {}
    double getTempo() const override { return tempo; }

    // InstrumentHost_i
    VoiceTable_c* getVoiceTable() override { return &table; }
    InstrumentVoice_i* getVoice(int slot) override;
    int noteOn(int instrument, NoteC_c note) override;
    void noteOff(int instrument, NoteC_c note) override;
    void allNotesOff(int instrument) override;
    void freeVoice(int slot) override;
    void stopVoice(int slot) override;
    void stopInstrumentVoices(int instrument) override;
    bool acceptsNote(int instrument, const NoteC_c& note) override;
    void controllerIn(const std::uint8_t bytes[3]) override;
    void sysexIn(const std::uint8_t bytes[3]) override;
    void midiReceived(int) override { ++midiSignals; }
    void postIdleCommand(int code, int a, int b) override { commands.push_back({code, a, b}); }
    int getSystemSetting(int para) const override;
    void setInstrumentSetting(int instrument, int para, int value) override
    {
        settings.push_back({instrument, para, value});
    }
    bool getSongPosition(SongPosition& out) override;
    void advanceOutputs(int frames) override;

    // Slots in state 1 (held), 2 or 4 (sounding) owned by an instrument.
    int recountHeld(int owner) const;
    int recountSounding(int owner) const;

    VoiceTable_c table;
    std::vector<Instrument_c*> instruments;
    std::vector<NoteCall> noteOns;
    std::vector<NoteCall> noteOffs; // slot: the released slot, -1 when none was held
    std::vector<Command> commands;
    std::vector<Setting> settings;
    std::vector<std::array<std::uint8_t, 3>> controllers;
    std::vector<std::array<std::uint8_t, 3>> systemMessages;
    int systemSettings[32] = {};
    int midiSignals = 0;
    int allNotesOffCalls = 0;
    int stopInstrumentCalls = 0;
    double tempo = 120.0;
    bool hasSongPosition = false;
    SongPosition song;
    int lowestKey = 0;
    int highestKey = 127;
    long long outputFrame = 0;    // net advance of the output pointers
    long long renderedFrames = 0; // forward advances only

private:
    Instrument_c* instrumentAt(int i) const;
    void releaseHeld(int owner, NoteC_c note);

    std::vector<TestVoice> ownVoices;
    std::vector<TestVoice*> voices;
};

} // namespace voicetest
