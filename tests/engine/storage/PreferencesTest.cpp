// The preference store: values, odd keys, corrupt files and crash-safe saving.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/storage/Preferences.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using testing_support::TempDir;

// Preferences is reached through static calls and stays open between tests, so each test closes it
// at the end. TearDown runs before the fixture's members are destroyed, so dir still exists at
// that point.
class PreferencesTest : public ::testing::Test {
protected:
    void TearDown() override { Preferences::Close(); }
    TempDir dir;
};

TEST_F(PreferencesTest, ValuesSurviveSaveAndReopen) {
    std::string path = dir / "prefs.bin";
    Preferences::Open(path);
    // The key holds a zero byte, a newline and a byte that never occurs in UTF-8. It survives only
    // if keys are stored by length and as raw bytes.
    const std::string oddKey = std::string("iMt8G8)@GGYewnUur6+q69%") + '\0' + "\n\xff";
    Preferences::SetInt(oddKey, 42);
    Preferences::SetFloat("f", 0.1f);
    Preferences::SetString("s", "{\"a\":[1,2]}\n");
    Preferences::SetInt("gone", 1);
    Preferences::DeleteKey("gone");
    ASSERT_TRUE(Preferences::Save());
    Preferences::Close();
    Preferences::Open(path);
    EXPECT_EQ(Preferences::GetInt(oddKey), 42);
    // Compared exactly: 0.1f must come back as the same float, not as one rounded through text.
    EXPECT_EQ(Preferences::GetFloat("f"), 0.1f);
    EXPECT_EQ(Preferences::GetString("s"), "{\"a\":[1,2]}\n");
    EXPECT_FALSE(Preferences::HasKey("gone"));
    EXPECT_EQ(Preferences::GetInt("missing", 9), 9);
    EXPECT_EQ(Preferences::GetInt("s", 3), 3) << "a value of another type reads as the default";
}

TEST_F(PreferencesTest, WritesStayInMemoryUntilSave) {
    std::string path = dir / "prefs.bin";
    Preferences::Open(path);
    Preferences::SetInt("music", 0);
    // Closing without a save drops the change. Close writes only what Save has already queued.
    Preferences::Close();
    Preferences::Open(path);
    EXPECT_FALSE(Preferences::HasKey("music"));
}

TEST_F(PreferencesTest, CorruptFileIsKeptAsideAndReported) {
    std::string path = dir / "prefs.bin";
    Preferences::Open(path);
    Preferences::SetString("dinoHabitats", "precious");
    Preferences::Save();
    // Save only queues the write, so the file has to be on disk before a byte of it is
    // overwritten.
    Preferences::Flush();
    {
        // Opening for both reading and writing keeps the contents, so the put below replaces one
        // byte in place and leaves the length alone.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(20);
        f.put('X');  // one flipped byte
    }
    LogCapture log;
    Preferences::Close();
    Preferences::Open(path);
    // Only one save was ever made, so there is no earlier copy to fall back to and the store opens
    // empty.
    EXPECT_FALSE(Preferences::HasKey("dinoHabitats"));
    EXPECT_TRUE(log.Contains("kept as"));
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find("corrupt") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 1) << "the damaged file is kept, not deleted";
}

TEST_F(PreferencesTest, ProcessKilledDuringSaveLeavesOldOrNewFile) {
    std::string path = dir / "prefs.bin";
    Preferences::Open(path);
    Preferences::SetString("v", std::string(20000, 'a'));
    ASSERT_TRUE(Preferences::Save());
    ASSERT_TRUE(Preferences::Flush());  // the child must not share this process's write in flight
    for (int round = 0; round < 12; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Runs until the parent kills it, so the child never returns into the test runner.
            for (int i = 0;; ++i) {
                // Each value is one letter repeated, 20000 to 26000 long. A mix of two saves would
                // therefore show as a second letter.
                Preferences::SetString("v", std::string(20000 + (i % 7) * 1000, static_cast<char>('b' + i % 20)));
                Preferences::Save();
                if (i % 3 == 0) Preferences::Flush();  // some saves coalesce, some land one by one
            }
        }
        // The wait grows from 2 ms to 18.5 ms over the twelve rounds, so the kill lands at
        // different points of the child's saving.
        usleep(static_cast<useconds_t>(2000 + round * 1500));
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing else is writing when the file is read
        // back.
        waitpid(pid, &status, 0);
        LogCapture log;
        // The parent's memory still holds what it last loaded, so it must close and reopen to see
        // what the child left on disk.
        Preferences::Close();
        Preferences::Open(path);
        EXPECT_FALSE(log.Contains("unusable")) << "round " << round;
        std::string v = Preferences::GetString("v");
        // Stops the test on a short or empty value before v[0] is read below.
        ASSERT_GE(v.size(), 20000u);
        EXPECT_EQ(v.find_first_not_of(v[0]), std::string::npos) << "a torn value";
    }
}

