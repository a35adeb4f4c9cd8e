/*
 * Maps the host's product and vendor strings to a host kind and version by testing every row of a
 * prefix table against one of the two strings. Each matching row sets the kind, and a row naming a
 * version also replaces the reported one, so the last matching row decides the kind.
 */
#include "plugin/synth/HostKind.h"

#include <cstring>

namespace {

constexpr int kKeepVersion = -1;

struct HostRule {
    const char* prefix;
    bool ofVendor; // the prefix is tested on the vendor string
    int kind;
    int version; // kKeepVersion: the host's own
};

// In testing order; a later match overrides an earlier one.
constexpr HostRule kHostRules[] = {
    {"Cubase", false, kHostCubase, kKeepVersion},
    {"Cubasis", false, kHostCubase, kKeepVersion},
    {"Nuendo", false, kHostCubase, kKeepVersion},
    {"ProTools", false, kHostProTools, kKeepVersion},
    {"Live", false, kHostLive, kKeepVersion},
    {"Fruity", false, kHostFruity, kKeepVersion},
    {"Orion", false, kHostOrion, kKeepVersion},
    {"Logic", false, kHostLogic, kKeepVersion},
    {"Making Waves", false, kHostMakingWaves, kKeepVersion},
    {"MultitrackStudio", false, kHostMultitrackStudio, kKeepVersion},
    {"SingerSongWriter", false, kHostSingerSongWriter, kKeepVersion},
    {"SingerSongWriter9", false, kHostSingerSongWriter, 9},
    {"SingerSongWriter10", false, kHostSingerSongWriter, 10},
    {"SingerSongWriter11", false, kHostSingerSongWriter, 11},
    {"SingerSongWriter12", false, kHostSingerSongWriter, 12},
    {"Cakewalk", false, kHostCakewalk, kKeepVersion},
    {"Samplitude", false, kHostSamplitude, kKeepVersion},
    {"Tracktion", false, kHostTracktion, kKeepVersion},
    {"GarageBand", false, kHostGarageBand, kKeepVersion},
    {"Receptor", false, kHostReceptor, kKeepVersion},
    {"Muse Research", true, kHostReceptor, kKeepVersion},
    {"REAPER", false, kHostReaper, kKeepVersion},
    {"Chainer", false, kHostChainer, kKeepVersion},
    {"FX Teleport Server", false, kHostFxTeleport, kKeepVersion},
    {"Kore", false, kHostKore, kKeepVersion},
};
static_assert(sizeof kHostRules / sizeof kHostRules[0] == 25, "one row per prefix");

bool startsWith(const char* text, const char* prefix)
{
    // Only as many characters as the prefix has are compared, so the text may run on; an empty
    // text matches no prefix of this table.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

HostIdentity identifyHost(const char* product, const char* vendor, int reportedVersion)
{
    // Null strings become empty, which no row matches, so the result is then kHostUnknown with the
    // reported version.
    const char* productText = product != nullptr ? product : "";
    const char* vendorText = vendor != nullptr ? vendor : "";
    HostIdentity identity;
    identity.version = reportedVersion;
    for (const HostRule& rule : kHostRules) {
        // No match stops the loop: for product "SingerSongWriter10 X" the plain row sets the kind
        // and the "SingerSongWriter10" row then sets version 10, and a vendor starting with "Muse
        // Research" makes the kind kHostReceptor over any earlier product match.
        if (!startsWith(rule.ofVendor ? vendorText : productText, rule.prefix))
            continue;
        identity.kind = rule.kind;
        if (rule.version != kKeepVersion)
            identity.version = rule.version;
    }
    return identity;
}
