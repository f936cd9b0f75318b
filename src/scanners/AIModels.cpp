// Downloaded AI models: Hugging Face hub caches, Ollama models (removed through Ollama's own
// command), LM Studio models and a few tools' model folders, one item per model, rated by how
// recently it was used. Never preselected.
//
// Runs as one scan job on a worker thread; keeps no state between calls.
#include "engine/Scanner.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"
#include "platform/Saturating.h"
#include "platform/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <unistd.h>
#include <limits>

namespace {

using Clock = std::chrono::system_clock;

// Models smaller than this, 100 MB in decimal units, are not listed.
constexpr std::int64_t kMinBytes = 100'000'000;
// Limits how many entries lastUse looks at in one folder, so that a huge model folder cannot hold
// up the scan.
constexpr int kLastUseCap = 3000;
// 4 MiB, or 4,194,304 bytes; readQuietly gives no text for a larger file.
constexpr std::uintmax_t kMaxManifestBytes = 4u << 20;
constexpr const char* kNote = "İndirilmiş model dosyası — silersen bir dahaki kullanımda yeniden iner.";

// The model folders below the home: the Hugging Face hub caches, LM Studio's model folders and
// the tools whose whole folder is one item.
constexpr std::array<const char*, 2> kHuggingFace = {".cache/huggingface/hub", ".cache/huggingface/transformers"};
constexpr const char* kOllamaManifests = ".ollama/models/manifests";
constexpr std::array<const char*, 2> kLMStudio = {".lmstudio/models", ".cache/lm-studio/models"};
constexpr std::array<std::pair<const char*, const char*>, 5> kToolFolders = {{
    {"Whisper modelleri", ".cache/whisper"},
    {"PyTorch Hub", ".cache/torch/hub"},
    {"Diffusers / DiffusionBee", ".diffusionbee"},
    {"GPT4All", "Library/Application Support/nomic.ai/GPT4All"},
    {"Hugging Face Xet önbelleği", ".cache/huggingface/xet"},
}};

// Takes the newer of the two dates because many mounts update access times rarely or not at all; a
// recently written file then still counts as recent.
Clock::time_point later(const struct stat& st) {
    return std::max(ReferenceDate::fromTimespec(st.st_atim.tv_sec, st.st_atim.tv_nsec),
                    ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
}

// The last use of a path: the newest access or change date of a file, or of the first entries
// below a folder.
Clock::time_point lastUse(const fs::path& path) {
    Clock::time_point best = ReferenceDate::distantPast();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return best;
    if (!S_ISDIR(st.st_mode)) return later(st);
    int count = 0;
    Directory::walk(path, [&](const fs::path&, const struct stat& entry) {
        // Entry 3001 stops the walk, and the newest date found among the first 3000 stands as the
        // result.
        if (++count > kLastUseCap) return Directory::Step::stop;
        best = std::max(best, later(entry));
        return Directory::Step::next;
    });
    return best;
}

// A manifest "size": a non-negative integer, anything else counts 0.
std::int64_t sizeOf(const nlohmann::json& object) {
    const auto it = object.find("size");
    if (it == object.end()) return 0;
    // The unsigned test must come first: is_number_integer is true for unsigned values too, and
    // one above the int64 maximum would turn negative in the signed read. Such a value is capped
    // at the maximum instead.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(v);
    }
    // Only negative integers get this far, and they count 0. A floating-point size such as 4.0e9
    // falls through to 0 as well.
    if (it->is_number_integer()) return std::max<std::int64_t>(0, it->get<std::int64_t>());
    return 0;
}

// Reads without touching the access date: the date is how the model's last use is judged.
std::optional<std::string> readQuietly(const fs::path& file) {
    // With O_NOFOLLOW a symbolic link at the file's own name fails to open, so a linked manifest
    // gives no text.
    const int fd = Directory::openQuietly(AT_FDCWD, file.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    ssize_t n = 0;
    // The size is tested after each read, so the buffer can pass the limit by at most one 64 KiB
    // block before the loop ends; the check below then rejects it.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && bytes.size() <= kMaxManifestBytes)
        bytes.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // A read error discards what was already gathered, so a truncated manifest is never parsed.
    if (n < 0 || bytes.size() > kMaxManifestBytes) return std::nullopt;
    return bytes;
}

// Adds up the sizes the manifest states for its config and layers. The model data lies outside the
// manifest file, so measuring that file would give only a few hundred bytes. No value means
// unreadable or not a JSON object; an object without sizes gives 0.
std::optional<std::int64_t> declaredSize(const fs::path& manifest) {
    const auto text = readQuietly(manifest);
    if (!text) return std::nullopt;
    // The false argument turns off exceptions: malformed JSON comes back as a discarded value,
    // tested next.
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    std::int64_t total = 0;
    if (const auto config = doc.find("config"); config != doc.end() && config->is_object())
        total = Saturating::add(total, sizeOf(*config));
    if (const auto layers = doc.find("layers"); layers != doc.end() && layers->is_array()) {
        // One layer that is not an object makes the whole list count nothing. With a config of 500
        // bytes and layers [{"size": 4000000000}, "x"] the total is 500, which keeps the model off
        // the list.
        const bool allObjects = std::all_of(layers->begin(), layers->end(), [](const auto& l) { return l.is_object(); });
        if (allObjects)
            for (const auto& layer : *layers) total = Saturating::add(total, sizeOf(layer));
    }
    return total;
}

// The search resumes after the inserted text, so a replacement is never replaced again. `from`
// must not be empty, or the loop would not end.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
    return s;
}

}  // namespace

