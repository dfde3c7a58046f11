/*
 * Checks the limits put on text files: how deeply JSON may nest, how large a file may be to be
 * read, and that a write replaces a file whole or leaves it alone. The nesting check works on
 * plain strings, while the others use a temporary folder. The size cap is tried directly and again
 * through Resources, which applies its own cap and logs the refusal.
 */
#include "engine/core/TextLimits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Resources.h"
#include "tests/support/TestWorld.h"

using engine::TextLimits;
using testing_support::TempDir;
using testing_support::TestWorld;

TEST(TextLimits, JsonNestingCountsBracketsOutsideStringsOnly) {
    struct Case { std::string text; bool within; };
    // The limit is 64 open brackets at once: 64 pass and 65 do not. Closers without an opener must
    // not count towards it.
    const Case cases[] = {
        {std::string(64, '[') + std::string(64, ']'), true},
        {std::string(65, '[') + std::string(65, ']'), false},
        {"{\"a\":" + std::string(65, '{'), false},  // unclosed still counts
        {"[\"" + std::string(500, '[') + "\"]", true},
        {"[\"\\\"" + std::string(500, '[') + "\"]", true},  // an escaped quote does not end the string
        {std::string(1000, ']') + "[[]]", true},
    };
    for (const Case& c : cases) EXPECT_EQ(TextLimits::JsonDepthWithin(c.text), c.within) << c.text.substr(0, 80);
}

TEST(TextLimits, FilesPastTheirCapAreRefusedByNameWithoutReadingThemWhole) {
    TestWorld world;
    TempDir dir;
    // The braces around each stream below close it, so the bytes are written out before the reads.
    // big.json is one byte over the content cap.
    std::filesystem::create_directories(dir / "content/puppets");
    { std::ofstream(dir / "content/puppets/big.json") << std::string(TextLimits::kContentFileBytes + 1, ' '); }
    { std::ofstream(dir / "content/puppets/fits.json") << "{}"; }
    std::string error;
    EXPECT_FALSE(TextLimits::ReadFile(dir / "content/puppets/big.json", 1000, &error));
    EXPECT_EQ(error, "is larger than 1000 bytes");
    // The cap is inclusive: two bytes fit a cap of 2.
    EXPECT_EQ(TextLimits::ReadFile(dir / "content/puppets/fits.json", 2), "{}");

    engine::Resources::SetContentRoot(dir / "content");
    world.ExpectError("big.json' is larger than");
    engine::LogCapture log;
    EXPECT_FALSE(engine::Resources::ReadFile("puppets/big.json"));
    EXPECT_TRUE(log.Contains("puppets/big.json' is larger than 4194304 bytes; refused"));
    EXPECT_EQ(engine::Resources::ReadFile("puppets/fits.json"), "{}");
    EXPECT_FALSE(engine::Resources::ReadFile("puppets/missing.json"));
}

TEST(TextLimits, AnAtomicWriteReplacesTheFileOrLeavesTheOldOne) {
    TempDir dir;
    const std::string path = dir / "kept.json";
    ASSERT_TRUE(TextLimits::WriteFileAtomically(path, "old"));
    ASSERT_TRUE(TextLimits::WriteFileAtomically(path, "new"));
    EXPECT_EQ(TextLimits::ReadFile(path, 100), "new");
    // The temporary file next to the target must not outlive a successful write.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::string error;
    // Missing parent folders are not created, so this write fails and reports why.
    EXPECT_FALSE(TextLimits::WriteFileAtomically(dir / "no/such/folder/x.json", "x", &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(TextLimits::ReadFile(path, 100), "new");
}
