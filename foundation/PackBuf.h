// PackBuf_c: the plug-in's own byte-stream compressor, a run-length and
// short-pattern coder for blocks of at most 65535 bytes. The stream is a
// 16-bit little-endian unpacked length followed by tokens:
//   0x00-0x7F  t + 1 literal bytes follow
//   0x80-0x9F  (t & 0x1F) + 2 bytes 0x00
//   0xA0-0xBF  (t & 0x1F) + 2 bytes 0x01
//   0xC0-0xDF  one byte v follows: (t & 0x1F) + 2 bytes v
//   0xE0-0xFF  L, then L bytes follow: those L bytes (t & 0x1F) + 2 times
// The blocks pack() and unpack() hand back stay owned by the PackBuf_c and
// valid until the next call of the same operation or release().
#pragma once

class PackBuf_c {
public:
    static constexpr int kMaxInput = 65535;
    static constexpr int kMaxPattern = 32;
    static constexpr int kMaxLiteral = 128;

    struct Choice {
        int length;
        int repeats; // 0: a literal run of `length` bytes
    };

    PackBuf_c() = default;
    ~PackBuf_c();
    PackBuf_c(const PackBuf_c&) = delete;
    PackBuf_c& operator=(const PackBuf_c&) = delete;

    void release();
    // Packs *size bytes at *data; *data and *size then describe the packed
    // stream. Nothing happens for null pointers or a size outside 0..65535;
    // an allocation failure gives size 0 and a null pointer.
    void pack(unsigned char** data, int* size);
    // Unpacks the stream; on success *data and *size describe the bytes
    // produced. False for a truncated or overrunning stream.
    bool unpack(unsigned char** data, int* size);

    // How often the first `length` bytes repeat right after themselves (at most 32).
    static int countRepeats(const unsigned char* bytes, int count, int length);
    // The token for the bytes at the current position (count bytes remain).
    Choice choose(const unsigned char* bytes, int count, int depth) const;
    // Writes one token and consumes its input bytes.
    void emit(const unsigned char* bytes, int length, int repeats);

private:
    bool put(unsigned char byte);
    bool unpackTokens(const unsigned char* stream, int streamSize, int expected, unsigned char* out, int capacity);

    int inputCount = 0;
    int outputCount = 0;
    unsigned char* packed = nullptr;
    unsigned char* unpacked = nullptr;
    // Bounds of the pack in progress.
    int inputSize = 0;
    int packedCapacity = 0;
};
