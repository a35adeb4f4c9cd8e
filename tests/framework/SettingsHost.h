// What the settings, undo and module-file tests need of the plug-in: a fake
// host that records the services the framework's own modules ask for, and
// unique settings-store names that are removed again after each test.
#pragma once

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "foundation/Registry.h"
#include "framework/FakeModuleHost.h"

class SettingsHost : public FakeModuleHost {
public:
    struct Applied {
        int id;
        float value;
        bool withUndo;
    };
    struct Command {
        Part_c* module;
        int set;
        int command;
        std::string name;
    };

    void applyPara(int hostIndex, float value, bool withUndo) override
    {
        applied.push_back({hostIndex, value, withUndo});
    }
    void setParaText(int hostIndex, const std::string& text) override { texts.push_back({hostIndex, text}); }
    bool hasInstrument(int instrument) const override { return instrument >= 0 && instrument < instruments; }
    void setInstrumentActive(int instrument, bool on) override
    {
        events.push_back((on ? "on " : "off ") + std::to_string(instrument));
    }
    void stopInstrumentVoices(int instrument) override { events.push_back("stop " + std::to_string(instrument)); }
    void initPrgSound(int slot) override { events.push_back("init " + std::to_string(slot)); }
    void redrawAll() override { events.push_back("redraw"); }
    void initModuleFolder(const std::string& name) override { events.push_back("folder " + name); }
    std::string getProductString() const override { return product; }
    void moduleFileDialog(Part_c* module, int set, int command, const std::string& name) override
    {
        commands.push_back({module, set, command, name});
    }

    std::vector<Applied> applied;
    std::vector<std::pair<int, std::string>> texts;
    std::vector<std::string> events;
    std::vector<Command> commands;
    int instruments = 1;
    std::string product = "MorvaTest";
};

// A product name of its own for each test, so that parallel runs (both Wine
// builds share one registry) never meet; its values are deleted afterwards.
class ScopedProductName {
public:
    explicit ScopedProductName(std::vector<std::string> suffixes) : suffixes(std::move(suffixes))
    {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        name = "MorvaSetTest" + std::to_string(sizeof(void*) * 8) + "_" +
               std::to_string((device() ^ static_cast<unsigned>(now)) % 100000000u) + "_";
        clean();
    }
    ~ScopedProductName() { clean(); }
    const std::string& get() const { return name; }
    std::string value(const std::string& suffix) const { return name + suffix; }

private:
    void clean()
    {
        for (const std::string& suffix : suffixes)
            deleteRegValue(name + suffix);
    }

    std::vector<std::string> suffixes;
    std::string name;
};
