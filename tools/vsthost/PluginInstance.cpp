/*
 * Wraps one plug-in's AEffect so the test host can drive it. Every dispatcher call goes through
 * dispatch, which logs the lifecycle opcodes and returns 0 once the effect is gone. start and stop
 * send the host's usual opcode sequences and keep a started flag, so the stop sequence is sent
 * only after a start. close stops, sends effClose and forgets the effect, and the destructor calls
 * close. Text queries use a local buffer, and event lists are built in a member buffer that is
 * reused on each call.
 */
#include "PluginInstance.h"

#include <cstring>
#include <string>

#include "HostCallback.h"

using namespace vst;

namespace {
constexpr std::size_t kTextBufferSize = 512;
// Fills the text buffer before a query, so bytes the plug-in leaves unwritten are never read as
// zeros.
constexpr char kSentinel = '\x7f';

struct OpcodeName {
    VstInt32 opcode;
    const char* name;
};

// The lifecycle opcodes, which the log shows between the host's answers.
constexpr OpcodeName kLoggedOpcodes[] = {
    {effOpen, "effOpen"},
    {effClose, "effClose"},
    {effSetSampleRate, "effSetSampleRate"},
    {effSetBlockSize, "effSetBlockSize"},
    {effMainsChanged, "effMainsChanged"},
    {effStartProcess, "effStartProcess"},
    {effStopProcess, "effStopProcess"},
};

// Logs only opcodes found in kLoggedOpcodes, together with index and value; any other opcode
// passes silently after a scan of the seven entries.
void logDispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value)
{
    for (const OpcodeName& entry : kLoggedOpcodes) {
        if (entry.opcode == opcode) {
            HostCallback::instance().logText(std::string("plug: ") + entry.name + " index=" + std::to_string(index) +
                                             " value=" + std::to_string(static_cast<long long>(value)));
            return;
        }
    }
}
} // namespace

// Rejects a null entry and any effect whose magic differs from kEffectMagic; the result is not
// wrapped, so the caller builds the PluginInstance from it.
AEffect* PluginInstance::create(PluginEntryProc entry)
{
    if (entry == nullptr)
        return nullptr;
    AEffect* effect = entry(&HostCallback::callback);
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;
    return effect;
}

PluginInstance::~PluginInstance()
{
    close();
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // After close has cleared effect, every dispatch returns 0 without calling into the plug-in.
    if (effect == nullptr)
        return 0;
    logDispatch(opcode, index, value);
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(VstInt32 opcode, VstInt32 index, VstIntPtr value)
{
    char buffer[kTextBufferSize];
    std::memset(buffer, kSentinel, sizeof buffer);
    // With the last byte forced to zero, a plug-in that writes no terminator yields at most 511
    // characters, sentinel bytes included, instead of reading past the buffer.
    buffer[kTextBufferSize - 1] = 0;
    dispatch(opcode, index, value, buffer);
    return std::string(buffer, strnlen(buffer, kTextBufferSize));
}

VstInt32 PluginInstance::canDo(const char* what)
{
    char buffer[64];
    // The dispatcher takes a non-const pointer, so the name is copied into a writable buffer;
    // names longer than 63 characters are cut.
    std::strncpy(buffer, what, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    return static_cast<VstInt32>(dispatch(effCanDo, 0, 0, buffer));
}

void PluginInstance::start(double sampleRate, VstInt32 blockSize, bool withOpen)
{
    HostCallback::instance().setBlockSize(blockSize);
    if (withOpen)
        dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    started = true;
}

void PluginInstance::stop()
{
    // Without a prior start nothing is sent, so close on a never-started instance goes straight to
    // effClose.
    if (!started)
        return;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    started = false;
}

void PluginInstance::cycleMains()
{
    dispatch(effMainsChanged, 0, 0);
    dispatch(effMainsChanged, 0, 1);
}

void PluginInstance::close()
{
    if (effect == nullptr)
        return;
    stop();
    dispatch(effClose);
    // Cleared after effClose, so later dispatch, processReplacing and a second close do nothing.
    effect = nullptr;
}

void PluginInstance::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    if (effect != nullptr && effect->processReplacing != nullptr)
        effect->processReplacing(effect, inputs, outputs, frames);
}

void PluginInstance::processEvents(const std::vector<VstMidiEvent>& events)
{
    // An empty vector sends no effProcessEvents at all.
    if (events.empty())
        return;
    // VstEvents is a header followed by numEvents pointers.
    const std::size_t bytes = offsetof(VstEvents, events) + sizeof(VstEvent*) * events.size();
    // The list stores pointers into the caller's vector, so those events must stay alive until
    // dispatch returns; the storage is zeroed and resized on each call.
    eventStorage.assign(bytes, 0);
    auto* list = reinterpret_cast<VstEvents*>(eventStorage.data());
    list->numEvents = static_cast<VstInt32>(events.size());
    // Slots begin at offsetof(VstEvents, events), one pointer per event; for 3 events the buffer
    // is that offset plus 3 pointer sizes.
    auto** slots = reinterpret_cast<VstEvent**>(eventStorage.data() + offsetof(VstEvents, events));
    for (std::size_t i = 0; i < events.size(); ++i)
        slots[i] = reinterpret_cast<VstEvent*>(const_cast<VstMidiEvent*>(&events[i]));
    dispatch(effProcessEvents, 0, 0, list);
}
