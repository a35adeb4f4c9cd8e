// StateChunk: the state chunk's writer and the bank reader behind Synth's
// getChunk and setChunk (SynthChunk.cpp).
//
// A bank is the synth-wide settings section ('SYG0'), one per-instrument
// settings section per program slot ('SYG1', order = slot), the sections of
// every global module row, the tuning ('TUN0'), then one 'PROG' section per
// stored program whose body is that program's block, and one 'FXPG' per
// stored effect program. Writing sizes the chunk and then writes it in one
// walk over the sections; reading routes each bank section by its tag.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ChunkSection.h"

class Synth;

// What a state chunk holds: the program and effect program slots (first to
// last, inclusive; their sections are numbered from the first) and the
// settings stored once.
struct ChunkScope {
    int firstProgram = 0;
    int lastProgram = -1;
    int firstFxProgram = 0;
    int lastFxProgram = -1;
    bool withGlobalSettings = true; // the synth-wide settings section
    bool withGlobalRows = true;     // every module row stored once per instance
    bool withTuning = true;

    // The whole state: every program and effect program slot, every setting.
    static ChunkScope wholeState(int programs, int fxPrograms)
    {
        return ChunkScope{0, programs - 1, 0, fxPrograms - 1};
    }
};

// Which of a bank's programs and instrument settings are read.
enum class BankPrograms { all, firstOnly };

// The program and effect program slots that a bank load recalled.
struct BankRecalls {
    BankRecalls(int programSlots, int fxSlots);
    static void mark(std::vector<bool>& slots, int slot);
    std::vector<bool> programs;
    std::vector<bool> fxPrograms;
};

class StateChunk {
public:
    // A state of this many bytes or more makes no chunk.
    static constexpr int kCapacity = 4000000;

    explicit StateChunk(Synth& synth) : synth(synth) {}
    StateChunk(const StateChunk&) = delete;
    StateChunk& operator=(const StateChunk&) = delete;

    // Stores the scope's programs, then writes the chunk into the chunk
    // buffer; the bytes written, 0 (and null data) for no chunk. The data stay
    // valid until the next build.
    int build(unsigned char*& data, const ChunkScope& scope);

    // Reads a bank's sections into the synth, up to the first section that
    // is broken or unknown (its message shown); false when a settings set is
    // missing (the load answers 0).
    bool readSections(const unsigned char* data, int size, int programBase, int fxBase, BankPrograms programs,
                      BankRecalls& recalled);
    // A slot that a bank left at its defaults gets the reactions a recall
    // gives, so that its derived values are the ones its own chunk recalls.
    void refreshUnrecalled(const BankRecalls& recalled);

    // True when a bank is damaged: its chain of sections, or the chain of a
    // program inside it, is empty or has a section shorter than its header or
    // running past its end. damaged is the first such section's header.
    static bool findBankDamage(const unsigned char* data, std::int64_t size, SectionHeader& damaged);
    // "format mismatch", the section's tag, order and size, in an error box.
    static void showBankError(const SectionHeader& header);

private:
    class Sink;
    // The scope's sections in their order into the sink; false when they make no chunk.
    bool walk(const ChunkScope& scope, Sink& sink);
    // After one bank section: the next one, the load failing, or the reading stopping.
    enum class SectionRead { next, failLoad, stopLoad };
    SectionRead readSection(const unsigned char* section, const SectionHeader& header, int programBase, int fxBase,
                            BankPrograms programs, BankRecalls& recalled);
    // The rows of the module table that own a section of this tag and order.
    bool readIntoRows(const unsigned char* section, const SectionHeader& header);

    Synth& synth;
    std::vector<unsigned char> buffer;
};
