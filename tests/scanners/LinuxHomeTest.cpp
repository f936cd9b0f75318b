// A full scan of a Linux developer's home (see LinuxHome.h): each thing a Linux home keeps is
// offered by the category that offers it on a Mac, and nothing protected or in use is.
#include "LinuxHome.h"
#include "ScannerWorld.h"

#include "engine/BaseFolders.h"
#include "engine/DiskIndex.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

const ScanCategory* category(const std::vector<ScanCategory>& all, CategoryKey key) {
    const auto it = std::find_if(all.begin(), all.end(), [&](const ScanCategory& c) { return c.key == key; });
    return it == all.end() ? nullptr : &*it;
}

std::vector<std::string> titles(const ScanCategory* c) {
    std::vector<std::string> out;
    if (c != nullptr)
        for (const auto& i : c->items) out.push_back(i.title);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(LinuxHome, AFullScanOffersEachPlaceInItsCategoryAndNothingProtectedOrInUse) {
    DiskIndex::invalidate();
    LinuxHome h;
    ScanConfig config{.bases = BaseFolders::resolveAll({"Documents", "Developer", "Projects", "code", "src", "Desktop"}, h.home),
                      .protectedPaths = h.protectedPaths(),
                      .activeDays = 30,
                      .duplicateMinBytes = 40'000'000};
    for (CategoryKey k : CategoryKeys::allCases()) config.enabled.insert(k);
    const auto categories = Scanner{h.home}.scanAll(config);

    // ~/projects is a project folder: the idle npm project and the idle Rust project (its
    // target/ counted once for its hard links); the protected one is not offered.
    const ScanCategory* deps = category(categories, CategoryKey::projectDeps);
    EXPECT_EQ(titles(deps), (std::vector<std::string>{"crate", "shop"}));
    if (deps != nullptr)
        for (const auto& item : deps->items)
            if (item.title == "crate") {
                EXPECT_EQ(item.paths, std::vector<fs::path>{h.rust / "target"});
                EXPECT_LT(item.bytes, 41'000'000);
                EXPECT_EQ(item.note, "Kaynak koda dokunulmaz. Projeye dönersen cargo build ile geri gelir.");
            }

    // The downloads folder is the desktop's own, and a .deb there is an installer.
    const ScanCategory* downloads = category(categories, CategoryKey::downloads);
    ASSERT_NE(downloads, nullptr);
    ASSERT_EQ(titles(downloads), std::vector<std::string>{"tool_1.0_amd64.deb"});
    EXPECT_EQ(downloads->items[0].subtitle.rfind("kurulum/arşiv · ", 0), 0u) << downloads->items[0].subtitle;

    // ~/.cache holds the application caches; the one a running process holds open is skipped.
    const ScanCategory* junk = category(categories, CategoryKey::systemJunk);
    ASSERT_NE(junk, nullptr);
    const ScanItem* caches = findItem(junk->items, "Uygulama önbellekleri");
    ASSERT_NE(caches, nullptr);
    EXPECT_EQ(caches->paths, std::vector<fs::path>{h.appCache});
    EXPECT_EQ(caches->note, "Uygulamalar ihtiyaç duyunca yeniden oluşturur. Şu an açık olan 1 uygulamanın önbelleği atlandı.");

    // The Flatpak data of an application no installation holds is a leftover.
    EXPECT_EQ(titles(category(categories, CategoryKey::appLeftovers)), std::vector<std::string>{"org.example.Gone"});

    // Nothing protected or in use, and nothing of the installed AppImage, is offered anywhere.
    for (const auto& c : categories)
        for (const auto& item : c.items)
            for (const auto& p : item.paths)
                for (const fs::path& never : {h.protectedProject, h.heldCache, h.appImage, h.toolConfig, h.desktopEntry})
                    EXPECT_FALSE(Paths::isUnder(p, never) && !item.locked) << c.name << ": " << p;
}
