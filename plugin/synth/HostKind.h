// Which host the plug-in runs in, from the host's product and vendor strings.
// Several parts of the plug-in adapt to a host kind (output check, idle
// drains, parameter and program timing, display updates).
#pragma once

enum HostKind : int {
    kHostCubase = 0, // also Cubasis, Nuendo
    kHostProTools = 1,
    kHostLogic = 2,
    kHostOrion = 4,
    kHostLive = 5,
    kHostFruity = 6,
    kHostMakingWaves = 8,
    kHostMultitrackStudio = 9,
    kHostSingerSongWriter = 10,
    kHostCakewalk = 11,
    kHostSamplitude = 12,
    kHostTracktion = 13,
    kHostGarageBand = 14,
    kHostReaper = 15,
    kHostReceptor = 16,
    kHostChainer = 17,
    kHostFxTeleport = 18,
    kHostKore = 19,
    kHostUnknown = 20,
};

struct HostIdentity {
    int kind = kHostUnknown;
    int version = 0;
};

// Tests the table's prefixes in order, a later match overriding an earlier
// one; reportedVersion stands unless a row names a version. Null texts count
// as empty.
HostIdentity identifyHost(const char* product, const char* vendor, int reportedVersion);
