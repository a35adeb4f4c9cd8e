/*
 * Implements the shared behaviour of the effect bases: the tail that keeps process() running after
 * the input falls silent, the bypass copy, the control-stream slots of VariatorInst_c, and
 * VariatorTone_c's note-on and panned mono-to-stereo write. processWithTail carries inputWasActive
 * and tailFrames from block to block, so it must be called once per block, in order.
 */
#include "engine/effects/VariatorBase.h"

#include "engine/effects/EffectKernels.h"
#include "engine/voice/InBuffer2.h"

#include <algorithm>

VariatorBase_c::VariatorBase_c()
{
    setRoutingRequested(true);
}

bool VariatorBase_c::processWithTail(bool inputActive, int frames)
{
    if (inputActive) {
        // Only the start of sound after a silence whose tail has run out marks the effect; input
        // that returns during a tail does not mark it again.
        if (!inputWasActive && tailFrames <= 0)
            markActive();
        inputWasActive = true;
        process(frames);
        return true;
    }
    if (inputWasActive)
        tailFrames = static_cast<int>(tailSeconds() * std::max(sampleRate, 0.0f));
    const bool tailLeft = tailFrames > 0;
    if (tailLeft) {
        process(frames);
        tailFrames -= frames;
    }
    inputWasActive = false;
    return tailLeft;
}

bool VariatorBase_c::holdsData(const InBuffer2_c* bus)
{
    return bus != nullptr && bus->getContent() != InBuffer2_c::Content::none;
}

void VariatorBase_c::forwardToTarget(int frames)
{
    if (input != nullptr)
        processWithTail(holdsData(input), frames);
}

void VariatorBase_c::bypass(int frames)
{
    if (output != nullptr && holdsData(input))
        output->addFrom(*input, frames);
}

void VariatorInst_c::setInput(int index, const float* stream)
{
    // The index must lie below both the capacity and the slot count; with a capacity of 0 every
    // call returns here.
    if (index < 0 || index >= std::min(inputCapacity, kInputSlots))
        return;
    inputs[index].stream = stream;
    // usedInputs only grows, so the loops below walk every slot up to the highest index ever set.
    usedInputs = std::max(usedInputs, index + 1);
}

void VariatorInst_c::resetHistory()
{
    for (int i = 0; i < usedInputs; ++i) {
        InputSlot& slot = inputs[i];
        slot.cursor = slot.stream;
        // The ramp restarts at the stream's first value, with no step.
        slot.value = slot.stream != nullptr ? *slot.stream : 0.0f;
        slot.step = 0.0f;
    }
}

void VariatorInst_c::smoothInputs()
{
    for (int i = 0; i < usedInputs; ++i) {
        InputSlot& slot = inputs[i];
        if (slot.cursor != nullptr)
            slot.step = (*slot.cursor++ - slot.value) * 0.125f;
    }
}

void VariatorInst_c::advanceRamps()
{
    for (int i = 0; i < usedInputs; ++i)
        inputs[i].value += inputs[i].step;
}

void VariatorTone_c::noteOn(int noteInstance, Note_c newNote, bool takenOver)
{
    VariatorBase_c::noteOn(noteInstance, newNote, takenOver);
    update(kUpdateNoteOn, instance, -1);
}

bool VariatorTone_c::writePanned(int frames, const float* levelStream, const float* panStream, float& level, float& pan)
{
    float* in = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    if (input == nullptr || output == nullptr || levelStream == nullptr || panStream == nullptr ||
        !input->getMonoRead(in, true) || !output->getStereoWrite(left, right)) {
        setRendering(false);
        return false;
    }
    // The frame count is limited to the smaller remaining room of the two buses, and a negative
    // count to 0.
    const int room = std::min(output->getFrames() - output->getPosition(), input->getFrames() - input->getPosition());
    writePannedBlock(level, pan, in, left, right, levelStream, panStream, std::clamp(frames, 0, room));
    output->commitStereo();
    return true;
}
