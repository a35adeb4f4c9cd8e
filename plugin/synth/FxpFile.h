// The preset file: the published VST program file holding one opaque chunk.
// Every number is big-endian; the 60-byte header is
//    0 "CcnK"   4 byteSize (0)   8 "FPCh"   12 version (1)   16 fxID
//   20 fxVersion (1)   24 numPrograms (1)   28 name (28 bytes, NUL-ended)
//   56 chunkSize n   60 the chunk (n bytes)
// Readers take any byteSize and check fxID and n only.
#pragma once

#include <cstdint>
#include <string>

constexpr int kFxpHeaderBytes = 60;
constexpr int kFxpNameBytes = 28;
constexpr int kFxpIdOffset = 16;
constexpr int kFxpSizeOffset = 56;

std::int32_t readBe32(const unsigned char* p);
void writeBe32(unsigned char* p, std::int32_t v);

// The header for a chunk of chunkSize bytes; the name is cut to 27 characters.
void writeFxpHeader(unsigned char (&out)[kFxpHeaderBytes], std::int32_t fxId, const std::string& name,
                    std::int32_t chunkSize);
// The chunk size a header announces; 0 when it is not 1..0x7FFFFFFF.
std::int32_t fxpChunkSize(const unsigned char (&header)[kFxpHeaderBytes]);
