// Synth: the framework's plug-in class, configured by SynthConfig and
// completed by the product class, which builds the engine and fills the
// instrument, voice and effect-unit tables after Synth::open.
//
// Start here for the plug-in core:
//   Synth.cpp          construction, open/close, suspend/resume, rate, block size
//   SynthModules.cpp   the module table (rows of module instances)
//   SynthIdentity.cpp  host identification (HostKind.h), canDo, names, pins
//   SynthAudio.cpp     processReplacing/process: outputs, then processBlock
//   SynthDispatch.cpp  the host's user-interface calls, one at a time with the idle work
//   SynthCommands.cpp  the process and idle queues and the command interpreter
//   SynthChunk.cpp     the state chunk: getChunk/setChunk, bank load
//   StateChunk.h       the chunk's layout: its writer and the bank section reader
//   SynthProgramStore.cpp  program blocks per slot: store, recall, program data
//   SynthPrograms.cpp  host programs as preset files: names, selection, steps
//   SynthFolders.cpp   bank and preset lists, re-pointing, memo, module folders
//   SynthFxp.cpp       FXP preset files (FxpFile.h holds the record layout)
//   SynthServices.cpp  reactions to settings, current instrument, tuning, keys
//   SynthSoloMute.cpp  solo and mute across instruments, bar timing, variation
//   SynthParams.cpp    host parameters through the binding table: sets, reads, texts
//   SynthSets.cpp      how a set travels: value, engine reaction, user-interface reaction
//   SynthHandOver.cpp  the engine handed over to loads; sets kept while a load runs
//   BindingTable.h     the binding table (EPAS.h rows), host index arithmetic, links
//   SynthParaLinks.cpp the table's forwarders, change notices, redraws
//   SynthMidi.cpp      MIDI intake, NRPN, controller assignments, controllers out
//   SynthVoices.cpp    the voice forwarders over the voice slot table; stolen
//                      voices fade out (StolenVoices.h)
//
// Threads: the host's user-interface thread calls the dispatcher (each entry
// point holds the busy counter and the user-interface lock), the audio
// thread calls processReplacing and processEvents (holding the render
// counter); either may set parameters. The engine belongs to the render: a
// parameter set stores its value at once on any thread, and its engine
// reaction runs on the render's side (inside a block, queued for the next
// block start, or at once while the engine is handed over to a load or no
// block has claimed it since the instance was started); its user-interface
// reaction (undo, redraws, files) runs on a user-interface thread that gets
// the user-interface lock or goes to the idle queue (SynthSets.cpp). Loads
// take the engine over between blocks (LoadingScope). Work crosses over as
// command records: the process queue is drained at the start of every
// block, the idle queue by the 25 ms timer (under the user-interface lock;
// on POSIX from the timer's service thread when the host sends no idle
// calls), the host's idle call and, for an instance whose timer is not
// running, the user-interface entry points. The audio thread never starts
// the timer itself; it raises a request that the user-interface side
// serves. UserInterfaceThreads.h tells the threads apart.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/voice/AudioPatchBay.h"
#include "engine/voice/InstrumentHost.h"
#include "engine/voice/VoiceTable.h"
#include "foundation/FileDialog.h"
#include "foundation/FileList.h"
#include "foundation/Lock.h"
#include "foundation/MemC.h"
#include "foundation/Relaxed.h"
#include "foundation/Timer.h"
#include "framework/ECS2.h"
#include "framework/ModuleManager.h"
#include "framework/NoteFreqTable.h"
#include "framework/SynGlo.h"
#include "framework/SynGloIns.h"
#include "framework/SysGlo.h"
#include "framework/UndoRing.h"
#include "plugin/synth/BindingTable.h"
#include "plugin/synth/CmdBuffer.h"
#include "plugin/synth/EPAS.h"
#include "plugin/synth/HostNotices.h"
#include "plugin/synth/PendingSets.h"
#include "plugin/synth/StateChunk.h"
#include "plugin/synth/StolenVoices.h"
#include "plugin/synth/SynthEditorLink.h"
#include "plugin/synth/UserInterfaceLock.h"
#include "plugin/synth/UserInterfaceThreads.h"
#include "plugin/vst/AudioEffectX.h"

