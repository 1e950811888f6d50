// Instance slots across processes and the stored data directory.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/DesktopPlatform.h"
#include "runtime/InstanceLock.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace vadrix {
namespace {

// A child process that takes a slot, reports it through a pipe and then holds it until
// killed.
struct Holder {
    // Both fields stay -1 when the pipe cannot be made, and slot is -1 when no byte could be read
    // back.
    pid_t pid = -1;
    int slot = -1;
};

// The child takes a slot, sends its number as one byte through the pipe and then pauses forever,
// so its lock lasts until Kill; the parent blocks on the read until that byte comes.
Holder StartHolder(const std::filesystem::path& dir) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        InstanceLock lock;
        // A slot number fits in one byte; 0 means the child got no slot.
        const char slot = static_cast<char>(lock.Acquire(dir));
        if (write(fds[1], &slot, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(fds[1]);
    char slot = -1;
    if (read(fds[0], &slot, 1) != 1) slot = -1;
    close(fds[0]);
    return {pid, slot};
}

void Kill(const Holder& h) {
    kill(h.pid, SIGKILL);
    // Reaping the child makes sure it is gone, and its slot free, before the next holder starts.
    waitpid(h.pid, nullptr, 0);
}

// Only two slots exist: the third process gets 0, and after the first is killed a new process gets
// slot 1 again.
TEST(InstanceSlots, TwoProcessesGetSlotsOneAndTwoAThirdNoneAndAKilledHolderFreesItsSlot) {
    testing::TempDir dir;
    const Holder first = StartHolder(dir.path());
    const Holder second = StartHolder(dir.path());
    const Holder third = StartHolder(dir.path());
    EXPECT_EQ(first.slot, 1);
    EXPECT_EQ(second.slot, 2);
    EXPECT_EQ(third.slot, 0);
    Kill(first);
    const Holder fourth = StartHolder(dir.path());
    EXPECT_EQ(fourth.slot, 1);
    for (const Holder& h : {second, third, fourth}) Kill(h);
}

TEST(InstanceSlots, ALockHeldInThisProcessIsKeptUntilReleased) {
    testing::TempDir dir;
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(dir.path()), 1);
    // A second Acquire in the same process returns the slot it already holds rather than taking
    // slot 2.
    EXPECT_EQ(lock.Acquire(dir.path()), 1);  // asking again keeps the slot
    const Holder other = StartHolder(dir.path());
    EXPECT_EQ(other.slot, 2);
    Kill(other);
    // Release frees slot 1 for another process while this one still runs.
    lock.Release();
    const Holder again = StartHolder(dir.path());
    EXPECT_EQ(again.slot, 1);
    Kill(again);
}

TEST(DesktopPlatform, DataDirectoryIsStoredInTheUsersConfigurationFile) {
    testing::EnsureQtApplication();
    testing::TempDir dir;
    DesktopPlatform platform;
    platform.configHome = dir / "config";
    // Nothing is stored yet, so the result is empty.
    EXPECT_EQ(platform.ReadDataDirectory(), "");
    platform.WriteDataDirectory("/home/u/Vadrix data/");
    // The file lies below configHome in Tavrel/DemoQ5.conf, and a second platform reads the value
    // back unchanged, trailing slash and space included.
    EXPECT_TRUE(std::filesystem::exists(dir / "config/Tavrel/DemoQ5.conf"));
    DesktopPlatform again;
    again.configHome = dir / "config";
    EXPECT_EQ(again.ReadDataDirectory(), "/home/u/Vadrix data/");
    // ExecutablePath names the running test binary.
    EXPECT_EQ(platform.ExecutablePath().filename(), "test_runtime");
}

TEST(DesktopPlatform, XdgFoldersFollowTheEnvironment) {
    testing::TempDir dir;
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // A relative XDG_CONFIG_HOME is not used; the configuration file falls back to .config below
    // HOME.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    setenv("HOME", dir.path().c_str(), 1);
    DesktopPlatform platform;
    EXPECT_EQ(platform.ApplicationDataFolder(), dir / "data");
    EXPECT_EQ(platform.ConfigFile(), dir / ".config/Tavrel/DemoQ5.conf");
    EXPECT_EQ(platform.ProgramFilesFolders(), (std::vector<std::string>{"/usr/", "/opt/"}));
}

// The locale of the messages, as the C library picks it: LC_ALL over LC_MESSAGES over LANG;
// an empty variable does not count.
TEST(DesktopPlatform, TheLocaleNameFollowsTheEnvironment) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* name;
    };
    // In order: LC_ALL wins; an empty LC_ALL passes to LC_MESSAGES; with both unset, LANG decides;
    // all three empty or unset give an empty name.
    const Case cases[] = {{"de_DE.UTF-8", "en_US", "fr_FR", "de_DE.UTF-8"},
                          {"", "de_AT", "en_US", "de_AT"},
                          {nullptr, nullptr, "en_GB.UTF-8", "en_GB.UTF-8"},
                          {"", "", "", ""},
                          {nullptr, nullptr, nullptr, ""}};
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The three variables are saved first and restored at the end; nullopt marks one that was
    // unset, which is not the same as empty.
    std::vector<std::optional<std::string>> saved;
    for (const char* n : names)
        saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
    DesktopPlatform platform;
    for (const Case& c : cases) {
        const char* values[] = {c.all, c.messages, c.lang};
        // A null value unsets the variable, so unset and empty cases are both tried.
        for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        EXPECT_EQ(platform.LocaleName(), c.name);
    }
    for (int i = 0; i < 3; ++i)
        saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
}

}  // namespace
}  // namespace vadrix
