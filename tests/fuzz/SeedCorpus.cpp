// Writes the seed corpus of every fuzz target, made by the product's own
// code: banks, programs and preset files of the test product and of the
// product itself, module files and settings sections of the framework's
// modules, ".tun" files from the tuning's tables, packed streams of real
// chunks, and the demo MIDI file with the host events and instrument events
// it makes.
//   fuzz_seeds <output folder> <demo.mid>
// Each target's seeds land in <output folder>/<target name>/.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzModules.h"
#include "MidiSequence.h"
#include "StateFuzzSupport.h"
#include "foundation/PackBuf.h"
#include "foundation/UserFile.h"
#include "framework/ChunkSection.h"
#include "framework/SectionBlob.h"
#include "plugin/synth/FxpFile.h"
#include "support/StateChecks.h"

namespace {

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

constexpr double kSampleRate = 44100.0;
constexpr int kHostBlockFrames = 512;
constexpr int kHostParameters = 73;
// A short start of the phrase and a few parameters: every product block
// costs much under the sanitizers, and a seed must leave time for mutations.
constexpr double kPhraseSeconds = 1.0;
constexpr int kParameterStep = 9;
// Host parameters of the list-name seeds' sound: value (i x step mod 100) / 100.
constexpr int kSoundStep = 37;
// Instrument blocks of 1 + 13 x 37 frames (the target's block byte 0x80 | 13).
constexpr int kInstrumentBlockCode = 13;
constexpr int kInstrumentBlockFrames = 1 + kInstrumentBlockCode * 37;
constexpr double kNoteZeroHz = 8.175798915643707;
constexpr std::size_t kMaxMidiFileBytes = 1 << 20;

fs::path gOutput;

void writeSeed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const fs::path folder = gOutput / target;
    fs::create_directories(folder);
    std::FILE* file = std::fopen((folder / name).string().c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
    std::fclose(file);
}

Bytes prefixed(unsigned char first, const Bytes& rest, std::size_t skip = 0)
{
    Bytes out{first};
    out.insert(out.end(), rest.begin() + static_cast<std::ptrdiff_t>(std::min(skip, rest.size())), rest.end());
    return out;
}

void put32(Bytes& out, std::int32_t v)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    writeLe32(out.data() + at, v);
}

// The sections of a chain (a program block): each as its own bytes.
std::vector<Bytes> sectionsOf(const Bytes& chain)
{
    std::vector<Bytes> sections;
    SectionHeader header;
    for (std::size_t at = 0; readSectionHeader(chain.data() + at, static_cast<std::int64_t>(chain.size() - at), header);
         at += static_cast<std::size_t>(header.size)) {
        if (header.size < kSectionHeaderBytes || static_cast<std::size_t>(header.size) > chain.size() - at)
            break;
        sections.emplace_back(chain.begin() + static_cast<std::ptrdiff_t>(at),
                              chain.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(header.size)));
    }
    return sections;
}

void stateSeeds()
{
    using statefuzz::Product;
    for (Product product : {Product::kTest, Product::kMorva}) {
        const bool morva = product == Product::kMorva;
        const std::string who = morva ? "morva" : "test";
        const Bytes& bank = statefuzz::validChunk(product, false);
        const Bytes& program = statefuzz::validChunk(product, true);
        const unsigned char chunkProduct = morva ? 4 : 0;
        writeSeed("state_chunk_fuzz", who + "-bank", prefixed(chunkProduct, bank));
        writeSeed("state_chunk_fuzz", who + "-program", prefixed(chunkProduct | 1, program));
        writeSeed("state_chunk_fuzz", who + "-damaged-bank", {static_cast<unsigned char>(chunkProduct | 2)});
        writeSeed("state_chunk_fuzz", who + "-damaged-program", {static_cast<unsigned char>(chunkProduct | 3)});
        const unsigned char fileProduct = morva ? 2 : 0;
        writeSeed("fxp_import_fuzz", who + ".fxp", prefixed(fileProduct, statefuzz::validPresetFile(product)));
        writeSeed("fxp_import_fuzz", who + "-damaged", {static_cast<unsigned char>(fileProduct | 1)});
        // Words 1 and 2 set to the int limits, then moved 4 past them: the
        // mutator must wrap, not overflow.
        const Bytes toTheLimits = {0, 1, 0, 0, 0, 5, 1, 0, 0, 0, 8, 2, 0, 0, 0, 6, 2, 0, 0, 0, 9};
        writeSeed("state_chunk_fuzz", who + "-wrapping-words", prefixed(chunkProduct | 2, toTheLimits));
        writeSeed("fxp_import_fuzz", who + "-wrapping-words", prefixed(fileProduct | 1, toTheLimits));

        // Packed streams of real state, and the sections of a real program
        // as raw input for the section reader.
        for (const auto& [name, data] : {std::pair<std::string, const Bytes&>{"bank", bank}, {"program", program}}) {
            Bytes copy = data;
            unsigned char* packed = copy.data();
            int size = static_cast<int>(copy.size());
            PackBuf_c packer;
            packer.pack(&packed, &size);
            if (packed != nullptr && packed != copy.data())
                writeSeed("pack_buf_fuzz", who + "-" + name, Bytes(packed, packed + size));
        }
        int n = 0;
        for (const Bytes& section : sectionsOf(program)) {
            // Raw mode, every column of the set, step 1.
            Bytes seed{0, 0, 11, 1};
            seed.insert(seed.end(), section.begin(), section.end());
            writeSeed("para_set_section_fuzz", who + "-section-" + std::to_string(n++), seed);
        }
    }
    writeSeed("para_set_section_fuzz", "own-section", {1, 0, 11, 1});
}

