/*
 * Writes a small settings file in a temporary folder, reads it, changes the map and writes it
 * again, to pin which entries survive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/fileio.h"
#include "common/keyvaluefile.h"

using namespace velmora;

TEST(KeyValueFile, RoundTripCommentsAndBadEntries) {
    // The process id keeps test runs at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("kv-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / kWindowStateFileName).string();
    EXPECT_TRUE(ReadKeyValueFile(path).empty());  // missing file

    ASSERT_TRUE(WriteFileAtomically(path, "# comment\n  tab = 3 \r\nnoequals\n= lonely\nlocation=file:/tmp/a=b\ntab=4\n"));
    KeyValues kv = ReadKeyValueFile(path);
    // Only tab and location remain: the line without '=' and the one with an empty key are
    // dropped.
    EXPECT_EQ(kv.size(), 2u);
    EXPECT_EQ(kv["tab"], "4");  // the later line wins
    EXPECT_EQ(kv["location"], "file:/tmp/a=b");

    kv["maximized"] = "1";
    // Neither this key nor the next value fits on one key=value line, so the writer leaves both
    // out and still succeeds.
    kv["bad=key"] = "x";
    kv["multi"] = "line\nbreak";
    std::string error;
    ASSERT_TRUE(WriteKeyValueFile(path, kv, &error)) << error;
    const KeyValues back = ReadKeyValueFile(path);
    EXPECT_EQ(back, (KeyValues{{"location", "file:/tmp/a=b"}, {"maximized", "1"}, {"tab", "4"}}));
    EXPECT_FALSE(WriteKeyValueFile((dir / "no/such/folder/f.txt").string(), kv, &error));
    std::filesystem::remove_all(dir);
}