// Rebuilds the name the ollama command expects from the last four parts of the path,
// registry/space/model/tag. Below the root, registry.ollama.ai/library/llama3/8b gives
// "llama3:8b", registry.ollama.ai/acme/tiny/latest gives "acme/tiny:latest", and
// hf.co/acme/tiny/q4 gives "hf.co/acme/tiny:q4".
std::string Scanner::ollamaModelName(const fs::path& manifest, const fs::path& manifestsRoot) {
    const std::string tag = Paths::lastComponent(manifest);
    const fs::path modelDir = manifest.parent_path();
    const fs::path namespaceDir = modelDir.parent_path();
    const std::string model = Paths::lastComponent(modelDir);
    const std::string space = Paths::lastComponent(namespaceDir);
    std::string name = space == "library" ? model + ":" + tag : space + "/" + model + ":" + tag;
    // Models pulled from another registry keep its folder: that is how Ollama names them.
    const fs::path registryDir = namespaceDir.parent_path();
    // A manifest lying one level too shallow has the root itself as its registry folder; this test
    // keeps the root's own name out of the model name.
    if (Paths::isStrictlyUnder(registryDir, manifestsRoot)) {
        const std::string registry = Paths::lastComponent(registryDir);
        if (registry != "registry.ollama.ai") name = registry + "/" + space + "/" + model + ":" + tag;
    }
    return name;
}

// Uses the same tables as scanAIModels, so a folder added to a table reaches both. Whether the
// folders exist is not checked.
std::vector<fs::path> Scanner::aiModelFolders() const {
    std::vector<fs::path> folders;
    for (const char* rel : kHuggingFace) folders.push_back(home / rel);
    folders.push_back(home / kOllamaManifests);
    for (const char* rel : kLMStudio) folders.push_back(home / rel);
    for (const auto& [title, rel] : kToolFolders) folders.push_back(home / rel);
    return folders;
}

