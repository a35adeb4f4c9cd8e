// EPAS_c: one binding of the host-parameter table. The host and the editor
// address a flat list of host parameters; each binding ties one of them to a
// parameter of a module (Part_c) and an instance of it. The table and its
// links are a BindingTable; every path that reads or sets through it is
// Synth's (SynthParams.cpp); the product fills the bindings when it opens.
#pragma once

#include <cstdint>
#include <string>

class Part_c;
class Synth;

class EPAS_c {
public:
    // Called after every applied change with (synth, host index, module, parameter).
    using OnSet = void (*)(Synth& synth, int hostIndex, Part_c* module, int para);

    static constexpr std::size_t kMaxNameChars = 32;
    static constexpr int kInstanceModulo = 1000;
    static constexpr int kCurrentInstrument = -1;

    EPAS_c() = default;
    virtual ~EPAS_c() = default;

    // instanceCode % 1000 is the instance (-1: the current instrument); a code
    // below 1000 makes automating the binding select its instrument. The name
    // is copied and cut to kMaxNameChars characters.
    void fill(int index, const char* newName, int newInfoFlag, int instanceCode, int newPageSelector, Part_c* newModule,
              int newPara, bool isExcluded, int newAux, OnSet newOnSet);

    bool isMapped() const { return module != nullptr && para >= 0; }
    bool hasName() const { return !name.empty(); }

    int hostIndex = 0;
    std::string name;
    std::uint8_t infoFlag = 0;
    int instance = 0;
    int pageSelector = 0;
    bool selectOnAutomate = false;
    Part_c* module = nullptr;
    int para = -1;
    bool excluded = false;
    int aux = -1;
    OnSet onSet = nullptr;
};

// What a host-parameter lookup found: the module, its parameter and the
// instance (module null, para and instance -1 when nothing was found).
struct ParaTarget {
    Part_c* module = nullptr;
    int para = -1;
    int instance = -1;
    bool found = false;
};
