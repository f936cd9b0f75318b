// The Docker category: what Docker itself says it could give back by pruning unused images
// and build cache (asked from the `docker` tool, bounded by a time-out so a hung daemon cannot
// stall the scan), and the virtual-disk files Colima and Docker Desktop keep below `home`.
// Nothing is removed here. Stateless; safe from any thread.
#include "engine/Scanner.h"

#include "engine/Shell.h"
#include "platform/ByteFormat.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

constexpr double dockerTimeout = 12;
// Compared with images and build cache together, not with each: 150 MB of images plus 60 MB of
// cache make 210 MB and yield a suggestion, though neither would alone.
constexpr std::int64_t pruneMinBytes = 200'000'000;
// Applied to each Colima disk file on its own; Docker.raw is listed whatever its size.
constexpr std::int64_t colimaMinBytes = 1'000'000'000;

// The paths of the direct entries of `folder` in listing order, none when it cannot be listed.
std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> out;
    // value_or returns a vector by value, so the loop keeps it alive to the end. Iterating over a
    // reference into the temporary optional instead could leave the loop reading a destroyed list.
    for (const Directory::Entry& e : Directory::list(folder).value_or(std::vector<Directory::Entry>{}))
        out.push_back(folder / e.name);
    return out;
}

// Dropping empty pieces absorbs trailing newlines and repeated separators, but it also shifts
// positions: "a\t\tb" gives two fields, not three, so callers cannot detect an empty column.
std::vector<std::string> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string> out;
    for (std::string& piece : Text::split(text, separator))
        if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

// A decimal number filling the whole text, as Docker prints it ("1.2", "512"); no value
// otherwise. Locale-independent.
std::optional<double> decimalNumber(std::string_view text) {
    // std::from_chars does not accept a leading plus sign, so one is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checking the end pointer rejects partly numeric text such as "1.2x", and isfinite is needed
    // because from_chars also parses "inf" and "nan".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The prune suggestion from the output of `docker system df` with type and reclaimable size.
std::optional<ScanItem> pruneItem(const std::string& output) {
    std::int64_t sum = 0;
    std::vector<std::string> parts;
    for (const std::string& line : nonEmptyPieces(output, '\n')) {
        const std::vector<std::string> fields = nonEmptyPieces(line, '\t');
        // Anything that is not exactly a type and a size, such as a message printed by the tool,
        // is passed over.
        if (fields.size() != 2) continue;
        // Rows of other types are left out of the sum because the two prune commands named in the
        // note cover only images and build cache.
        const char* label = fields[0] == "Images" ? "imajlar" : fields[0] == "Build Cache" ? "build cache" : nullptr;
        if (label == nullptr) continue;
        const std::int64_t bytes = Scanner::parseDockerSize(fields[1]);
        // An unreadable size comes back as 0, so it neither changes the sum nor appears in the
        // subtitle.
        sum += bytes;
        if (bytes > 0) parts.push_back(std::string(label) + " " + ByteFormat::format(bytes));
    }
    // Empty output ends here too, with a sum of 0.
    if (sum < pruneMinBytes) return std::nullopt;
    std::string subtitle;
    for (const std::string& part : parts) subtitle += (subtitle.empty() ? "" : " · ") + part;
    // No paths are set: this item is cleaned through cleanVia, not by deleting files.
    return ScanItem{.title = "Kullanılmayan Docker imajları ve build cache",
                    .subtitle = std::move(subtitle),
                    .bytes = sum,
                    .safety = Safety::confirm,
                    .policy = DeletePolicy::permanent,
                    .selected = false,
                    .cleanVia = CleanVia::dockerPrune(),
                    .note = "docker image prune -af ve docker builder prune -af: çalışan container'lar ve "
                            "volume'lar (veritabanların) KORUNUR; silinen imajlar gerekince yeniden iner. Colima "
                            "kullanıyorsan disk dosyası ardından küçültülür."};
}

}  // namespace

