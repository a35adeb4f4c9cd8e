/*
 * Tests identifyHost, which takes a host's product and vendor strings with its reported version
 * and returns a HostIdentity of kind and version. The kind comes from case-sensitive prefixes of
 * the product or from the vendor, and null strings count as empty.
 */
#include "plugin/synth/HostKind.h"

#include <gtest/gtest.h>

namespace {

TEST(HostKind, ProductAndVendorPrefixesGiveTheKind)
{
    struct Row {
        const char* product;
        const char* vendor;
        int kind;
        int version; // the host reports 7
    };
    // Every row reports version 7; only SingerSongWriter products 9 to 12 take their version from
    // the name instead, while 13 keeps 7. A match must start the product name, so "My Cubase" is
    // unknown, and vendor "Muse Research" gives Receptor even for a Cubase product name.
    const Row rows[] = {
        {"Cubase VST", "Steinberg", kHostCubase, 7},
        {"Cubasis", "", kHostCubase, 7},
        {"Nuendo 4", "Steinberg", kHostCubase, 7},
        {"ProTools", "Avid", kHostProTools, 7},
        {"Live 9", "Ableton", kHostLive, 7},
        {"Fruity Wrapper", "Image-Line", kHostFruity, 7},
        {"Orion Platinum", "Synapse", kHostOrion, 7},
        {"Logic Pro", "Apple", kHostLogic, 7},
        {"Making Waves Studio", "", kHostMakingWaves, 7},
        {"MultitrackStudio", "", kHostMultitrackStudio, 7},
        {"SingerSongWriter", "Magix", kHostSingerSongWriter, 7},
        {"SingerSongWriter9", "Magix", kHostSingerSongWriter, 9},
        {"SingerSongWriter10 Pro", "Magix", kHostSingerSongWriter, 10},
        {"SingerSongWriter11", "Magix", kHostSingerSongWriter, 11},
        {"SingerSongWriter12", "Magix", kHostSingerSongWriter, 12},
        {"SingerSongWriter13", "Magix", kHostSingerSongWriter, 7},
        {"Cakewalk VST Wrapper", "Cakewalk", kHostCakewalk, 7},
        {"Samplitude", "Magix", kHostSamplitude, 7},
        {"Tracktion", "Mackie", kHostTracktion, 7},
        {"GarageBand", "Apple", kHostGarageBand, 7},
        {"Receptor", "", kHostReceptor, 7},
        {"Anything", "Muse Research", kHostReceptor, 7},
        {"Cubase", "Muse Research", kHostReceptor, 7}, // the vendor's rule comes later
        {"REAPER", "Cockos", kHostReaper, 7},
        {"Chainer", "XLutop", kHostChainer, 7},
        {"FX Teleport Server", "FXpansion", kHostFxTeleport, 7},
        {"Kore Player", "Native Instruments", kHostKore, 7},
        {"cubase", "", kHostUnknown, 7}, // prefixes are case-sensitive
        {"My Cubase", "", kHostUnknown, 7},
        {"Reaper", "", kHostUnknown, 7},
        {"", "", kHostUnknown, 7},
        {"vsthost", "Morva Project", kHostUnknown, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.product) + " / " + row.vendor);
        const HostIdentity identity = identifyHost(row.product, row.vendor, 7);
        EXPECT_EQ(identity.kind, row.kind);
        EXPECT_EQ(identity.version, row.version);
    }
}

// A vendor alone still identifies Receptor, and a product alone still identifies REAPER.
TEST(HostKind, MissingStringsCountAsEmpty)
{
    EXPECT_EQ(identifyHost(nullptr, nullptr, 3).kind, kHostUnknown);
    EXPECT_EQ(identifyHost(nullptr, "Muse Research", 3).kind, kHostReceptor);
    EXPECT_EQ(identifyHost("REAPER", nullptr, 3).kind, kHostReaper);
}

} // namespace
