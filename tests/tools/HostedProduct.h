// The product's plug-in library as a host drives it, through the test host's
// own code (library loading, host callback, event lists, render calls): one
// started instance at a sample rate, host parameters set in their own units,
// notes and controllers played at their times, the rendered stereo output.
#pragma once

#include <memory>
#include <string>
#include <vector>

class PluginInstance;

// A host-visible parameter with the range and curve of the module parameter
// behind it; values are given in that parameter's stored integer units.
struct HostParameter {
    int index;
    int minimum;
    int maximum;
    float curve;
};

// One MIDI message at a time from the start of a render, in seconds.
struct TimedMidi {
    double seconds;
    int status;
    int data1;
    int data2;
};

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

namespace midi {
TimedMidi noteOn(double seconds, int key, int velocity = 127);
TimedMidi noteOff(double seconds, int key);
TimedMidi controller(double seconds, int number, int value);
// Pitch bend with the 14-bit value (8192 = centre).
TimedMidi bend(double seconds, int value);
} // namespace midi

// The normalised value that makes a parameter of this range and curve store
// exactly `value` (the inverse of the host's normalised-to-integer mapping).
float normalizedFor(const HostParameter& parameter, int value);

class HostedProduct {
public:
    static constexpr int kBlock = 256;

    // Started at the rate, open, mains on, rendering in host blocks of
    // `hostBlock` frames (1..kBlock). A library that cannot be loaded or a
    // plug-in that does not start is a test failure; it then renders nothing.
    explicit HostedProduct(double sampleRate, int hostBlock = kBlock);
    ~HostedProduct();
    HostedProduct(const HostedProduct&) = delete;
    HostedProduct& operator=(const HostedProduct&) = delete;

    double sampleRate() const { return rate; }

    // Sets a host parameter to a value in its stored units; reports a failure
    // when the plug-in does not take it (a range or curve assumed wrongly).
    void set(const HostParameter& parameter, int value);
    // The plug-in's display text of a host parameter.
    std::string display(int index);

    // Renders `seconds` from the current position with the messages at their
    // times (relative to this call), block by block as a host's audio thread.
    Stereo play(const std::vector<TimedMidi>& messages, double seconds);

    // Mains off, the new rate, mains on: how a host changes its sample rate.
    void changeSampleRate(double newRate);
    // The tempo the host reports in its time information from now on.
    void setTempo(double bpm);

    // The plug-in's chunk (bank, or the current program) and its restore.
    std::vector<unsigned char> chunk(bool program);
    bool restore(const std::vector<unsigned char>& data, bool program);

private:
    std::unique_ptr<PluginInstance> plugin;
    double rate;
    int block;
    double tempo;
    long position = 0;
};
