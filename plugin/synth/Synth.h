// Synth: the framework's plug-in class, configured by SynthConfig and
// completed by the product class, which builds the engine and fills the
// instrument, voice and effect-unit tables after Synth::open.
//
// Start here for the plug-in core:
//   Synth.cpp          construction, open/close, suspend/resume, rate, block size
//   SynthModules.cpp   the module table (rows of module instances)
//   SynthIdentity.cpp  host identification (HostKind.h), canDo, names, pins
//   SynthAudio.cpp     processReplacing/process: outputs, then processBlock
//   SynthCommands.cpp  the process and idle queues and the command interpreter
// Host parameters, MIDI intake, programs and settings services live in files
// of their own; their operations are the pure virtual groups below.
//
// Threads: the host's user-interface thread calls the dispatcher (each entry
// point holds the busy counter), the audio thread calls processReplacing and
// processEvents (holding the render counter). Work crosses over as command
// records: the process queue is drained at the start of every block, the
// idle queue by the 25 ms timer, the host's idle call and, for an instance
// whose timer is not running, the user-interface entry points. The audio
// thread never starts the timer itself; it raises a request that the
// user-interface side serves.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/voice/AudioPatchBay.h"
#include "engine/voice/InstrumentHost.h"
#include "engine/voice/VoiceTable.h"
#include "foundation/FileDialog.h"
#include "foundation/FileList.h"
#include "foundation/Timer.h"
#include "framework/ECS2.h"
#include "framework/ModuleManager.h"
#include "framework/NoteFreqTable.h"
#include "framework/SynGlo.h"
#include "framework/SynGloIns.h"
#include "framework/SysGlo.h"
#include "framework/UndoRing.h"
#include "plugin/synth/CmdBuffer.h"
#include "plugin/vst/AudioEffectX.h"

class Instrument_c;
class PartGroup_c;

// The constructor's arguments, in their order.
struct SynthConfig {
    int storedPrograms = 1;    // program stores ('PROG' sections)
    int storedFxPrograms = 0;  // effect program stores ('FXPG')
    int numPrograms = 1;       // programs offered to the host
    int bindings = 0;          // host-parameter table entries
    int visibleParameters = 0; // per instrument, shown to the host
    int stride = 256;          // host index step per instrument
    int instruments = 1;
    int voices = 16;
    int effectUnits = 0;
    int stereoOutputs = 1;
    int monoOutputs = 0;
    int inputs = 0;
    const char* productName = ""; // also names the settings values
    const char* acceptedIds = ""; // four-character ids, comma-separated
    const char* versionText = ""; // "3.3 64 bit"
    bool exposeParameters = true;
    bool isSynth = true;
    bool settingsPathFlag = true;
};

// One row of the module table: the instances of one module class.
struct ModuleRow {
    static constexpr std::int32_t kFreeTypeId = makeTypeId(' ', ' ', ' ', ' ');

    std::vector<Part_c*> instances;
    std::int32_t typeId = kFreeTypeId;
    int order = -1;
    int count = 0;
    int storageKind = 0;
    int storeRule = 0;
    ParaSet_c* paraSet = nullptr;
};

class Synth : public AudioEffectX, public InstrumentHost_i, public ModuleRows_i, public FileDialogOwner_i {
public:
    static constexpr int kMaxInstruments = 439;
    static constexpr int kQueueCapacity = CmdBuffer_c::kCapacity;
    static constexpr int kUndoEntries = 128;
    static constexpr int kPatchCapacity = 700;
    static constexpr int kModuleRows = 1024;
    static constexpr int kHostStringSize = 320;
    static constexpr int kTableSize = 128;
    static constexpr int kTimerIntervalMs = 25;
    static constexpr std::uint32_t kWaitStepMs = 15;
    // How long resume and close wait for a load or a block to finish.
    static constexpr std::uint32_t kWaitLimitMs = 5000;
    static constexpr float kDefaultSampleRate = 44100.0f;
    static constexpr float kMinValidSampleRate = 1000.0f;
    static constexpr int kTimeInfoFilter = 1027;
    static constexpr int kMidiChannels = 16;
    static constexpr int kAllInstruments = 16;
    static constexpr int kSilenceFrames = 64; // the shared silence buffer: 256 bytes
    static constexpr int kLevelTables = 4;
    static constexpr int kLevelPairs = 8;

    enum StorageKind { kStorePerProgram = 0, kStorePerFxProgram = 1, kStoreGlobal = 2 };

