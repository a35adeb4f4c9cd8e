// The settings store on POSIX: one file per value, named after the value
// (lower-cased, since registry names ignore case), holding its UTF-8 text.
#include "foundation/Registry.h"

#include "foundation/Strings.h"
#include "foundation/UserFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Longer files cannot hold a readable value; they are not read at all.
constexpr std::size_t kMaxValueFileBytes = 65536;

// MORVA_SETTINGS_DIR overrides both stores, split into user and machine subfolders; otherwise user
// values go under XDG_CONFIG_HOME or else HOME/.config, and an empty result, when neither is set,
// makes writeValue refuse.
std::string storeFolder(bool machine)
{
    const char* dir = std::getenv("MORVA_SETTINGS_DIR");
    if (dir && *dir)
        return std::string(dir) + (machine ? "/machine" : "/user");
    if (machine)
        return "/etc/xdg/Vostrak";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config)
        return std::string(config) + "/Vostrak";
    const char* home = std::getenv("HOME");
    return (home && *home) ? std::string(home) + "/.config/Vostrak" : std::string();
}

// Every byte other than a-z, 0-9, '_' and '-' becomes %XX, so a name can hold no '/' or '.' and
// never leaves the folder: "Last Path" becomes "last%20path". An empty name becomes "@", which no
// other name yields since '@' is escaped.
std::string valueFile(bool machine, const std::string& valueName)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name = valueName;
    strToLower(name);
    std::string file = name.empty() ? "@" : "";
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            file += static_cast<char>(c);
        } else {
            file += '%';
            file += kHex[c >> 4];
            file += kHex[c & 0x0F];
        }
    }
    return storeFolder(machine) + "/" + file;
}

bool makeFolders(const std::string& folder)
{
    // Creates each prefix ending before a '/', starting at index 1 so a leading '/' gives no empty
    // part; an existing folder counts as made. "/a/b" makes "/a", then "/a/b".
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// The text as the system would store it: through UTF-16 and back.
bool normalise(const std::string& text, std::string* out)
{
    // A text that does not convert is refused, for reading and writing alike.
    const WideBlock wide(utf8ToWide(text));
    if (!wide)
        return false;
    *out = wideToUtf8(wide.get());
    return true;
}

bool readValue(bool machine, const std::string& valueName, std::string* out)
{
    // A FIFO or device in the store's folder must not hold the read up.
    std::vector<unsigned char> bytes;
    if (readUserFile(valueFile(machine, valueName), kMaxValueFileBytes, bytes) != FileRefusal::kNone)
        return false;
    std::string content(bytes.begin(), bytes.end());
    // The value ends at its first NUL, as a stored string does.
    content.resize(std::char_traits<char>::length(content.c_str()));
    if (utf16ByteLength(content) > kRegMaxReadBytes)
        return false;
    return normalise(content, out);
}

bool writeValue(bool machine, const std::string& valueName, const std::string& text)
{
    static std::atomic<unsigned> sTempCounter{0};
    std::string stored;
    const std::string folder = storeFolder(machine);
    if (folder.empty() || !normalise(text, &stored) || !makeFolders(folder))
        return false;
    const std::string target = valueFile(machine, valueName);
    // Process id and counter keep writers in other processes and threads apart, and the '.' keeps
    // the temporary name from matching any value file.
    const std::string temp = folder + "/.tmp" + std::to_string(getpid()) + "_" + std::to_string(sTempCounter++);
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(stored.data(), 1, stored.size(), file) == stored.size();
    // The rename replaces the value in one step within the folder, so a reader sees the old or the
    // new text whole; on any failure the temporary file is removed.
    if (std::fclose(file) != 0 || !written || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool deleteValue(bool machine, const std::string& valueName)
{
    // False also when the value does not exist.
    return std::remove(valueFile(machine, valueName).c_str()) == 0;
}
} // namespace

bool readRegString(const std::string& valueName, std::string* out)
{
    if (!out)
        return false;
    out->clear();
    // The user store is asked first, the machine store only when that read fails; out is cleared
    // so a failed read leaves it empty.
    return readValue(false, valueName, out) || readValue(true, valueName, out);
}

bool writeRegString(const std::string& valueName, const std::string& text)
{
    // Only the user store; the Machine forms below write the other one.
    return writeValue(false, valueName, text);
}

bool deleteRegValue(const std::string& valueName)
{
    return deleteValue(false, valueName);
}

bool writeRegStringMachine(const std::string& valueName, const std::string& text)
{
    return writeValue(true, valueName, text);
}

bool deleteRegValueMachine(const std::string& valueName)
{
    return deleteValue(true, valueName);
}