// Each source finds its candidates in its own way, drops those below kMinBytes and passes the rest
// to `add`, which works out the age and rating. Ollama items carry a command for their removal,
// the others are removed by path.
ScanCategory Scanner::scanAIModels() const {
    std::vector<ScanItem> items;
    const auto add = [&](std::string title, std::string label, fs::path path, std::int64_t bytes, CleanVia via) {
        // The age has to be taken before `path` is moved into the item below.
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - lastUse(path)).count();
        // A date in the future gives a negative age, which is shown as used today. The cap on the
        // next line keeps a very old date within int.
        const long long days = std::max<long long>(0, seconds / 86400);
        const int shownDays = static_cast<int>(std::min<long long>(days, 1'000'000));
        // Whole days decide the rating: 29 days and 23 hours still count as 29 and ask for
        // confirmation, 30 full days rate as safe.
        items.push_back(ScanItem{.title = std::move(title),
                                 .subtitle = label + " · " + ageText(shownDays),
                                 .paths = {std::move(path)},
                                 .bytes = bytes,
                                 .safety = seconds / 86400 < 30 ? Safety::confirm : Safety::safe,
                                 .policy = DeletePolicy::permanent,
                                 .selected = false,
                                 .cleanVia = std::move(via),
                                 .note = kNote});
    };

    for (const char* rel : kHuggingFace) {
        const fs::path folder = home / rel;
        for (const auto& e : Directory::entries(folder)) {
            // Other entries of the hub folder, such as lock folders, carry neither prefix and are
            // passed over.
            const bool dataset = Text::startsWith(e.name, "datasets--");
            if (!dataset && !Text::startsWith(e.name, "models--")) continue;
            const std::int64_t bytes = dirSize(folder / e.name);
            if (bytes < kMinBytes) continue;
            // The prefixes must go before "--" becomes "/": "models--acme--tiny-7b" first turns
            // into "acme--tiny-7b", then into "acme/tiny-7b".
            std::string title = replaceAll(replaceAll(replaceAll(e.name, "models--", ""), "datasets--", ""), "--", "/");
            add(std::move(title), dataset ? "Hugging Face veri seti" : "Hugging Face", folder / e.name, bytes,
                CleanVia::paths());
        }
    }

    const fs::path manifests = home / kOllamaManifests;
    Directory::walk(manifests, [&](const fs::path& path, const struct stat& st) {
        if (!S_ISREG(st.st_mode)) return Directory::Step::next;
        // This reads the manifest before `add` judges the age by the same file's dates, which is
        // why the read has to leave the access date alone.
        const auto bytes = declaredSize(path);
        if (!bytes || *bytes < kMinBytes) return Directory::Step::next;
        const std::string name = ollamaModelName(path, manifests);
        // A name that reads as an option could change what the remove command does.
        if (Text::startsWith(name, "-")) return Directory::Step::next;
        // The item's path is the manifest, which supplies the age; the name goes to the command as
        // an argument of its own.
        add(name, "Ollama", path, *bytes, CleanVia::command("ollama", {"rm", name}));
        return Directory::Step::next;
    });

    for (const char* rel : kLMStudio) {
        const fs::path folder = home / rel;
        // Models lie two levels down, as publisher/model, and each model folder becomes an item
        // titled with both names.
        for (const auto& publisher : Directory::entries(folder))
            for (const auto& model : Directory::entries(folder / publisher.name)) {
                const fs::path path = folder / publisher.name / model.name;
                const std::int64_t bytes = dirSize(path);
                if (bytes >= kMinBytes) add(publisher.name + "/" + model.name, "LM Studio", path, bytes, CleanVia::paths());
            }
    }

    for (const auto& [title, rel] : kToolFolders) {
        const fs::path path = home / rel;
        struct stat st {};
        // A tool that is not installed has no folder here and is skipped before any measuring.
        if (::lstat(path.c_str(), &st) != 0) continue;
        const std::int64_t bytes = dirSize(path);
        // The title already names the tool, so the subtitle shows the folder's place instead of a
        // source name.
        if (bytes >= kMinBytes) add(title, Paths::tildeDisplay(path, home), path, bytes, CleanVia::paths());
    }

    sortByBytesDescending(items);
    return ScanCategory{.key = CategoryKey::aiModels,
                        .name = "AI modelleri",
                        .icon = "brain",
                        .explanation = "Hugging Face, Ollama, LM Studio, Whisper gibi araçların indirdiği modeller — "
                                       "tanesi gigabaytlarca. Kullanmadığın modeli sil; gerekirse yeniden iner.",
                        .items = std::move(items)};
}