    // Holds the busy counter for a user-interface entry point.
    class BusyScope {
    public:
        explicit BusyScope(Synth& synth) : synth(synth) { synth.busyCount.fetch_add(1); }
        ~BusyScope() { synth.busyCount.fetch_sub(1); }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        Synth& synth;
    };

    Synth(vst::audioMasterCallback audioMaster, const SynthConfig& config);
    ~Synth() override;

    // numParams for the host: 0 unexposed, else the visible count for one
    // instrument, else stride x (instruments + 1) - 1.
    static int hostParameterCount(const SynthConfig& config);

    // ---- Lifecycle (Synth.cpp) ----
    void open() override;
    void close() override;
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 frames) override;
    // Runs the idle drain; answers 1.
    VstInt32 fxIdle() override;
    // The wheel over the editor ('stCA', 'Whee').
    VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg) override;

    // True when every table an open instance needs exists.
    bool isOpen() const;
    // The product sets it at the end of its open.
    bool isOpenFlag() const { return openFlag.load(); }
    void updateReady();
    bool isReady() const { return ready.load(); }
    void freeAll();
    // suspend, resetModules, store every program, select each instrument's preset, resume.
    void reloadAll();
    // Every module-table instance to its defaults, then fresh program numbers.
    void resetModules();
    // Program numbers and fixed sounds of instruments first..end-1.
    void initPrgNumbers(int first, int end);
    void initFxPrgNumbers(int first, int end);
    // The process command 'R' done at once: every instrument and effect unit
    // reset, all notes off, the slot table cleared, queued notes cancelled.
    void resetAll();
    // Sets the process-wide level table to 1.0 and the silence buffer to 0.
    static void resetSharedLevels();
    static const float* getSilenceBuffer();
    static float getSharedLevel(int table, int pair, int side);

    // ---- Identity (SynthIdentity.cpp) ----
    void detectHost();
    int getHostKind() const { return hostKind; }
    int getHostVersion() const { return hostVersion; }
    const char* getHostProduct() const { return hostProduct; }
    const char* getHostVendor() const { return hostVendor; }
    VstInt32 canDo(char* text) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    std::string getProductString() const override { return productName; }
    VstInt32 getVendorVersion() override;
    VstInt32 getPlugCategory() override;
    VstInt32 getNumMidiInputChannels() override { return kMidiChannels; }
    VstInt32 getNumMidiOutputChannels() override { return kMidiChannels; }
    bool getOutputProperties(VstInt32 index, vst::VstPinProperties* properties) override;
    // True when the id, read either way round, is in the accepted-id list.
    bool isAcceptedId(std::int32_t id) const;
    // "prefix n+1 suffix", or "prefix suffix" for a negative n.
    static std::string makeParaName(const char* prefix, int n, const char* suffix);

    // ---- Module table (SynthModules.cpp) ----
    // A row of `count` instances with `object` in slot 0 (the rest come from
    // setModuleInstance); the row number, or -1 when the table is full.
    int addModule(Part_c* object, int order, int count, int storageKind, int storeRule = 0);
    // A row of the `count` objects of an array.
    template <class T> int addModuleArray(T* first, int count, int order, int storageKind);
    // Puts an object in a row's slot; the last slot completes the row.
    bool setModuleInstance(int row, int slot, Part_c* object);
    int getModuleRowCount() const { return rowCount; }
    const ModuleRow* getModuleRow(int row) const;
    // The row holding a module (as instance 0, else as any instance); -1 if none.
    int findModuleRow(const Part_c* module) const;
    int getModuleStoreKind(const ParaSet_c* paraSet) const;
    int getRowSize(int row) const override;
    Part_c* getRowModule(int row, int i) const override;
    // Patch bay forwarders.
    int connectPatch(const char* label, int sourceRow, InBuffer2_c* target, std::int64_t channel, Part_c* testModule,
                     int testParameter, int testValue);
    void applyPatch(int instance);
    void routeEvent(Part_c* part, int instance) override;

    // ---- Engine tables, filled by the product after open ----
    // The instrument for i clamped to 0..count (the last entry is null); null before open.
    Instrument_c* getInstrument(int i) const;
    void setInstrument(int i, Instrument_c* instrument);
    void setEffectUnit(int i, Instrument_c* unit);
    Instrument_c* getEffectUnit(int i) const;
    // A voice as its part (lifecycle) and as the instrument's render view.
    void setVoiceObject(int slot, PartGroup_c* part, InstrumentVoice_i* voice);
    int getInstrumentCount() const { return instrumentCount; }
    int getVoiceCount() const { return voiceCount; }
    int getEffectUnitCount() const { return effectUnitCount; }
    int getCurInstrument() const { return currentInstrument; }
    int getMaxBlockSize() const { return maxBlockSize; }
    const SynthConfig& getConfig() const { return config; }

    // ---- Programs (numbers in the per-instrument settings) ----
    void setCurrentProgram(int program);
    int getCurrentProgram() const;
    int getProgramOf(int instrument) const;

    // ---- Audio (SynthAudio.cpp) ----
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setInputBuffers(float** inputs);
    const float* getInputChannel(int i) const { return (i == 0 || i == 1) ? inputChannels[i] : nullptr; }
    // Asks the host for its time (filter + time signature); keeps a copy.
    vst::VstTimeInfo* getTimeInfoCopy(VstInt32 filter);
    const vst::VstTimeInfo& getTimeInfoCopyRecord() const { return timeInfoCopy; }
    void clearOutputs(float** outputs, VstInt32 frames);
    void checkOutputPointers(float** outputs);
    void checkOutputsInUse();
    void checkInstrumentOutput(int instrument);
    void processBlock(VstInt32 frames);
    // Layout of outputs and inputs; the pointer cache keeps its capacity.
    void setOutputLayout(int stereo, int mono, int inputs);
    int getStereoOutputs() const { return stereoOutputs; }
    int getMonoOutputs() const { return monoOutputs; }
    int getOutputChannelCount() const { return 2 * stereoOutputs + monoOutputs; }
    // The host's buffer for output channel i as seen in the last block.
    float* getOutputPointer(int i) const;
    bool isOutputPointerUnchanged(int i) const;
    bool isOutputCheckDone() const { return outputCheckDone.load(); }
    std::int64_t getFramesProcessed() const { return framesProcessed.load(); }
    double getSamplePosition() const { return samplePosition; }
    // Tempo and transport from the host's time information.
    void updateHostTempo();
    // Refresh of every instrument and of every row with sub-parts.
    void refreshInstruments();
    double getTempo() const override { return sHostTempo.load(); }
    float getGlobalPitchFactor() const override { return tuneFactor; }

    // ---- Command queues (SynthCommands.cpp) ----
    // A record for the idle queue / the process queue; false when dropped.
    virtual bool pushCmd(int code, int a, int b, void* text, void* data, int mode);
    virtual bool pushProcessCmd(int code, int a, int b, void* text, void* data, int mode);
    // Drops code 89 until audio has run, then pushes.
    bool queueCmd(CmdBuffer_c& queue, const CmdRecord& record, int mode);
    // A message box through the idle queue; owns a copy of the text.
    bool postMessageBox(const std::string& text, const char* title, int a, int b, int mode);
    virtual void runProcessCmd(const CmdRecord& record);
    virtual void runIdleCmd(const CmdRecord& record);
    // The idle drain; returns at once when a drain already runs.
    virtual void runIdleCmds();
    // Drains the idle queue when this instance's timer does not run (an
    // instance without a timer slot); also serves a pending timer start.
    void serviceIdleFromEntry();
    // True when the code was handled.
    virtual bool execCommand(int code, int a, int b, void* text);
    CmdBuffer_c& getProcessQueue() { return processQueue; }
    CmdBuffer_c& getIdleQueue() { return idleQueue; }
    bool isTimerRunning() const { return timer.isRunning(); }

    // ---- Counters and flags ----
    bool isBusy() const { return busyCount.load() != 0; }
    bool isRendering() const { return renderCount.load() != 0; }
    bool isOpening() const { return opening.load() != 0; }
    bool isResuming() const { return resuming.load(); }
    bool isLoading() const { return loading.load(); }
    bool isStartupDone() const { return startupDone.load(); }
    // Raises or lowers the loading flag; the audio thread renders nothing while it is up.
    void setLoading(bool on) { loading.store(on); }
    void setStartupDone(bool on) { startupDone.store(on); }
    // Waits (in steps) until no block is being rendered; false on the time limit.
    bool waitForRenderIdle();
    bool isValidSampleRate() const { return validSampleRate.load(); }
    std::uint32_t getOpenTime() const { return openTime; }
    // Milliseconds since open, as an unsigned difference (the clock may wrap).
    std::uint32_t getMsSinceOpen() const;
    int getTouchedPara() const { return touchedPara; }

    // ---- Settings modules ----
    SysGlo_c& getSysGlo() { return sysGlo; }
    SynGlo_c& getSynGlo() { return synGlo; }
    SynGloIns_c& getSynGloIns() { return synGloIns; }
    ECS2_c& getEcs() { return ecs; }
    NoteFreqTable_c& getTuning() { return tuning; }
    UndoRing_c& getUndo() { return undo; }
    ModuleManager_c& getModuleManager() { return moduleManager; }
    FileDialog_c& getFileDialog() { return fileDialog; }
    // The preset and bank file lists of an instrument (clamped); the product sets their filters.
    FileList_c& getPresetList(int instrument);
    FileList_c& getBankList(int instrument);
    // Per instrument: the mute it had before the first solo.
    int getSavedMute(int instrument) const;
    void setSavedMute(int instrument, int mute);
    Path_c getLibraryPath() override { return sysGlo.getLibraryPath(); }
    // The editor's window; null while no editor is open.
    void* getDialogParentWindow() override { return nullptr; }
    VoiceTable_c* getVoiceTable() override { return &voiceTable; }
    AudioPatchBay_c& getPatchBay() { return patchBay; }
    // i / 127 and e^((i - 127) x 0.05), i = 0..127 (clamped).
    float getLinearScale(int i) const;
    float getExpScale(int i) const;

    // ---- Services the engine asks for ----
    InstrumentVoice_i* getVoice(int slot) override;
    void postIdleCommand(int code, int a, int b) override;
    int getSystemSetting(int para) const override;
    void setInstrumentSetting(int instrument, int para, int value) override;
    bool hasInstrument(int instrument) const override { return instrumentAt(instrument) != nullptr; }
    void setInstrumentActive(int instrument, bool on) override;

    // ---- Host parameters (pure here; defined with the parameter table) ----
    virtual bool allocateParaTables() = 0;
    virtual void freeParaTables() = 0;
    virtual bool hasParaTables() const = 0;
    // Module, parameter and instance behind host index `index`; false when unmapped.
    virtual bool findPara(int index, Part_c*& module, int& para, int& instance) = 0;
    virtual void redrawPara(int index, int flag, bool withLinks) = 0;
    virtual void setParaFromString(int index, const std::string& text) = 0;

    // ---- MIDI (pure here; defined with the MIDI intake) ----
    virtual void applyControllerMap(int instrument, int hostIndex) = 0;
    virtual void applyAllControllerMaps() = 0;
    virtual void playEditorNote(const NoteC_c& note) = 0;

    // ---- Programs and presets (pure here; defined with program storage) ----
    virtual void freeProgramStores() = 0;
    virtual void storeInstrumentPrg(int slot) = 0;
    virtual void storeFxPrg(int slot) = 0;
    virtual void requestProgram(int program) = 0;
    virtual void selectPreset(int instrument, int preset) = 0;
    virtual void selectBankEntry(int instrument, int entry, bool fromMidi) = 0;
    virtual void stepPreset(int instrument, bool next) = 0;
    virtual void loadStartupPatch() = 0;
    // Asks the host to re-read names and values once start-up is done.
    virtual void requestUpdateDisplay();

    // ---- Settings services (pure here; defined with the settings services) ----
    virtual void onParaChanged(int instance, Part_c* module, int para) = 0;
    virtual void setCurInstrument(int instrument) = 0;
    virtual void tickInfo() = 0;
    // Editor keys; true when used.
    virtual bool onKey(int key) = 0;

    // ---- Product hooks ----
    virtual void initControllerMap() {}
    // After every sample-rate change.
    virtual void updateGlobalMods() {}
    // Binds the product's output bus to the output pointer cache.
    virtual void getInputBuffer() {}
    // initPrgSound for each program slot first..end-1.
    virtual void initPrgSounds(int first, int end);
    virtual void initFxPrgSounds(int /*first*/, int /*end*/) {}

    // ---- Editor hooks (the editor classes' side; nothing without an editor) ----
    virtual void applyEditorResolution(int /*resolution*/) {}
    virtual void flipEditorFrame() {}

