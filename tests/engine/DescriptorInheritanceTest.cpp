// Every descriptor the product opens is close-on-exec: scan jobs list folders, read and write files
// on some threads while others start tools, and a descriptor opened at the wrong moment was
// inherited by the unrelated child (which then kept a folder busy or a pipe open).
#include "TestFs.h"

#include "engine/PropertyList.h"
#include "platform/Defaults.h"
#include "platform/Directory.h"
#include "platform/ExternalVolumes.h"
#include "platform/Fd.h"
#include "platform/MountInfo.h"
#include "platform/OpenFiles.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How many descriptors a child holds: its own standard ones, whatever the test runner passed
// down, and ls's listing of the folder.
int descriptorsOfAChild() {
    const auto r = Process::run("/bin/sh", {"-c", "ls /proc/self/fd | wc -l"}, 10);
    return r.succeeded() ? std::stoi(r.output) : -1;
}

}  // namespace

TEST(Descriptors, ChildrenStartedWhileOtherThreadsReadInheritNothing) {
    testfs::TempDir dir;
    for (int i = 0; i < 200; ++i) testfs::writeFile(dir / "many" / ("f" + std::to_string(i)));
    const fs::path plist = testfs::writeText(
        dir / "Info.plist",
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.example.x</string></dict></plist>)");
    testfs::writeText(dir / "sys/dev/block/8:17/removable", "1\n");
    MountInfo usb;
    usb.major = 8;
    usb.minor = 17;
    usb.mountPoint = "/media/someone/USB";
    usb.fsType = "ext4";
    usb.source = "/dev/sdb1";
    usb.options = {"rw"};

    // A process table of this process alone, whose mappings the open-files search reads.
    const fs::path proc = dir / "proc";
    testfs::writeText(proc / std::to_string(::getpid()) / "maps",
                      "7f00-7f10 r--p 00000000 08:01 12 " + (dir / "many/f1").string() + "\n");
    const Defaults stored(dir / "settings.json");

    const int baseline = descriptorsOfAChild();
    ASSERT_GT(baseline, 0);

    const std::vector<std::function<void()>> readers = {
        [&] {
            const Fd folder = Fd::openDir(dir / "many");
            std::vector<std::string> names;
            (void)Fd::listNames(folder.get(), names);
        },
        [&] { (void)Directory::list(dir / "many"); },
        [&] { (void)PropertyList::read(plist); },
        [&] { (void)MountInfo::current(); },
        [&] { (void)ExternalVolumes::select({usb}, dir / "sys", "someone"); },
        [&] { (void)OpenFiles::inUse({dir / "many"}, proc); },
        [&, n = 0]() mutable { (void)stored.set("count", ++n); },
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (const auto& read : readers)
        threads.emplace_back([&stop, read] {
            while (!stop) read();
        });
    int leaks = 0;
    for (int i = 0; i < 200; ++i)
        if (descriptorsOfAChild() != baseline) ++leaks;
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(leaks, 0);
}
