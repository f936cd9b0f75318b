/*
 * Builds model folders and Ollama manifests of chosen size and age in a fake home, scans it and
 * checks which items appear and how they are described. Size decides whether a model is listed,
 * and the time since its last use decides between safe and confirm. Folder models are measured on
 * disk, while Ollama models take their size from the manifest. The fixture's helpers set ages
 * after writing, because writing makes a file look new.
 */
#include "ScannerWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using testfs::allocatedFile;

namespace {

// Sizes are whole 4096-byte blocks on either side of 100 000 000: this one is 256 bytes short, the
// next 3840 bytes over.
constexpr std::uint64_t kUnder = 24414 * 4096;  // 99 999 744
constexpr std::uint64_t kOver = 24415 * 4096;   // 100 003 840

// GoogleTest builds a new fixture for each test, so no model carries over from one test to
// another.
struct Models : ::testing::Test {
    ScannerWorld w;

    // Every call scans afresh; items from an earlier call do not show files added since.
    std::vector<ScanItem> scan() { return w.scanner.scanAIModels().items; }
    fs::path manifest(const std::string& rel, const std::string& json, double ageDays = 100) {
        const fs::path p = testfs::writeText(w.home / ".ollama/models/manifests" / rel, json);
        testfs::setAgeDays(p, ageDays);
        return p;
    }
    // A folder of `bytes` last used (accessed and changed) `days` ago.
    fs::path model(const fs::path& path, std::uint64_t bytes, double days) {
        allocatedFile(path / "weights.bin", bytes);
        testfs::setTreeAgeDays(path, days);
        return path;
    }
};

}  // namespace

TEST_F(Models, HuggingFaceEntries) {
    const fs::path hub = w.home / ".cache/huggingface/hub";
    // The title drops the kind prefix and turns the double hyphen into a slash; single hyphens
    // stay.
    model(hub / "models--meta-llama--Llama-3-8B", kOver, 100);
    model(hub / "models--tiny--one", kUnder, 100);
    model(hub / "datasets--org--set", kOver, 100);
    // Large enough to be listed, but without a models or datasets prefix it is no entry.
    model(hub / ".locks", kOver, 100);
    testfs::writeText(hub / "version.txt", "1");
    const auto items = scan();
    ASSERT_EQ(items.size(), 2u);
    const ScanItem* llama = findItem(items, "meta-llama/Llama-3-8B");
    ASSERT_NE(llama, nullptr);
    // Months are counted as 30 days, so 100 days give 3.
    EXPECT_EQ(llama->subtitle, "Hugging Face · 3 aydır kullanılmadı");
    EXPECT_EQ(llama->safety, Safety::safe);
    // Even an item rated safe is not preselected here.
    EXPECT_FALSE(llama->selected);
    EXPECT_EQ(llama->policy, DeletePolicy::permanent);
    const ScanItem* set = findItem(items, "org/set");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->subtitle, "Hugging Face veri seti · 3 aydır kullanılmadı");
}

TEST_F(Models, OllamaManifests) {
    // Config and layers add up to 1000 + 4000000000 + 200 = 4000001200 bytes, more than 32 bits
    // can hold.
    const std::string big = R"({"config":{"size":1000},"layers":[{"size":4000000000},{"size":200}]})";
    manifest("registry.ollama.ai/library/llama3/latest", big);
    // Another namespace stays in the name, while the default library one is dropped; otherwise the
    // two llama3 models could not be told apart. A foreign registry, as in the next manifest, is
    // kept as well.
    manifest("registry.ollama.ai/someone/llama3/latest", big);
    manifest("hf.co/user/repo/q4", big);
    manifest("registry.ollama.ai/library/noconfig/1", R"({"layers":[{"size":150000000}]})");
    manifest("registry.ollama.ai/library/nolayers/1", R"({"config":{"size":120000000}})");
    manifest("registry.ollama.ai/library/small/1", R"({"config":{"size":99999999}})");
    manifest("registry.ollama.ai/library/text/1", "not json");
    manifest("registry.ollama.ai/library/array/1", "[1,2]");
    // The value is far above the limit, but a size written as a floating-point number is not
    // counted.
    manifest("registry.ollama.ai/library/float/1", R"({"config":{"size":1.5e9}})");
    manifest("registry.ollama.ai/library/huge/1",
             R"({"config":{"size":9223372036854775807},"layers":[{"size":9223372036854775807}]})");
    // A name that starts with a hyphen could be taken for an option by the ollama command, so it
    // must not be offered.
    manifest("registry.ollama.ai/-evil/x/1", big);

    const auto items = scan();
    const ScanItem* llama = findItem(items, "llama3:latest");
    ASSERT_NE(llama, nullptr);
    EXPECT_EQ(llama->bytes, 4'000'001'200);
    // Removal goes through ollama itself, under the same name the item is listed by.
    EXPECT_EQ(llama->cleanVia, CleanVia::command("ollama", {"rm", "llama3:latest"}));
    EXPECT_EQ(llama->subtitle, "Ollama · 3 aydır kullanılmadı");
    EXPECT_NE(findItem(items, "someone/llama3:latest"), nullptr);
    const ScanItem* other = findItem(items, "hf.co/user/repo:q4");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->cleanVia, CleanVia::command("ollama", {"rm", "hf.co/user/repo:q4"}));
    EXPECT_NE(findItem(items, "noconfig:1"), nullptr);
    const ScanItem* nolayers = findItem(items, "nolayers:1");
    ASSERT_NE(nolayers, nullptr);
    EXPECT_EQ(nolayers->bytes, 120'000'000);
    for (const char* absent : {"small:1", "text:1", "array:1", "float:1", "-evil/x:1"})
        EXPECT_EQ(findItem(items, absent), nullptr) << absent;
    const ScanItem* huge = findItem(items, "huge:1");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->bytes, std::numeric_limits<std::int64_t>::max());  // saturates, never wraps
}