// The zeros that end every list name of a chunk replaced by a small number:
// the names run on past their entries' width.
Bytes withListNamesRunOn(Synth& synth, Bytes chunk)
{
    for (std::size_t at : listLengthWords(synth, chunk))
        writeLe32(chunk.data() + at + static_cast<std::size_t>(readLe32(chunk.data() + at)), 4);
    return chunk;
}

// The product with its lists away from their defaults, saved with every
// list name run on: such names once loaded a sound that the product's own
// chunk did not bring back. Raw bank, program and preset file. Last, as it
// changes the instance's sound.
void listNameSeeds()
{
    Synth& synth = statefuzz::instance(statefuzz::Product::kMorva);
    vst::AEffect* effect = synth.getAeffect();
    for (int i = 0; i < effect->numParams; ++i)
        effect->setParameter(effect, i, static_cast<float>(i * kSoundStep % 100) / 100.0f);
    constexpr unsigned char kMorvaChunk = 4;
    constexpr unsigned char kProgram = 1;
    constexpr unsigned char kMorvaFile = 2;
    for (bool program : {false, true}) {
        void* data = nullptr;
        const int size = synth.getChunk(&data, program);
        const auto* bytes = static_cast<const unsigned char*>(data);
        const Bytes damaged = withListNamesRunOn(synth, Bytes(bytes, bytes + std::max(size, 0)));
        writeSeed("state_chunk_fuzz", std::string("morva-") + (program ? "program" : "bank") + "-list-names-run-on",
                  prefixed(program ? kMorvaChunk | kProgram : kMorvaChunk, damaged));
        if (!program)
            continue;
        unsigned char header[kFxpHeaderBytes];
        writeFxpHeader(header, effect->uniqueID, "Run on", static_cast<std::int32_t>(damaged.size()));
        Bytes file(header, header + kFxpHeaderBytes);
        file.insert(file.end(), damaged.begin(), damaged.end());
        writeSeed("fxp_import_fuzz", "morva-list-names-run-on.fxp", prefixed(kMorvaFile, file));
    }
}

void moduleSeeds()
{
    FuzzModules& m = fuzzModules();
    for (int set = 0; set < 2; ++set) {
        const Bytes file = writeSection(*m.ins.getParaSet(), set);
        writeSeed("module_file_fuzz", "instrument-" + std::to_string(set) + ".mod",
                  prefixed(static_cast<unsigned char>(set << 2), file));
        writeSeed("module_file_fuzz", "instrument-" + std::to_string(set) + "-body",
                  prefixed(static_cast<unsigned char>(set << 2 | 1), file, 4));
    }
    const Bytes tuning = writeSection(*m.tun.getParaSet(), 0);
    writeSeed("module_file_fuzz", "tuning.mod", prefixed(2, tuning));
    writeSeed("module_file_fuzz", "tuning-body", prefixed(3, tuning, 4));

    const char* const names[] = {"system", "instrument", "tuning", "controllers"};
    for (unsigned char n = 0; n < 4; ++n) {
        const Bytes blob = writeSection(m.pick(n), 0);
        writeSeed("settings_blob_fuzz", names[n], prefixed(n, blob));
        writeSeed("settings_blob_fuzz", std::string(names[n]) + "-patched", prefixed(0x80 | n, blob, 4));
    }
}