class Instrument_c;
class PartGroup_c;
class Tone_c;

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
    // How long a load (and resume, close) waits for another load, a block or
    // a set to finish.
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

    // Holds the user-interface lock for a scope, as a host call does: work of
    // the user-interface side that comes through no dispatcher call (an
    // editor's own, a test acting as the host's user-interface thread) keeps
    // the timer's idle drain on another thread away meanwhile. Never on the
    // audio thread.
    class UserInterfaceScope {
    public:
        explicit UserInterfaceScope(Synth& synth) : hold(synth.userInterfaceLock) {}

    private:
        std::lock_guard<UserInterfaceLock> hold;
    };

    // Hands the engine over from the audio thread for a load (or another
    // change that blocks must not see): takes the user-interface lock, raises
    // the loading flag (blocks then render nothing, sets are kept for later)
    // and waits until no block, event intake or set runs. When that does not
    // happen within kWaitLimitMs, or the thread is inside a block of this
    // instance, the scope is not held: the caller leaves its change undone.
    // At its end the sets kept meanwhile are applied. User-interface side;
    // scopes nest on one thread.
    class LoadingScope {
    public:
        explicit LoadingScope(Synth& synth);
        ~LoadingScope();
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;
        bool isHeld() const { return held; }

    private:
        Synth& synth;
        bool held = false;
        bool raised = false;
        bool lockTaken = false;
    };

    Synth(vst::audioMasterCallback audioMaster, const SynthConfig& config);
    ~Synth() override;

    // numParams for the host: 0 unexposed, else the visible count for one
    // instrument, else stride x (instruments + 1) - 1.
    static int hostParameterCount(const SynthConfig& config);

    // Every opcode but those of the audio thread holds the user-interface
    // lock (SynthDispatch.cpp).
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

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
    // Every module-table instance to its defaults, then fresh program numbers;
    // the instrument the defaults name ("Edit Ins") becomes current.
    void resetModules();
    // Program numbers and fixed sounds of instruments first..end-1.
    void initPrgNumbers(int first, int end);
    void initFxPrgNumbers(int first, int end);
    // The process command 'R' done at once: every instrument and effect unit
    // reset, all notes off, the slot table cleared, queued notes cancelled.
    void resetAll();
    // resume's reset of the engine (under the hand-over): resetAll, every
    // voice, instrument and effect unit started; the next block claims it.
    void restartEngine();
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
    // The block render; called inside the block's render guard only.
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
    bool isLoading() const { return loadingThread.load() != 0; }
    bool isStartupDone() const { return startupDone.load(); }
    // Raises or lowers the loading flag without a load (no thread holds the
    // engine then); the audio thread renders nothing while it is up.
    void setLoading(bool on) { loadingThread.store(on ? kLoadingWithoutThread : 0); }
    void setStartupDone(bool on) { startupDone.store(on); }
    // Waits (in steps) until no block is being rendered; false on the time limit.
    bool waitForRenderIdle();
    // Waits (in steps) until no set is in flight; false on the time limit.
    bool waitForSetsIdle();
    // True while the calling thread holds the engine through a LoadingScope.
    bool holdsEngine() const;
    // True while the calling thread runs a block's commands or renders its
    // instruments (engine work in the block needs no hand-over then).
    bool isRenderingHere() const;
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
    void* getDialogParentWindow() override;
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
    int getInstrumentSetting(int instrument, int para, int fallback) const override;
    bool hasInstrument(int instrument) const override { return instrumentAt(instrument) != nullptr; }
    void setInstrumentActive(int instrument, bool on) override;

    // ---- Host parameters (SynthParams.cpp, SynthParaLinks.cpp; BindingTable.h) ----
    // Host index h addresses binding h % stride of instrument h / stride. An
    // index below 0, of an instrument that is not present or beyond the
    // table is refused: queries answer their defaults, sets change nothing.
    static constexpr int kLinksPerBinding = BindingTable::kLinksPerBinding;
    static constexpr std::size_t kParaNameChars = 32; // texts to the host are cut to these
    static constexpr std::size_t kParaTextChars = 23; // labels and displays
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    // The editor's and the controllers' set of binding `index`.
    void setParameterAutomated(VstInt32 index, float value) override;
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    bool beginEdit(VstInt32 index) override;
    bool endEdit(VstInt32 index) override;
    // The binding table and its links: made by open, freed by close.
    virtual bool allocateParaTables();
    virtual void freeParaTables();
    virtual bool hasParaTables() const;
    // Fills binding `index` (the product's open); false outside the table.
    bool fillPara(int index, const char* name, int instanceCode, Part_c* module, int para, bool excluded,
                  int infoFlag = 0, int pageSelector = 0, int aux = -1, EPAS_c::OnSet onSet = nullptr);
    // The binding, or null outside the table.
    const EPAS_c* getBinding(int index) const;
    int getBindingCount() const { return bindingTable.count(); }
    void setLearnExemptPara(int index) { learnExemptPara = index; }
    int getLearnExemptPara() const { return learnExemptPara; }
    void setUndoRecording(bool on) { undoRecording = on; }
    // Module, parameter and instance behind binding `index` (a binding of
    // instance -1 answers the current instrument); false when unmapped.
    virtual bool findPara(int index, Part_c*& module, int& para, int& instance);
    // findPara's answer as one value.
    ParaTarget lookupPara(int index);
    // Reads through the binding's parameter; 0 (null) when unmapped.
    Parameter_c* getParaPtr(int index);
    int getParaValue(int index);
    int getParaMin(int index);
    int getParaMax(int index);
    int getParaKind(int index);
    int getParaFormat(int index);
    const char* getParaNameList(int index);
    float getParaDefaultNormalized(int index);
    // The module's setValue; false when unmapped.
    bool setParaValue(int index, int value);
    // Normalised value of host index `index`: of its own instrument (hostView)
    // or of the current one; 0 when refused or unmapped.
    // Whose value a read gives: the instrument the host index names, or the
    // current one (the editor's view).
    enum class ParaView { hostIndex, currentInstrument };
    float readParameter(int index, ParaView view);
    virtual float getEditParameter(int index);
    // Display, storable and value texts; "-" when unmapped.
    virtual void getParaText(int index, std::string& out);
    virtual void getParaStoreText(int index, std::string& out);
    virtual void getParaValueText(int index, std::string& out);
    // The parameter's normalised step in a direction (signed); 0 when unmapped.
    float getParaStep(int index, int direction);
    virtual void stepPara(int index, int direction);
    void applyPara(int hostIndex, float value, bool withUndo) override;
    // A controller's module set (moduleSet, no undo record) and the binding's callback.
    virtual void setModulePara(int index, Part_c* module, int instance, int para, float value, bool redrawLinked);
    virtual void setParaFromString(int index, const std::string& text);
    void setParaText(int hostIndex, const std::string& text) override;
    // The editor grabs and releases a control.
    virtual void beginParaEdit(int index);
    virtual void endParaEdit(int index);
    virtual bool isParaExcluded(int index) const;
    virtual int getParaAux(int index) const;
    // Editing `from` redraws `to`; a full list (16) takes no more.
    virtual void linkPara(int from, int to);
    virtual void linkParaPair(int a, int b);
    virtual void linkParaTriple(int a, int b, int c);
    // Every member with every other; the list ends at its first negative entry.
    virtual void linkParaGroup(const int* list);
    virtual void linkSharedBindings(Part_c* module, int instanceCode, int para, int index);
    // Binding `index`'s link list (kLinksPerBinding entries, ended by one below -1); null outside.
    const std::int16_t* getParaLinks(int index) const;
    void resetLinks();
    void notifyParaChange(int code, int set, Part_c* part, int para) override;
    // redrawPara's flag that asks for the control at once, and its links switch.
    static constexpr int kRedrawAtOnce = 1;
    static constexpr bool kWithLinks = true;
    static constexpr bool kAlone = false;
    virtual void redrawPara(int index, int flag, bool withLinks);
    void redrawModulePara(Part_c* part, int set, int para) override;
    void redrawAll() override;
    // True when the product's reaction to a changed parameter is engine work
    // that runs with the module's own reaction on the render's side; the other
    // reactions, and every redraw, belong to the user-interface side.
    virtual bool isAudioSafeReaction(const Part_c* /*module*/, int /*para*/) const { return false; }

    // ---- MIDI intake and voices (SynthMidi.cpp, SynthVoices.cpp) ----
    // Events read from one host list at most; the instruments' queues keep fewer.
    static constexpr int kMaxEventsPerList = 4096;
    static constexpr int kMaxFrameOffset = 1 << 20;
    static constexpr std::uint32_t kNrpnTimeoutMs = 1000;
    using MidiClock = std::uint32_t (*)();
    // MIDI events to the instruments' queues; always 1.
    VstInt32 processEvents(vst::VstEvents* events) override;
    // Channel messages to every instrument that listens, system messages to instrument 0.
    void routeMidi(int frame, const std::uint8_t bytes[3]);
    bool acceptsChannel(int channel, int instrument) const;
    bool acceptsNote(int instrument, const NoteC_c& note) override;
    // NRPN, controller learning and the controller assignments (audio thread).
    void controllerIn(const std::uint8_t bytes[3]) override;
    virtual void applyController(int channel, int controller, int value);
    void sysexIn(const std::uint8_t bytes[3]) override;
    bool isInSysex() const { return inSysex; }
    // One controller event to the host while "MIDI CC Mode" sends.
    virtual void sendMidiOut(int channel, int controller, int value);
    virtual void applyControllerMap(int instrument, int hostIndex);
    virtual void applyAllControllerMaps();
    // A note for the audio thread (process command 'Q' with editorNote, else 'X').
    static constexpr bool kEditorNote = true;
    virtual void queueNote(int instrument, NoteC_c note, bool editorNote);
    virtual void playEditorNote(const NoteC_c& note);
    // The instrument's note-on: the instrument's "Choke" rule around startNoteVoice.
    int noteOn(int instrument, NoteC_c note) override;
    virtual int chokeNoteOn(int instrument, NoteC_c note);
    // Milliseconds of audio up to the instrument's place in its block (the
    // block's start for no instrument): the time of its note events in the
    // voice slot table.
    std::uint32_t audioMilliseconds(int instrument) const;
    // A voice slot for the note (-1: instrument missing or muted, or no slot).
    virtual int startNoteVoice(int instrument, NoteC_c note);
    virtual void startVoice(int instrument, int slot, bool stolen);
    void noteOff(int instrument, NoteC_c note) override;
    void allNotesOff(int instrument) override;
    // Chokes every held or released slot of the instrument.
    virtual void stopNotes(int instrument);
    void stopInstrumentVoices(int instrument) override;
    void freeVoice(int slot) override;
    void stopVoice(int slot) override;
    bool renderFadingVoices(Instrument_c& instrument, int frames) override;
    virtual void signalMidiActivity(int instrument);
    void midiReceived(int instrument) override;
    // Bar length, position and bar index from the host's last time information.
    bool getSongPosition(SongPosition& out) override;
    // The voice object of a slot as the voice operations drive it.
    void setVoiceTone(int slot, Tone_c* tone);
    Tone_c* getVoiceTone(int slot) const;
    // The host parameters of the two MIDI-activity indicators (-1: none).
    void setActivityParas(int first, int second, int stride);
    // The NRPN parser's millisecond clock (null: the system's).
    void setMidiClock(MidiClock clock) { midiClock = clock; }

    // ---- State chunk and program storage (SynthChunk.cpp, SynthProgramStore.cpp) ----
    // A state of this many bytes or more makes no chunk.
    static constexpr int kChunkCapacity = StateChunk::kCapacity;
    // The whole state (bank) or the current instrument's program; 0 and a
    // null pointer when there is none. The data stay valid until the next call.
    VstInt32 getChunk(void** data, bool isPreset) override;
    // A bank whose section chain is broken changes nothing and answers 0.
    VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override;
    // Stores the current parameters, then hands out the slot's block: its
    // size (0 and null when none), -1 for a bad slot, -2 without an out pointer.
    virtual int getProgramData(int slot, void** data);
    virtual int getFxProgramData(int slot, void** data);
    // The slot's stored block (kind as storePrgData); null when there is none.
    const MemC_c* getStoredProgram(int slot, int kind);
    // Replaces and recalls the slot's program: size; -1 without data; 0 for
    // a slot without its instrument.
    virtual int setProgramData(int slot, const void* data, int size, const char* path);
    virtual int setFxProgramData(int slot, const void* data, int size);
    // Copies the data into the slot's block (kind 0 program, 1 effect program) and recalls it.
    int storePrgData(int slot, int kind, const void* data, int size, const char* path);
    // Frees the block and resets the slot's modules to their defaults.
    void clearPrgData(int slot, int kind);
    // Builds the slot's block from the current parameters.
    void storePrgFromPara(int slot, int kind);
    virtual void freeProgramStores();
    virtual void storeInstrumentPrg(int slot);
    virtual void storeFxPrg(int slot);
    virtual bool canStorePrg(int /*slot*/) { return true; }
    // Recall with the engine handed over (a set never interleaves with it);
    // false when nothing was read.
    bool setParaFromPrg(int slot);
    bool setFxParaFromPrg(int slot);
    // Resets the slot's modules, then reads the block's sections into them.
    void readPrgSections(int slot, int kind);
    virtual std::int32_t getTagAlias(std::int32_t tag, const unsigned char* /*section*/) { return tag; }
    // Bytes read of a section no module claims; negative when not read.
    virtual int readForeignSection(std::int32_t /*tag*/, int /*order*/, const unsigned char* /*data*/, int /*size*/,
                                   int /*slot*/)
    {
        return -1;
    }
    // True for an unread program section that is skipped without a message.
    virtual bool ignoreFormatMismatch(std::int32_t /*tag*/, int /*order*/) { return false; }
    // Writes the state into the chunk buffer; the bytes written, 0 for no chunk.
    int buildChunk(unsigned char*& data, const ChunkScope& scope) { return stateChunk.build(data, scope); }
    // Which of a bank's programs and instrument settings are read.
    using BankPrograms = ::BankPrograms;
    // Reads a bank's sections; size, or 0 when a settings set is missing.
    int loadBank(const unsigned char* data, int size, int programBase, int fxBase, BankPrograms programs);
    // True while a bank's sections are read: its programs bring the view they stored.
    bool isReadingBank() const { return readingBank; }
    // True when a bank is damaged (StateChunk::findBankDamage).
    static bool findBankDamage(const unsigned char* data, std::int64_t size, SectionHeader& damaged)
    {
        return StateChunk::findBankDamage(data, size, damaged);
    }
    // A program block's chain is sound (it may end in zero words).
    static bool isWellFormedProgram(const unsigned char* data, std::int64_t size);
    virtual void refreshInstrumentPrg(int instrument);
    virtual void refreshFxPrg(int unit);
    void refreshPrgModules(int slot, int kind);
    virtual void onPrgReset(int /*instrument*/) {}
    virtual void initFxPrgSound(int /*slot*/) {}
    // The product's per-program globals module (its parameter 1 is the program name).
    void setProgramGlobals(Part_c* module) { programGlobals = module; }
    Part_c* getProgramGlobals() const { return programGlobals; }
    // Off while a program is selected, so that the load does not redraw on its own.
    void setRedrawSwitch(bool on) { redrawSwitch = on; }
    bool getRedrawSwitch() const { return redrawSwitch; }

    // ---- Programs, banks and preset folders (SynthPrograms.cpp, SynthFolders.cpp) ----
    // Program names: preset file stems cut to this many characters (the
    // editor and preset files); the host's buffer holds fewer.
    static constexpr int kProgramNameChars = 27;
    // Program requests wait this long after setChunk, and for host kind 6 after open.
    static constexpr std::uint32_t kAfterSetChunkMs = 1000;
    static constexpr std::uint32_t kAfterOpenFruityMs = 1500;
    void setProgram(VstInt32 program) override;
    // Program names to the host, cut to the host's program name length.
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    void setProgramName(char* name) override;
    // The full name of program n of the current instrument ("unknown" when
    // its preset list has no entry n); loads nothing.
    std::string programName(int program);
    virtual void requestProgram(int program);
    virtual void selectPreset(int instrument, int preset);
    // A bank step forces its entry; a bank selection does not.
    static constexpr bool kForceEntry = true;
    static constexpr bool kPlainEntry = false;
    virtual void selectBankEntry(int instrument, int entry, bool force);
    static constexpr bool kNextPreset = true;
    static constexpr bool kPreviousPreset = false;
    virtual void stepPreset(int instrument, bool next);
    // Parameter 1 of the program globals in set = instrument.
    void setPrgName(int instrument, const std::string& name);
    // Points the instrument's bank and preset lists at a file just loaded or saved.
    virtual void rePL(int instrument, const Path_c& path);
    std::string getPresetLoadPath(int instrument) const;
    // Sets "Preset Load Path" without its reaction; nothing for an empty path.
    void setPresetLoadPath(int instrument, const std::string& path);
    // library path \ parent folder name \ file name; the path itself without a library path.
    Path_c relocateToLibrary(const Path_c& path);
    // Tried once per instance: the saved preset into instrument 0.
    virtual void loadStartupPatch();
    // Asks the host to re-read names and values once start-up is done.
    virtual void requestUpdateDisplay();
    // setParameterAutomated without this class's own handling; the host's
    // notice kept while the timer's idle drain holds the user-interface lock.
    void automateForHost(int index, float value);
    virtual void backupPrg();
    virtual void restorePrg();
    virtual void rememberBankPreset(int instrument);
    virtual void clearBankPresetMemo();
    virtual void applyBankIndex(int instrument);
    void initModuleFolder(const std::string& moduleName) override;
    void moduleFileDialog(Part_c* module, int set, int command, const std::string& name) override;
    bool beginModuleChange() override;
    void endModuleChange() override;
    // Where preset banks and module folders live; by default the plug-in file's folder.
    void setDataFolder(const Path_c& folder) { dataFolder = folder; }
    Path_c getDataFolder() const;
    // data folder \ product name + " Banks": its sub-folders are the banks.
    Path_c getBankRoot() const;
    // Points every instrument's bank list at the bank root and its preset
    // list at its "Bank" (the product sets the lists' filters first).
    void initPresetLists();
    // The bank number program changes and bank steps start from.
    int getCurrentBank() const { return currentBank; }
    bool isMemoSet() const { return memoSet; }
    bool isImportedSinceMemo() const { return importedSinceMemo; }

    // ---- FXP preset files (SynthFxp.cpp) ----
    // Writes the instrument's program as a preset file (through a temporary file).
    virtual void exportPatch(int instrument, const std::string& path);
    // Loads a preset file into the instrument; the bytes loaded, 0 when nothing was.
    virtual int importPatch(int instrument, const std::string& path);
    // "Could not load this preset!\n" and the path, shortened past 48 characters.
    static std::string presetLoadErrorText(const std::string& path);
    // The host parameter that preset files pulse (1.0, then 0.0) so that a
    // recording host sees a change; -1: none. The product sets it at open.
    void setPresetPulsePara(int hostIndex) { presetPulsePara = hostIndex; }
    int getPresetPulsePara() const { return presetPulsePara; }

    // ---- Settings services (SynthServices.cpp, SynthSoloMute.cpp) ----
    // The framework's reactions to a changed setting; para -1: all of the instance's.
    virtual void onParaChanged(int instance, Part_c* module, int para);
    // Runs the on-set callback of every binding that has one.
    virtual void runOnSetCallbacks();
    virtual void setCurInstrument(int instrument);
    // The info countdown, once per idle drain.
    virtual void tickInfo();
    // Editor keys 11-14 step presets; true when used.
    virtual bool onKey(int key);
    // Solo and mute of instrument n or of effect unit n.
    static constexpr bool kOfEffectUnit = true;
    static constexpr bool kOfInstrument = false;
    int getSolo(int instrument, bool effect) const;
    int getMute(int instrument, bool effect) const;
    void setSolo(int instrument, bool effect, int value);
    void setMute(int instrument, bool effect, int value);
    // After the "Solo" or "Mute" of n changed: solo mutes the others, the last solo gone restores the mutes.
    void toggleSoloMute(int n, bool isSolo, int first, int last, bool effect);
    int getSoloCount() const { return soloCount; }
    static int getNoteDisplayIndex(const NoteC_c& note) { return note.channel; }
    // Host tempo, bar length and position; true while the transport plays.
    bool getBarTiming(int& barLength, int& offset, int& numerator, int& denominator, int& bar);
    // Varies the listed host parameters (ended by a negative entry) of one instrument.
    void randomizeParas(int instrument, const int* list);
    float queryOtherInstruments(int n, float value);
    virtual float queryInstrument(int /*instrument*/, float /*value*/) { return 0.0f; }
    static void showError(const char* caption, const char* text);
    virtual void editorEndTracking();
    virtual void showParaInfo(int /*hostIndex*/) {}
    // The editor's current zoom index; -1 without an editor.
    virtual int getEditorZoom() const;
    // The editor re-evaluates its pages.
    virtual void refreshEditorPages();
    float getTuneOffset() const override { return tuneOffset; }
    // The master tuning's factor on every frequency (1.0 at 440.0 Hz),
    // derived from the one stored offset.
    float getTuneFactor() const;
    int getInfoCountdown() const { return infoCountdown; }
    void capInfoCountdown(int limit) { infoCountdown = std::min(infoCountdown, limit); }

    // ---- Product hooks ----
    virtual void initControllerMap() {}
    // Inside every block, before the instruments (the product's wave mixes
    // asked for meanwhile).
    virtual void prepareEngineBlock() {}
    // Around the instruments' render, when they have work (the read bracket
    // on the product's wave mixes).
    virtual void beginEngineRender() {}
    virtual void endEngineRender() {}
    // After a full refresh of the rows (a reaction queue that ran over): the
    // product's engine state derived from instrument `instance`'s program.
    virtual void refreshEngineState(int /*instance*/) {}
    // After every sample-rate change.
    virtual void updateGlobalMods() {}
    // Binds the product's output bus to the output pointer cache.
    virtual void getInputBuffer() {}
    // initPrgSound for each program slot first..end-1.
    virtual void initPrgSounds(int first, int end);
    virtual void initFxPrgSounds(int /*first*/, int /*end*/) {}

    // ---- Editor hooks (SynthEditorLink.cpp: to the registered editor; nothing without one) ----
    // The editor registers itself (null: none); it outlives the synth.
    void setEditorLink(SynthEditorLink_i* link);
    SynthEditorLink_i* getEditorLink() const;
    virtual void applyEditorResolution(int resolution);
    virtual void flipEditorFrame();
    // A control slot (host index) and every slot to be redrawn; a flag asks for the control at once.
    virtual void markEditorDirty(int slot, int flag);
    virtual void markEditorAllDirty();
    // The editor's keyboard shows a key down or up. Called on the audio
    // thread: the editor keeps it for its idle and draws nothing here.
    static constexpr bool kNoteDown = true;
    static constexpr bool kNoteUp = false;
    virtual void showEditorNote(const NoteC_c& note, bool down);
    // A control edited with the right button passes its change on (data may
    // be null); the framework edits no further parameter.
    virtual void groupEdit(int /*index*/, PSUData_i* /*data*/) {}
    // The mouse entered the editor's control of binding `index`.
    virtual void controlEntered(int /*index*/) {}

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
    class EngineRender;
    // Ready (after a fresh look when it was not) and every output bound.
    bool canRender();
    // The render guard of one host call (SynthAudio.cpp).
    class BlockScope;
    // Marks the calling thread as the one rendering for a scope.
    class RenderingHere {
    public:
        explicit RenderingHere(Synth& synth);
        ~RenderingHere();
        RenderingHere(const RenderingHere&) = delete;
        RenderingHere& operator=(const RenderingHere&) = delete;

    private:
        Synth& synth;
        std::uintptr_t outer;
    };
    // True when outputs[0..channels-1] are the cached pointers.
    bool sameOutputPointers(float* const* outputs, int channels) const;

    // Programs, presets and settings services.
    std::unique_ptr<MemC_c>* programBlock(int slot, int kind);
    bool isStoredRow(const ModuleRow& row, int kind) const;
    bool belongsToInstrument(const Part_c* part, int instrument) const;
    bool recallHandedOver(int slot, int kind);
    // Bytes read of one program section; negative when the recall stops.
    int readProgramSection(const unsigned char* section, const SectionHeader& header, int available, int slot,
                           int kind);
    int setBankChunk(const unsigned char* data, int size);
    // A copy of the bytes in hostProgramChunk; null when it cannot be made.
    void* keepForHost(const unsigned char* bytes, int size);
    int clampInstrument(int instrument) const;
    void pulsePresetPara(float value);
    int readPresetFile(int instrument, const std::string& path);
    void reactToSystemSetting(int para);
    void reactToSynthSetting(int para);
    void reactToInstrumentSetting(int instance, int para);
    void reactToPresetPath(int instance, int para);
    void updateTuning();
    void updateCcMode();
    void recountSolo();

    // ---- Stolen voices (SynthVoices.cpp) ----
    // The owner of every slot (-1: free), taken before a note-on.
    using SlotOwners = std::array<int, VoiceTable_c::kCapacity>;
    SlotOwners slotOwners() const;
    // The voices whose slot the note-on freed, or gave the new note afresh,
    // while they sounded: each fades out (quick stop) for its instrument.
    void fadeStolenVoices(const SlotOwners& before, int slot, bool takenOver);
    // Gives a slot whose voice still fades an idle voice object in its place
    // (the fading one moves to the idle one's free slot); false when none is idle.
    bool freeSlotVoice(int slot);
    // The note waits in its slot while the slot's voice fades in a short ramp.
    void waitForSlotVoice(int instrument, int slot, const NoteC_c& note);
    // Starts the note waiting in the slot once its voice has faded; false
    // when none waits or it was choked meanwhile.
    bool startWaitingNote(int slot);
    void startTone(Instrument_c* owner, int slot, const NoteC_c& note, bool stolen);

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
    // Held by the host's user-interface calls, the timer's idle drain and any
    // user-interface work that another user-interface thread must not do at
    // once (the undo ring, a set's reactions, loads); a set only tries it.
    UserInterfaceLock userInterfaceLock;
    HostNotices hostNotices;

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
    // Audio thread: every unchanged flag is set (the host kept its pointers
    // for a block), and every output of the layout has a pointer.
    bool outputsSteady = false;
    bool outputsBound = false;
    int checkedChannels = 0; // the channels the last full output check covered
    std::vector<float> internalInputs[2];
    const float* inputChannels[2] = {nullptr, nullptr};

    std::vector<ModuleRow> rows;
    int rowCount = 0;

    std::vector<FileList_c> presetLists;
    std::vector<FileList_c> bankLists;
    FileList_c noFileList; // answered before the lists exist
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
    UserInterfaceThreads userInterfaceThreads;
    // The thread running a block's commands or instruments (0: none).
    std::atomic<std::uintptr_t> renderingThread{0};
    // The thread holding the engine through a LoadingScope (0: none).
    static constexpr std::uintptr_t kLoadingWithoutThread = 1;
    std::atomic<std::uintptr_t> loadingThread{0};
    // Sets storing their value or running their engine reaction now.
    std::atomic<int> setsInFlight{0};
    // Raised by the first block after the instance is started: engine work
    // from other threads is queued from then on (until the next start).
    std::atomic<bool> renderClaimed{false};
    // The thread running engine work before any block claimed the engine (0: none).
    std::atomic<std::uintptr_t> engineTurnOwner{0};
    // A reaction could not be queued: the next block refreshes every row.
    std::atomic<bool> engineRefreshPending{false};
    // Raised while a block renders the instruments: the guard of every module they run.
    std::atomic<bool> engineRendering{false};
    PendingSets pendingSets;
    std::atomic<bool> validSampleRate{false};
    std::atomic<bool> startupDone{false};
    // Set by the first mains-on: no block renders before the host starts the instance.
    std::atomic<bool> resumedOnce{false};
    // The layout check (audio thread) asks the user-interface side to redraw.
    std::atomic<bool> layoutRedrawPending{false};

    std::uint32_t openTime = 0;
    // Read by the MIDI intake on the audio thread.
    Relaxed<int> currentInstrument{0};
    int touchedPara = -1;
    int editorResolutionCountdown = -1;
    bool inSysex = false;

    std::atomic<std::int64_t> framesProcessed{0};
    double samplePosition = 0.0;
    vst::VstTimeInfo timeInfoCopy{};
    bool tempoSeen = false;
    bool transportPlaying = false;

    // The host tempo, shared by every instance of the process.
    static std::atomic<double> sHostTempo;

    // Host parameters and MIDI (SynthParams.cpp, SynthMidi.cpp, SynthVoices.cpp).
    struct NrpnState {
        int high = -1; // parameter number parts, -1: none
        int low = -1;
        bool timed = false; // the number waits for its data entry since `time`
        std::uint32_t time = 0;
        int dataHigh = 0;
    };
    // ---- How a set travels (SynthSets.cpp) ----
    // One module set: the host index (redraws, undo, keeping it during a
    // load), the target, the value (normalised, an integer or a text),
    // redrawPara's flag, whether the undo ring records it, and whether a
    // controller made it (controllers reach excluded bindings too).
    enum class SetForm { normalized, integer, text };
    struct SetRequest {
        SetRequest(int hostIndex, Part_c* module, int instance, int para)
            : hostIndex(hostIndex), module(module), instance(instance), para(para)
        {
        }
        int hostIndex;
        Part_c* module;
        int instance;
        int para;
        SetForm form = SetForm::normalized;
        float value = 0.0f;
        int integer = 0;
        const std::string* text = nullptr;
        int redrawFlag = 0;
        bool withUndo = false;
        bool fromController = false;
    };
    enum class SetResult { applied, kept, refused };
    // Stores the value at once and routes the reactions. Kept: another
    // thread's load holds the engine and the set waits in PendingSets (a
    // normalised one) or is made again under a load of the caller's own (an
    // integer or a text). Refused: nothing to set, or the instance is closed.
    SetResult moduleSet(const SetRequest& request);
    // moduleSet, made again under a LoadingScope when another thread's load kept it out.
    SetResult setOrWaitForLoad(const SetRequest& request);
    // The engine's reaction to a stored value: the module's own (links,
    // wave mixes), its row's update, and the product's reaction when it is
    // audio work.
    void runEngineReaction(Part_c* module, int instance, int para);
    // Runs it here when this thread may touch the engine now, else queues it
    // for the next block's start (process command kCmdParaReaction).
    void routeEngineReaction(Part_c* module, int instance, int para);
    // The user-interface reaction: undo record and the product's reaction
    // when it is not audio work, here on a user-interface thread that gets
    // the user-interface lock, else through the idle queue; then the redraw
    // request.
    void routeUserInterfaceReaction(const SetRequest& request, float oldValue, float newValue);
    // Stores a request's value (no reaction); false when there is no such parameter.
    static bool storeValue(const SetRequest& request);
    // Posts an undo record of a change made on another thread (idle command kCmdRecordUndo).
    void postUndoRecord(int hostIndex, float oldValue, float newValue);
    void recordPostedUndo(const CmdRecord& record);
    // True when the calling thread may do user-interface work now: a
    // user-interface thread outside any block of this instance.
    bool onUserInterfaceSide() const;
    // At the start of a block: the full engine refresh a reaction queue that
    // ran over asks for (the rows' reactions to all their parameters).
    void refreshEngineReactions();
    // Applies the sets kept while a load held the engine.
    void applyParkedSets();
    // The right to run engine work on this thread now (SynthHandOver.cpp).
    class EngineTurn;
    // Counts a set in flight; a load waits for none to be in flight (SynthHandOver.cpp).
    class SetGate;
    // The settings that save themselves or read files when set (system
    // settings, controller assignments, tuning): they react on the
    // user-interface side only (a set from elsewhere posts idle command 29).
    bool setsOnUserInterfaceOnly(const Part_c* module) const;
    // After a text or string set (whose reactions moduleSet routed): the
    // host's display (Live) and the binding's instrument selected.
    void paraChangeNotice(const EPAS_c& binding);
    // Automating a binding of another instrument makes that instrument current.
    void selectBindingInstrument(const EPAS_c& binding);
    // Instances of the module's row that belong to the instrument.
    void updateRow(int code, int instance, Part_c* module, int para);
    void deferRedraw();
    // The binding of host index h and its instrument; -1 when refused.
    int bindingOf(int hostIndex, int& instrument) const
    {
        return bindingTable.bindingOf(hostIndex, instrumentCount, instrument);
    }
    bool parseNrpn(int channel, int controller, int value, int& number, int& data);
    void setNotesOn(int instrument);
    std::uint32_t midiNow() const;

    BindingTable bindingTable;
    int learnExemptPara = -1;
    bool undoRecording = true;
    std::array<NrpnState, kMidiChannels> nrpn{};
    MidiClock midiClock = nullptr;
    std::array<Tone_c*, VoiceTable_c::kCapacity> voiceTones{};
    StolenVoices stolenVoices;
    int activityParas[2] = {-1, -1};
    int activityStride = -1;
    vst::VstMidiEvent midiOutEvent{};
    vst::VstEvents midiOutList{};

    // Programs, presets and settings services.
    std::vector<std::unique_ptr<MemC_c>> programStores;
    std::vector<std::unique_ptr<MemC_c>> fxProgramStores;
    StateChunk stateChunk{*this};
    std::vector<unsigned char> programBackup;
    // The program chunk the host was given, valid until its next getChunk.
    std::vector<unsigned char> hostProgramChunk;
    Part_c* programGlobals = nullptr;
    int presetPulsePara = -1;
    Path_c dataFolder;
    bool redrawSwitch = true;
    bool setChunkSeen = false;
    bool readingBank = false;
    std::uint32_t setChunkTime = 0;
    bool displayRequestRunning = false;
    int currentBank = 0;
    int rememberedBank = -1;
    int rememberedPreset = -1;
    bool memoSet = false;
    bool importedSinceMemo = false;
    int soloCount = 0;
    int fxSoloCount = 0;
    // The master tuning the voices read at their note starts, in pitch units
    // (log2 of the ratio / 4): one value, so a note starts with one tuning.
    Relaxed<float> tuneOffset{0.0f};
    int ccModeMemory = 0;
    int infoCountdown = 0;

    // Held from beginModuleChange to endModuleChange.
    std::optional<LoadingScope> moduleChange;

    // Last: destroyed first, so that the editor lets go of the synth in time.
    EditorLinkSlot editorLink;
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