TEST_F(Models, AgeDecidesTheRating) {
    const fs::path hub = w.home / ".cache/huggingface/hub";
    // One hour short of 30 days still counts as 29, so the model is recent.
    model(hub / "models--a--recent", kOver, 29.0 + 23.0 / 24);
    model(hub / "models--a--old", kOver, 30.01);
    // A negative age puts the last use about 14 minutes into the future, which must read as today.
    model(hub / "models--a--future", kOver, -0.01);
    const auto items = scan();
    const ScanItem* recent = findItem(items, "a/recent");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->safety, Safety::confirm);
    EXPECT_EQ(recent->subtitle, "Hugging Face · 29 gün önce kullanıldı");
    EXPECT_EQ(findItem(items, "a/old")->safety, Safety::safe);
    EXPECT_EQ(findItem(items, "a/future")->safety, Safety::confirm);
    EXPECT_EQ(findItem(items, "a/future")->subtitle, "Hugging Face · bugün kullanıldı");

    // A recent manifest makes an Ollama model recent, however old its data is.
    manifest("registry.ollama.ai/library/m/1", R"({"config":{"size":200000000}})", 0.1);
    // The manifest was written after the first scan, so a new one is needed.
    EXPECT_EQ(findItem(scan(), "m:1")->safety, Safety::confirm);
}

TEST_F(Models, LmStudioAndToolFolders) {
    model(w.home / ".lmstudio/models/pub/model-a", kOver, 60);
    model(w.home / ".cache/lm-studio/models/pub2/model-b", kOver, 60);
    model(w.home / ".cache/whisper", kOver, 60);
    model(w.home / "Library/Application Support/nomic.ai/GPT4All", kOver, 60);
    // The only folder below the size limit, which is why four items are expected from five
    // folders.
    model(w.home / ".cache/torch/hub", kUnder, 60);
    const auto items = scan();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(findItem(items, "pub/model-a")->subtitle, "LM Studio · 2 aydır kullanılmadı");
    EXPECT_NE(findItem(items, "pub2/model-b"), nullptr);
    EXPECT_EQ(findItem(items, "Whisper modelleri")->subtitle, "~/.cache/whisper · 2 aydır kullanılmadı");
    EXPECT_NE(findItem(items, "GPT4All"), nullptr);
    for (const auto& i : items) EXPECT_FALSE(i.selected);
}

TEST_F(Models, EmptyHomeGivesNoItems) { EXPECT_TRUE(scan().empty()); }

TEST_F(Models, ScanningDoesNotMakeAModelLookUsed) {
    // Measuring a model reads its folders and the manifest; that must not count as a use.
    const fs::path repo = w.home / ".cache/huggingface/hub/models--org--deep";
    allocatedFile(repo / "blobs/abc", kOver);
    testfs::writeText(repo / "refs/main", "abc");
    // Has to come after both files are written, or their fresh dates would make the model recent.
    testfs::setTreeAgeDays(repo, 100);
    manifest("registry.ollama.ai/library/m/1", R"({"config":{"size":200000000}})", 100);
    // If the first scan left a newer access time behind, the second would see it and rate the
    // model confirm.
    for (int round = 0; round < 2; ++round) {
        const auto items = scan();
        ASSERT_EQ(items.size(), 2u);
        for (const auto& i : items) EXPECT_EQ(i.safety, Safety::safe) << i.title << " round " << round;
    }
}
