/*
 * Builds, once per process, a started instance of each product and a second recall instance, and
 * keeps the valid bank, program and preset-file bytes that the fuzz targets damage. The first
 * request for a product runs prepareProcess, constructs the synth, opens it through its AEffect
 * dispatcher and snapshots its chunks. Later requests return the same objects. recallInstance
 * first forces the main instance into being, so process preparation always comes before its own
 * start. mutate overwrites little-endian 32-bit words picked by the input and then truncates the
 * result.
 */
#include "StateFuzzSupport.h"

#include "FuzzMorva.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/MessageBox.h"
#include "framework/ChunkSection.h"
#include "plugin/synth/FxpFile.h"
#include "plugin/synth/StateSynth.h"

namespace statefuzz {

namespace {

// Every box answered at once (errors OK, questions No), nothing printed.
class QuietBoxes : public MsgBoxHandler_i {
public:
    // Answers at once, without waiting for a person: Error boxes get kMsgBoxOk and every other
    // kind gets kMsgBoxNo, so a load that asks a question takes its negative branch.
    int show(const std::string&, const std::string&, MsgBoxKind kind) override
    {
        return kind == MsgBoxKind::Error ? kMsgBoxOk : kMsgBoxNo;
    }
};

// The synth, which nothing here deletes, and byte copies of its state taken right after start; the
// vectors stay empty until takeChunks fills them.
struct Instance {
    Synth* synth = nullptr;
    std::vector<unsigned char> bank;
    std::vector<unsigned char> program;
    std::vector<unsigned char> presetFile;
};

// Copies the bytes getChunk points to into a vector the caller owns; a size of 0 or below gives an
// empty vector.
std::vector<unsigned char> copyChunk(Synth& synth, bool program)
{
    void* data = nullptr;
    const int size = synth.getChunk(&data, program);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size > 0 ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>();
}

void prepareProcess()
{
    // Static because setMsgBoxHandler keeps the pointer for the rest of the process.
    static QuietBoxes boxes;
    setMsgBoxHandler(&boxes);
    // The overwrite flag 1 replaces any existing value, so settings land in the work folder.
    setenv("MORVA_SETTINGS_DIR", tempFolder().c_str(), 1);
}

Synth* newProduct(Product product)
{
    if (product == Product::kMorva)
        return new FuzzMorva("MorvaProductStateFuzz");
    return new statetest::StateSynth(&fuzzHostCallback, statetest::stateConfig("MorvaStateFuzz", 2));
}

// Opens the plug-in, sets 44100 Hz and switches mains on, in the order a host uses, and only then
// points it at the data folder.
Instance* start(Synth* synth)
{
    auto* made = new Instance();
    made->synth = synth;
    vst::AEffect* e = synth->getAeffect();
    e->dispatcher(e, vst::effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    synth->setDataFolder(Path_c(tempFolder()));
    return made;
}

// The chunks of the instance as it stands, and a preset file of its program.
void takeChunks(Instance& made)
{
    made.bank = copyChunk(*made.synth, false);
    made.program = copyChunk(*made.synth, true);
    unsigned char header[kFxpHeaderBytes];
    // The preset file is an fxp header declaring the program chunk's size, followed by that chunk.
    writeFxpHeader(header, made.synth->getAeffect()->uniqueID, "Fuzz", static_cast<std::int32_t>(made.program.size()));
    made.presetFile.assign(header, header + kFxpHeaderBytes);
    made.presetFile.insert(made.presetFile.end(), made.program.begin(), made.program.end());
}

Instance& testProduct()
{
    // The note text and the global string are set before the snapshot, so the valid chunks carry
    // non-empty text fields for mutate to reach.
    static Instance* s = [] {
        prepareProcess();
        // newProduct returns a StateSynth for kTest, so the downcast reaches programModule and
        // globalModule.
        auto* synth = static_cast<statetest::StateSynth*>(newProduct(Product::kTest));
        Instance* made = start(synth);
        synth->programModule.setFromText(0, statetest::kPrgNote, "some text");
        synth->globalModule.setFromString(0, statetest::kGloText, "a string");
        takeChunks(*made);
        return made;
    }();
    return *s;
}

Instance& morva()
{
    static Instance* s = [] {
        prepareProcess();
        Instance* made = start(newProduct(Product::kMorva));
        takeChunks(*made);
        return made;
    }();
    return *s;
}

Instance& state(Product product)
{
    return product == Product::kMorva ? morva() : testProduct();
}

} // namespace

const std::string& tempFolder()
{
    // One folder in the working folder, reused by every run (as the other
    // file-reading targets reuse their input files).
    static const std::string folder = [] {
        // Resolved against the working directory at the first call, then reused unchanged.
        const std::filesystem::path path = std::filesystem::absolute("state_fuzz_work");
        std::error_code ignored;
        // Errors are ignored, so a folder that already exists is fine.
        std::filesystem::create_directories(path, ignored);
        return path.string();
    }();
    return folder;
}

Synth& instance(Product product)
{
    return *state(product).synth;
}

Synth& recallInstance(Product product)
{
    // Slot 0 holds the test product and slot 1 Morva; each is built on its first request.
    static Instance* recallers[2] = {nullptr, nullptr};
    Instance*& made = recallers[product == Product::kMorva ? 1 : 0];
    if (made == nullptr) {
        // Ensures the main instance, and with it prepareProcess, exists first; the recall instance
        // itself gets no takeChunks.
        state(product);
        made = start(newProduct(product));
    }
    return *made->synth;
}

const std::vector<unsigned char>& validChunk(Product product, bool program)
{
    return program ? state(product).program : state(product).bank;
}

const std::vector<unsigned char>& validPresetFile(Product product)
{
    return state(product).presetFile;
}

// Takes data by value, so the caller's valid chunk stays intact.
std::vector<unsigned char> mutate(std::vector<unsigned char> data, const std::uint8_t* input, std::size_t size)
{
    // Empty input, or data shorter than one word, is returned unchanged and uncut.
    if (size == 0 || data.size() < 4)
        return data;
    const std::size_t words = data.size() / 4;
    // input[0] is kept for the cut, and records of 5 bytes start at index 1; a trailing partial
    // record is ignored. For size 11, records start at 1 and 6, and i = 11 stops because 16 > 11.
    for (std::size_t i = 1; i + 5 <= size; i += 5) {
        // Two input bytes give a little-endian index taken modulo the word count. For 10 bytes of
        // data there are 2 words, and index 259 % 2 = 1 targets bytes 4..7; the 2 trailing bytes
        // are never targeted.
        const std::size_t word = (std::size_t{input[i]} | (std::size_t{input[i + 1]} << 8)) % words;
        unsigned char* at = data.data() + 4 * word;
        const std::int32_t old = readLe32(at);
        // Twelve candidates, picked by input[i + 4] % 12. The last one is input bytes i+1..i+4
        // read as a raw word, which overlaps the index bytes.
        const std::int32_t values[] = {0, 4, 11, 12, -1, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000u), ~old,
                                       // old +/- 4, wrapping at the int limits instead of overflowing
                                       static_cast<std::int32_t>(static_cast<std::uint32_t>(old) + 4u),
                                       static_cast<std::int32_t>(static_cast<std::uint32_t>(old) - 4u),
                                       static_cast<std::int32_t>(encodeSectionSize(old)), readLe32(input + i + 1)};
        writeLe32(at, values[input[i + 4] % (sizeof values / sizeof values[0])]);
    }
    // The first byte cuts the data: 0 keeps it whole.
    if (input[0] != 0)
        data.resize(data.size() * input[0] / 256);
    return data;
}

} // namespace statefuzz
