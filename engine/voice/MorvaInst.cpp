/*
 * Passes each piece to the effect chain when one is set, and otherwise falls back to
 * Instrument_c's defaults.
 */
#include "engine/voice/MorvaInst.h"

void MorvaInst_c::finishVoices(int frames)
{
    if (effects)
        effects->finishVoices(frames);
}

void MorvaInst_c::updateActive()
{
    if (!effects) {
        Instrument_c::updateActive();
        return;
    }
    const bool soundsNow = soundingCount > 0;
    const bool chorusSounds = effects->processChorus(soundsNow || hasSounded, pieceFrames);
    effects->processLimiter(pieceFrames);
    active = chorusSounds || effects->getLimiterLevel() > kSilentLevel;
    // Kept for the next piece, so that a note ending now still counts as chorus input once more.
    hasSounded = soundsNow;
}
