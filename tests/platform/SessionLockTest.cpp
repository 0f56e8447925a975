// The one-program lock: what it does with each thing it may find at its place. Only a file
// of its own is ever written; anything else is left byte for byte and the lock is not had.
#include "platform/SessionLock.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::SessionLock;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string OurMark() {
    return "tarvik session lock\n" + std::to_string(::getpid()) + "\n";
}

TEST(SessionLockTest, TheLockFileHasANameOfItsOwnBesideTheFile) {
    EXPECT_EQ(SessionLock::LockPathFor("/a/b/chip.hex"), "/a/b/.chip.hex.tarvik-lock");
    EXPECT_EQ(SessionLock::LockPathFor("Gemfile"), ".Gemfile.tarvik-lock");
}

TEST(SessionLockTest, AFreshPlaceGetsALockFileOfOursThatASecondLockFindsHeld) {
    tarvik::test::TemporaryFolder folder;
    const std::string path = folder / ".x.tarvik-lock";
    SessionLock first;
    ASSERT_EQ(first.Acquire(path), SessionLock::Result::Held) << first.Problem();
    EXPECT_EQ(Read(path), OurMark());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    SessionLock second; // another open file: flock keeps it out, in this process too
    EXPECT_EQ(second.Acquire(path), SessionLock::Result::InUse);
    EXPECT_EQ(second.Holder(), ::getpid());
    EXPECT_EQ(Read(path), OurMark()) << "the holder's file is not written by the second";

    first.Release();
    EXPECT_EQ(second.Acquire(path), SessionLock::Result::Held) << "our own file is used again";
    EXPECT_EQ(Read(path), OurMark());
}

// Everything at the lock's place that is not a lock file of ours: not had, not written.
TEST(SessionLockTest, WhatIsNotOursAtTheLockPlaceIsLeftAsItIsAndTheLockFails) {
    struct Case {
        const char* name;
        std::function<void(const std::string& lock, const std::string& victim)> plant;
        const char* problem;
        bool notPermittedHere;
    };
    const Case cases[] = {
        {"a hard link to a user's file",
         [](const std::string& lock, const std::string& victim) {
             ASSERT_EQ(::link(victim.c_str(), lock.c_str()), 0);
         },
         "it is not Tarvik's lock file (it has other names, hard links)", false},
        {"a symbolic link to a user's file",
         [](const std::string& lock, const std::string& victim) {
             fs::create_symlink(victim, lock);
         },
         "it is a symbolic link", false},
        {"a symbolic link to nothing",
         [](const std::string& lock, const std::string& victim) {
             fs::create_symlink(victim + ".none", lock);
         },
         "it is a symbolic link", false},
        {"a folder",
         [](const std::string& lock, const std::string&) { fs::create_directory(lock); },
         "it is a folder", false},
        {"a FIFO",
         [](const std::string& lock, const std::string&) {
             ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
         },
         "it is a FIFO", false},
        {"someone's file",
         [](const std::string& lock, const std::string&) { std::ofstream(lock) << "12345\n"; },
         "it is not Tarvik's lock file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvik::test::TemporaryFolder folder;
        const std::string lock = folder / ".x.tarvik-lock";
        const std::string victim = folder / "Gemfile.lock";
        std::ofstream(victim) << "GEM\n  specs:\n";
        c.plant(lock, victim);
        const auto type = fs::symlink_status(lock).type();

        SessionLock session;
        EXPECT_EQ(session.Acquire(lock), SessionLock::Result::Failed);
        EXPECT_FALSE(session.IsHeld());
        EXPECT_EQ(session.Problem(), lock + ": " + c.problem);
        EXPECT_EQ(session.NotPermittedHere(), c.notPermittedHere);
        EXPECT_EQ(Read(victim), "GEM\n  specs:\n");
        EXPECT_EQ(fs::symlink_status(lock).type(), type);
        if (type == fs::file_type::regular && fs::hard_link_count(lock) == 1) {
            EXPECT_EQ(Read(lock), "12345\n");
        }
        EXPECT_FALSE(fs::exists(victim + ".none")) << "nothing made through the link";
    }
}

// A device node at the lock's place (here a copy of /dev/null's) is not ours: not opened,
// not locked, not written.
TEST(SessionLockTest, ADeviceAtTheLockPlaceIsLeftAlone) {
    tarvik::test::TemporaryFolder folder;
    const std::string lock = folder / ".x.tarvik-lock";
    if (::mknod(lock.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    SessionLock session;
    EXPECT_EQ(session.Acquire(lock), SessionLock::Result::Failed);
    EXPECT_EQ(session.Problem(), lock + ": it is a device");
    EXPECT_EQ(fs::symlink_status(lock).type(), fs::file_type::character);
}

// An empty file of ours is what a program leaves that was stopped between making the lock
// file and writing it: it is ours to use.
TEST(SessionLockTest, AnEmptyFileOfOursIsTaken) {
    tarvik::test::TemporaryFolder folder;
    const std::string lock = folder / ".x.tarvik-lock";
    std::ofstream(lock).flush();
    SessionLock session;
    ASSERT_EQ(session.Acquire(lock), SessionLock::Result::Held) << session.Problem();
    EXPECT_EQ(Read(lock), OurMark());
}

TEST(SessionLockTest, AFolderWhereNoFileCanBeMadeIsSaidAsSuch) {
    tarvik::test::TemporaryFolder folder;
    SessionLock session;
    const std::string lock = folder / "missing/.x.tarvik-lock";
    EXPECT_EQ(session.Acquire(lock), SessionLock::Result::Failed);
    EXPECT_TRUE(session.NotPermittedHere()) << "a folder not there yet: nothing in the way";
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// As root, a lock file made in a user's folder is the user's, who then takes it as theirs;
// one of another user's is not ours to write.
TEST(SessionLockTest, ALockFileRootMakesInAUsersFolderIsTheUsers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root";
    tarvik::test::TemporaryFolder folder;
    const fs::path home = folder.Path() / "home";
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), 4242, 4343), 0);
    const std::string lock = (home / ".x.tarvik-lock").string();
    {
        SessionLock session;
        ASSERT_EQ(session.Acquire(lock), SessionLock::Result::Held) << session.Problem();
    }
    struct stat info {};
    ASSERT_EQ(::stat(lock.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4242u);
    EXPECT_EQ(info.st_gid, 4343u);
    SessionLock again;
    EXPECT_EQ(again.Acquire(lock), SessionLock::Result::Held) << "the folder's owner's is ours";

    const std::string others = folder / ".y.tarvik-lock";
    std::ofstream(others) << "tarvik session lock\n1\n";
    ASSERT_EQ(::chown(others.c_str(), 4242, 4343), 0);
    SessionLock foreign;
    EXPECT_EQ(foreign.Acquire(others), SessionLock::Result::Failed);
    EXPECT_EQ(foreign.Problem(), others + ": it is another user's");
    EXPECT_TRUE(foreign.NotPermittedHere());
    EXPECT_EQ(Read(others), "tarvik session lock\n1\n");
}

} // namespace