protected:
    static void timerCallback(void* userData, unsigned message, std::uintptr_t id, std::uint32_t time);
    Instrument_c* instrumentAt(int i) const;
    PartGroup_c* voicePartAt(int slot) const;
    // Sleeps in kWaitStepMs steps while `busy` answers true, at most kWaitLimitMs.
    template <class Busy> static bool waitWhile(Busy busy);
    void initModuleRow(ModuleRow& row);
    void resetModuleRows();
    void freeQueuedTexts(CmdBuffer_c& queue);
    // Frees the text of a message record that will not be shown.
    static void releaseRecord(const CmdRecord& record);
    void drainProcessQueue();
    void renderEngine(VstInt32 frames);
    bool tryEnterBlock();
    void leaveBlock();

    const SynthConfig config;
    const std::string productName;
    const std::string acceptedIds;
    const std::string versionText;
    const bool configValid;
    // The configuration is usable and every per-instrument table was made.
    bool constructed = false;

    SysGlo_c sysGlo;
    SynGlo_c synGlo;
    SynGloIns_c synGloIns;
    ECS2_c ecs;
    NoteFreqTable_c tuning;
    CmdBuffer_c processQueue;
    CmdBuffer_c idleQueue;
    VoiceTable_c voiceTable;
    ModuleManager_c moduleManager;
    UndoRing_c undo;
    AudioPatchBay_c patchBay;
    FileDialog_c fileDialog;
    Timer_c timer;

    // Class parameter sets of the one-instance settings modules.
    ParaSet_c* sysGloSet = nullptr;
    ParaSet_c* ecsSet = nullptr;
    ParaSet_c* tuningSet = nullptr;

    int instrumentCount = 0;
    int voiceCount = 0;
    int effectUnitCount = 0;
    int stereoOutputs = 0;
    int monoOutputs = 0;
    int inputCount = 0;
    float programRecip = 0.0f;
    int maxBlockSize = 1024;
    float sampleRateRecip = 1.0f / kDefaultSampleRate;

    // Tables allocated by open (count + 1 entries, the last one null).
    std::vector<Instrument_c*> instruments;
    std::vector<Instrument_c*> effectUnits;
    struct VoiceObject {
        PartGroup_c* part = nullptr;
        InstrumentVoice_i* voice = nullptr;
    };
    std::vector<VoiceObject> voices;

    // Output pointer cache with its unchanged flags; fixed capacity, so that
    // the layout check on the audio thread allocates nothing.
    std::vector<float*> outputCache;
    std::vector<std::uint8_t> outputUnchanged;
    std::vector<float> internalInputs[2];
    const float* inputChannels[2] = {nullptr, nullptr};

    std::vector<ModuleRow> rows;
    int rowCount = 0;

    std::vector<FileList_c> presetLists;
    std::vector<FileList_c> bankLists;
    std::vector<int> savedMutes;

    std::array<float, kTableSize> linearScale{};
    std::array<float, kTableSize> expScale{};

    int hostKind;
    int hostVersion = 0;
    char hostProduct[kHostStringSize] = {};
    char hostVendor[kHostStringSize] = {};

    std::atomic<int> busyCount{0};
    std::atomic<int> renderCount{0};
    std::atomic<int> idleDrainDepth{0};
    std::atomic<int> opening{0};
    std::atomic<bool> openFlag{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> outputCheckDone{false};
    std::atomic<bool> inProcess{false};
    std::atomic<bool> resuming{false};
    std::atomic<bool> loading{false};
    std::atomic<bool> validSampleRate{false};
    std::atomic<bool> startupDone{false};
    // Set by the first mains-on: no block renders before the host starts the instance.
    std::atomic<bool> resumedOnce{false};
    // The layout check (audio thread) asks the user-interface side to redraw.
    std::atomic<bool> layoutRedrawPending{false};

    std::uint32_t openTime = 0;
    int currentInstrument = 0;
    int touchedPara = -1;
    int editorResolutionCountdown = -1;
    bool inSysex = false;
    float tuneFactor = 1.0f;

    std::atomic<std::int64_t> framesProcessed{0};
    double samplePosition = 0.0;
    vst::VstTimeInfo timeInfoCopy{};
    bool tempoSeen = false;
    bool transportPlaying = false;

    // The host tempo, shared by every instance of the process.
    static std::atomic<double> sHostTempo;
};

template <class T> int Synth::addModuleArray(T* first, int count, int order, int storageKind)
{
    if (first == nullptr || count <= 0)
        return -1;
    const int row = addModule(first, order, count, storageKind);
    for (int i = 1; row >= 0 && i < count; ++i)
        setModuleInstance(row, i, &first[i]);
    return row;
}