TEST_F(PreferencesTest, DamagedFileFallsBackToTheLastGoodCopy) {
    std::string path = dir / "prefs.bin";
    Preferences::Open(path);
    Preferences::SetString("dinoHabitats", "first");
    Preferences::Save();
    // Puts the first save on disk by itself. Without this the two saves could merge into one write
    // and "first" would never become the backup.
    Preferences::Flush();
    Preferences::SetString("dinoHabitats", "second");
    Preferences::SetInt("extra", 3);
    Preferences::Save();
    Preferences::Close();  // writes what is queued
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(20);
        f.put('X');
    }
    LogCapture log;
    Preferences::Open(path);
    EXPECT_EQ(Preferences::GetString("dinoHabitats"), "first") << "the copy the last save replaced";
    // The key was added only in the second save, so its absence shows that the whole older copy
    // was loaded, not a blend of the two.
    EXPECT_FALSE(Preferences::HasKey("extra"));
    EXPECT_TRUE(log.Contains("last good copy"));
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find("corrupt") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 1) << "the damaged file is still kept";

    // Saving again from the restored values leaves the backup a good file too.
    Preferences::SetString("dinoHabitats", "third");
    Preferences::Save();
    Preferences::Close();
    Preferences::Open(path);
    EXPECT_EQ(Preferences::GetString("dinoHabitats"), "third");
    Preferences::Close();

    // Both damaged: fresh preferences, and neither file is lost.
    for (const std::string& p : {path, path + ".bak"}) {
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(12);
        f.put('Y');
    }
    // Drops the messages of the earlier recovery, so the check below can match only what this open
    // reports.
    log.Clear();
    Preferences::Open(path);
    EXPECT_FALSE(Preferences::HasKey("dinoHabitats"));
    EXPECT_TRUE(log.Contains("fresh preferences"));
    EXPECT_TRUE(std::filesystem::exists(path + ".bak"));
}

// The first save makes the missing folder; a staging name left by a save that was cut short
// does not keep the next one from keeping the file it replaces as the backup.
TEST_F(PreferencesTest, FirstSaveMakesTheFolderAndALeftoverStagingFileDoesNotStopTheBackup) {
    const std::string path = dir / "nested/deeper/prefs.bin";
    Preferences::Open(path);
    Preferences::SetString("dinoHabitats", "first");
    ASSERT_TRUE(Preferences::Save());
    // The first version has to be on disk before the second save can replace it and keep it as the
    // backup.
    ASSERT_TRUE(Preferences::Flush());
    { std::ofstream(path + ".bak.tmp") << "left by a save that was cut short"; }
    Preferences::SetString("dinoHabitats", "second");
    ASSERT_TRUE(Preferences::Save());
    Preferences::Close();
    // The backup is opened as a store in its own right, which shows that it is a complete file and
    // not just present.
    Preferences::Open(path + ".bak");
    EXPECT_EQ(Preferences::GetString("dinoHabitats"), "first");
    Preferences::Close();
    Preferences::Open(path);
    EXPECT_EQ(Preferences::GetString("dinoHabitats"), "second");
    Preferences::Close();
}

TEST_F(PreferencesTest, SavesCoalesceOffTheCallerAndFailuresAreReported) {
    std::string path = dir / "prefs.bin";
    Preferences::Open(path);
    // Saves are queued faster than they need to be written, and several may merge into one write.
    // Only the last value, 499, has to reach the disk.
    for (int i = 0; i < 500; ++i) {
        Preferences::SetInt("count", i);
        ASSERT_TRUE(Preferences::Save());
    }
    ASSERT_TRUE(Preferences::Flush());
    Preferences::Close();
    Preferences::Open(path);
    EXPECT_EQ(Preferences::GetInt("count"), 499) << "the newest save is the one on disk";
    Preferences::Close();

    // A folder that cannot be made: the writer logs it, and the caller hears of it.
    { std::ofstream(dir / "blocker") << "a file where a folder should be"; }
    LogCapture log;
    Preferences::Open(dir / "blocker/prefs.bin");
    Preferences::SetInt("count", 1);
    // The result is not checked: this save is only queued, and the failure comes to light when the
    // writer tries to make the folder.
    Preferences::Save();
    // Flush waits for the queued write, so it is the first call here that must return false.
    EXPECT_FALSE(Preferences::Flush());
    EXPECT_FALSE(Preferences::Save()) << "the next save reports the failed one";
    EXPECT_FALSE(Preferences::Flush());
    EXPECT_TRUE(log.Contains("cannot write"));
}
