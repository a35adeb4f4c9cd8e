/*
 * Checks the registry string functions against a per-user store and a per-machine store; a read
 * takes the user's value and falls back to the machine's. RegistryTest hands out value names
 * through testValueName and, in TearDown, deletes every name it handed out from both stores.
 * readOrMissing starts its output as stale, so a failed read shows what the function left in the
 * output.
 */
#include "foundation/Path.h"
#include "foundation/Registry.h"

#include "foundation/TestValueNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Value names of one test, removed from both stores afterwards.
class RegistryTest : public ::testing::Test {
protected:
    std::string name(const std::string& base)
    {
        names.push_back(testValueName(base));
        return names.back();
    }
    void TearDown() override
    {
        for (const std::string& n : names) {
            deleteRegValue(n);
            deleteRegValueMachine(n);
        }
    }

private:
    std::vector<std::string> names;
};

std::string readOrMissing(const std::string& valueName)
{
    std::string out = "stale";
    // A failed read wraps the output as <missing:...>, so an emptied output reads <missing:>.
    return readRegString(valueName, &out) ? out : "<missing:" + out + ">";
}

TEST_F(RegistryTest, WriteReadRoundTrip)
{
    const std::string texts[] = {"C:\\Presets", "",
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e \xF0\x9D\x84\x9E",
                                 "a b  c"};
    const std::string value = name("RoundTrip");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(writeRegString(value, text));
        EXPECT_EQ(readOrMissing(value), text);
    }
    // Value names ignore case, as the registry's do.
    std::string lower = value;
    // This lower-cases ASCII letters only; a read under the new name must still find the last text
    // written.
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    EXPECT_EQ(readOrMissing(lower), texts[3]);
}

TEST_F(RegistryTest, MissingValueEmptiesTheOutput)
{
    EXPECT_EQ(readOrMissing(name("NeverWritten")), "<missing:>");
    EXPECT_FALSE(readRegString(name("NoOutput"), nullptr));
}

TEST_F(RegistryTest, UserStoreWinsAndMachineStoreIsTheFallBack)
{
    const std::string value = name("Scope");
    // A value held only in the machine store is read from there.
    ASSERT_TRUE(writeRegStringMachine(value, "machine"));
    EXPECT_EQ(readOrMissing(value), "machine");

    ASSERT_TRUE(writeRegString(value, "user"));
    EXPECT_EQ(readOrMissing(value), "user");

    // The write went to the user's store only.
    ASSERT_TRUE(deleteRegValue(value));
    EXPECT_EQ(readOrMissing(value), "machine");
}

TEST_F(RegistryTest, ValuesUpTo16383UnitsWithTheNulAreReadable)
{
    const std::string value = name("Long");
    // 16382 characters plus the terminating NUL make 16383 units, the most a read accepts. One
    // character more and the read fails with an emptied output.
    ASSERT_TRUE(writeRegString(value, std::string(16382, 'x')));
    EXPECT_EQ(readOrMissing(value), std::string(16382, 'x'));

    ASSERT_TRUE(writeRegString(value, std::string(16383, 'y')));
    EXPECT_EQ(readOrMissing(value), "<missing:>");

    // A value too long in the user's store falls back to the machine's.
    ASSERT_TRUE(writeRegStringMachine(value, "short"));
    EXPECT_EQ(readOrMissing(value), "short");
}

TEST_F(RegistryTest, HexBlobsAreUpperCaseTextHighNibbleFirst)
{
    const std::string value = name("Hex");
    const unsigned char bytes[] = {0x00, 0x1F, 0xA0};
    // Each byte becomes two upper-case hex digits, high nibble first, so 0x1F is written as 1F.
    ASSERT_TRUE(writeRegHex(value, bytes, 3));
    EXPECT_EQ(readOrMissing(value), "001FA0");

    const struct {
        const char* text;
        std::vector<unsigned char> bytes;
    } reads[] = {
        {"001FA0", {0x00, 0x1F, 0xA0}}, {"001fa0", {0x00, 0x10, 0x00}}, {"ABC", {0xAB}}, {"", {}},
        {"G9zz", {0x09, 0x00}},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.text);
        ASSERT_TRUE(writeRegString(value, r.text));
        unsigned char* block = nullptr;
        int length = -1;
        // Only upper-case hex digits are parsed, and any other character counts as a 0 nibble. So
        // 1f gives 0x10, a0 gives 0x00 and G9 gives 0x09; an odd last digit, as in ABC, is
        // dropped.
        ASSERT_TRUE(readRegHex(value, &block, &length));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(block, block + length), r.bytes);
        // The caller owns the returned block and releases it with std::free.
        std::free(block);
    }
}

TEST_F(RegistryTest, HexEdgeCases)
{
    const std::string value = name("HexEdges");
    int length = 0;
    unsigned char* block = nullptr;
    // The read fails both for a missing value and for a null output pointer.
    EXPECT_FALSE(readRegHex(value, &block, &length));
    EXPECT_FALSE(readRegHex(value, nullptr, &length));
    EXPECT_FALSE(writeRegHex(value, nullptr, 4));

    const unsigned char byte = 0x5A;
    // A zero or negative length writes an empty string rather than failing.
    ASSERT_TRUE(writeRegHex(value, &byte, 0));
    EXPECT_EQ(readOrMissing(value), "");
    ASSERT_TRUE(writeRegHex(value, &byte, -3));
    EXPECT_EQ(readOrMissing(value), "");
}

TEST_F(RegistryTest, PathFromRegistryIsSanitised)
{
    const std::string value = name("Folder");
    Path_c path("stale");
    // A failed read still empties the path.
    EXPECT_FALSE(path.readFromRegistry(value));
    EXPECT_TRUE(path.isEmpty());

    // Text read from the registry goes through the same sanitising as the constructor: slashes
    // become backslashes and * becomes an underscore.
    ASSERT_TRUE(writeRegString(value, "C:/Presets/a*b"));
    EXPECT_TRUE(path.readFromRegistry(value));
    EXPECT_EQ(path.getText(), "C:\\Presets\\a_b");
    EXPECT_TRUE(path.isAbsolute());
}

} // namespace