// A ".tun" file of the tuning's table as it stands, as cents above note 0.
Bytes tunFile(const NoteFreqTable_c& tuning, const std::string& name, const char* lineEnd)
{
    std::string text = "; " + name + lineEnd + "[Tuning]" + lineEnd;
    char line[64];
    for (int i = 0; i < 128; ++i) {
        const double cents = 1200.0 * std::log2(tuning.getEntry(i) / kNoteZeroHz);
        std::snprintf(line, sizeof line, "note %d = %.4f%s", i, cents, lineEnd);
        text += line;
    }
    return Bytes(text.begin(), text.end());
}

void tuningSeeds()
{
    NoteFreqTable_c& tuning = fuzzModules().tun;
    tuning.fillTable(false);
    writeSeed("tun_file_fuzz", "equal.tun", tunFile(tuning, "12 Tone Equal", "\n"));
    tuning.fillTable(true);
    writeSeed("tun_file_fuzz", "tonewheel.tun", tunFile(tuning, "Tonewheel", "\r\n"));
    tuning.fillTable(false);
}

// The demo phrase as the two event-record formats of the MIDI targets.
void midiSeeds(const std::string& demoPath)
{
    MidiSequence phrase;
    std::string error;
    Bytes demo;
    if (readUserFile(demoPath, kMaxMidiFileBytes, demo) != FileRefusal::kNone || !phrase.parse(demo, error)) {
        std::fprintf(stderr, "fuzz_seeds: no demo phrase in %s %s\n", demoPath.c_str(), error.c_str());
        std::exit(1);
    }
    writeSeed("midi_file_fuzz", "phrase.mid", demo);

    // Host records: a few parameters set, then the phrase in 512-frame blocks.
    Bytes host;
    auto hostRecord = [&host](unsigned char kind, std::int32_t word, unsigned char a, unsigned char b,
                              unsigned char c) {
        host.push_back(kind);
        put32(host, word);
        host.insert(host.end(), {a, b, c});
    };
    auto hostBlock = [&host]() {
        host.insert(host.end(), {0xC0, 0, static_cast<unsigned char>((kHostBlockFrames - 1) & 0xFF),
                                 static_cast<unsigned char>((kHostBlockFrames - 1) >> 8), 0, 0, 0, 0});
    };
    for (int p = 0; p < kHostParameters; p += kParameterStep)
        hostRecord(0x80, p, static_cast<unsigned char>((p * 37) % 255), 0, 0);
    // Instrument records: offset, three bytes, control (0x80 | 13 ends a block).
    Bytes instrument;
    auto instrumentRecord = [&instrument](std::int32_t offset, const std::uint8_t* bytes, unsigned char control) {
        put32(instrument, offset);
        instrument.insert(instrument.end(), {bytes[0], bytes[1], bytes[2], control});
    };
    constexpr std::uint8_t kNothing[3] = {0xFE, 0, 0}; // active sensing: a block end with no event
    long hostStart = 0;
    long instrumentStart = 0;
    for (const TimedMidi& event : phrase.events) {
        if (event.seconds >= kPhraseSeconds)
            break;
        const long frame = std::lround(event.seconds * kSampleRate);
        for (; frame >= hostStart + kHostBlockFrames; hostStart += kHostBlockFrames)
            hostBlock();
        for (; frame >= instrumentStart + kInstrumentBlockFrames; instrumentStart += kInstrumentBlockFrames)
            instrumentRecord(0, kNothing, 0x80 | kInstrumentBlockCode);
        hostRecord(0x00, static_cast<std::int32_t>(frame - hostStart), event.bytes[0], event.bytes[1], event.bytes[2]);
        instrumentRecord(static_cast<std::int32_t>(frame - instrumentStart), event.bytes, 0);
    }
    hostBlock();
    instrumentRecord(0, kNothing, 0x80 | kInstrumentBlockCode);
    writeSeed("host_events_fuzz", "phrase", host);
    writeSeed("instrument_events_fuzz", "phrase", instrument);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <output folder> <demo.mid>\n");
        return 2;
    }
    gOutput = fs::absolute(argv[1]);
    fs::remove_all(gOutput);
    stateSeeds();
    moduleSeeds();
    tuningSeeds();
    midiSeeds(argv[2]);
    listNameSeeds();
    std::printf("fuzz seeds written to %s\n", gOutput.string().c_str());
    return 0;
}