std::int64_t Scanner::parseDockerSize(const std::string& text) {
    const std::vector<std::string> pieces = nonEmptyPieces(text, ' ');
    // Only the first word counts, so "1.2GB (45%)" is read as "1.2GB". Text that is empty or all
    // spaces is kept as it is and ends up as 0.
    const std::string piece = pieces.empty() ? text : pieces.front();
    struct Unit {
        std::string_view suffix;
        double multiplier;
    };
    // "B" last, so that "GB" is never read as bytes.
    static constexpr std::array<Unit, 6> units{{{"TB", 1e12}, {"GB", 1e9}, {"MB", 1e6}, {"kB", 1e3}, {"KB", 1e3},
                                                {"B", 1}}};
    for (const Unit& unit : units) {
        if (!Text::endsWith(piece, unit.suffix)) continue;
        // For "1.2GB" this parses "1.2", which becomes 1 200 000 000 bytes. "1.2GiB" matches only
        // "B", leaving "1.2Gi", which is no number and gives 0.
        const std::optional<double> number =
            decimalNumber(std::string_view(piece).substr(0, piece.size() - unit.suffix.size()));
        if (!number) return 0;
        const double bytes = std::trunc(*number * unit.multiplier);
        // A number too large for a byte count is as unreadable as garbage.
        if (!(std::fabs(bytes) < 9.2e18)) return 0;
        // The bound above keeps this cast defined, since 9.2e18 lies just below the largest 64-bit
        // signed value.
        return static_cast<std::int64_t>(bytes);
    }
    // A bare number without a unit, such as "512", also lands here and counts as 0.
    return 0;
}

// The prune suggestion must be added first, because the lock reason on the Colima items refers to
// the prune "above". The category is returned even when nothing was found.
ScanCategory Scanner::scanDocker() const {
    ScanCategory category{.key = CategoryKey::docker,
                          .name = "Docker sanal diski",
                          .icon = "cube.transparent",
                          .explanation = "Docker Desktop / Colima. Önce kullanılmayan imajları temizle (güvenli); sanal "
                                         "diski silmek tüm Docker verisini sıfırlar."};

    // Without the tool only the suggestion is skipped; the disk files below are still looked for.
    if (const std::optional<std::string> docker = Shell::tool("docker")) {
        // The tab in the format string is the separator pruneItem splits on, so the two must
        // change together.
        const std::string output =
            Shell::run(*docker, {"system", "df", "--format", "{{.Type}}\t{{.Reclaimable}}"}, dockerTimeout);
        if (auto item = pruneItem(output)) category.items.push_back(std::move(*item));
    }

    const fs::path colimaRoot = home / ".colima/_lima";
    // Disks are looked for one level below both folders, as `_disks/<entry>/datadisk` and as
    // `<entry>/diffdisk`, for example. A folder holding several of the names gives one item per
    // file that is large enough.
    for (const fs::path& folder : {colimaRoot / "_disks", colimaRoot}) {
        for (const fs::path& entry : entriesOf(folder)) {
            for (const char* name : {"datadisk", "disk", "diffdisk"}) {
                const fs::path disk = entry / name;
                std::error_code ec;
                // The error_code overload makes a path that cannot be examined count as absent
                // instead of throwing out of the scan.
                if (!fs::exists(disk, ec)) continue;
                const std::int64_t size = dirSize(disk);
                if (size < colimaMinBytes) continue;
                category.items.push_back(ScanItem{
                    .title = "Colima sanal diski (" + Paths::lastComponent(entry) + ")",
                    .subtitle = Paths::tildeDisplay(disk, home),
                    .paths = {disk},
                    .bytes = size,
                    .safety = Safety::danger,
                    .policy = DeletePolicy::permanent,
                    .selected = false,
                    .locked = true,
                    .lockReason = "Bilgi: içinden silinen veri dosyayı küçültmez. Yukarıdaki prune + fstrim'i "
                                  "kullan; tamamen sıfırlamak için 'colima delete'",
                    .note = "Docker'ın tüm imaj, container ve volume'ları bu dosyada."});
            }
        }
    }

    // When this folder cannot be listed, entriesOf returns nothing and the loop is skipped. Unlike
    // the Colima disks, these items are not locked, though they too start unselected.
    for (const fs::path& vm : entriesOf(home / "Library/Containers/com.docker.docker/Data/vms")) {
        const fs::path raw = vm / "data/Docker.raw";
        std::error_code ec;
        if (!fs::exists(raw, ec)) continue;
        category.items.push_back(ScanItem{.title = "Docker.raw",
                                          .subtitle = "TÜM image/container/volume sıfırlanır — önce Docker'ı kapat",
                                          .paths = {raw},
                                          .bytes = dirSize(raw),
                                          .safety = Safety::danger,
                                          .policy = DeletePolicy::permanent,
                                          .selected = false});
    }
    return category;
}
