// Preset files: one instrument's program data in an FXP file. Export writes
// the current program (through a temporary file that is then renamed over
// the target); import checks that the file comes from this plug-in or an
// accepted relative and that it holds the whole chunk it announces, then
// loads it. Both point the instrument's lists at the file and pulse the
// preset-pulse parameter so that a recording host sees a change.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/File.h"
#include "foundation/UserFile.h"
#include "framework/SaveTarget.h"
#include "plugin/synth/FileReplace.h"
#include "plugin/synth/FxpFile.h"
#include "plugin/synth/Synth.h"

namespace {

constexpr std::size_t kShortenAbove = 48;
constexpr std::size_t kShownHead = 16;
constexpr std::size_t kShownTail = 29;
constexpr const char* kTempSuffix = ".tmp";

} // namespace

std::string Synth::presetLoadErrorText(const std::string& path)
{
    std::string shown = path;
    if (shown.size() > kShortenAbove)
        shown = shown.substr(0, kShownHead) + "..." + shown.substr(shown.size() - kShownTail);
    return "Could not load this preset!\n" + shown;
}

void Synth::pulsePresetPara(float value)
{
    if (presetPulsePara >= 0)
        automateForHost(presetPulsePara, value);
}

void Synth::exportPatch(int instrument, const std::string& path)
{
    // The file holds the sound as it is: the name comes without the start-up
    // load a host's name query may run, which would replace the program.
    const std::string name = programName(getCurrentProgram());
    void* data = nullptr;
    const int size = getProgramData(instrument, &data);
    const std::string temp = path + kTempSuffix;
    // The new file is renamed over the target: whatever stands there must be
    // a regular file, and so must the temporary one.
    if (size <= 0 || data == nullptr || path.empty() || !confirmSaveTarget(path) || !confirmSaveTarget(temp))
        return;
    unsigned char header[kFxpHeaderBytes];
    writeFxpHeader(header, cEffect.uniqueID, name, size);
    File_c file;
    if (!file.open(temp, File_c::kForWriting, File_c::kBinary))
        return;
    const bool written = file.write(header, kFxpHeaderBytes) && file.write(data, size);
    file.close();
    if (!written || !replaceFile(temp, path)) {
        removeFile(temp);
        return;
    }
    rePL(instrument, Path_c(path));
    setPresetLoadPath(currentInstrument, path);
    pulsePresetPara(1.0f);
    pulsePresetPara(0.0f);
}

int Synth::readPresetFile(int instrument, const std::string& path)
{
    // A preset holds one program, which is never larger than a whole bank.
    std::vector<unsigned char> file;
    if (readUserFile(path, kFxpHeaderBytes + kChunkCapacity, file) != FileRefusal::kNone ||
        file.size() < kFxpIdOffset + 4 || !isAcceptedId(readBe32(file.data() + kFxpIdOffset)) ||
        file.size() < kFxpHeaderBytes)
        return 0;
    unsigned char header[kFxpHeaderBytes];
    std::memcpy(header, file.data(), kFxpHeaderBytes);
    const std::int32_t n = fxpChunkSize(header);
    if (n <= 0 || static_cast<std::size_t>(n) > file.size() - kFxpHeaderBytes)
        return 0;
    const int result = setProgramData(instrument, file.data() + kFxpHeaderBytes, n, path.c_str());
    importedSinceMemo = true;
    return result;
}

int Synth::importPatch(int instrument, const std::string& path)
{
    if (path.empty())
        return 0;
    pulsePresetPara(1.0f);
    int result = 0;
    try {
        result = readPresetFile(instrument, path);
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    if (result > 0) {
        setPresetLoadPath(instrument, path);
        rePL(instrument, Path_c(path));
    }
    pulsePresetPara(1.0f);
    pulsePresetPara(0.0f);
    return result > 0 ? result : 0;
}
