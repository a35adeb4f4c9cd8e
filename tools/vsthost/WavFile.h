// Writes interleaved audio as a RIFF WAVE file: 32-bit float or 16-bit PCM.
#pragma once

#include <string>
#include <vector>

bool writeWavFile(const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate, bool pcm16);
