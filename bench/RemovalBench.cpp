// Times the removal of a dependency folder of 50 000 files through the cleaner (the protection
// rules, the category's own question, the check against the scan's stamp and the limited
// removal) against `rm -rf` of an identical copy, in the same run, round after round.
//
// usage: removal_bench FOLDER [ROUNDS]
// FOLDER must not exist; it becomes a fake home (HOME and the settings file point into it for
// the run) holding Projects/app/node_modules and a copy of it, and is removed at the end.
// Prints per round the seconds of: the measuring walk that stamps the folder as a scan does
// ("scan"), the cleaner's removal with its checks ("clean"), and rm -rf ("rm"); then the median
// ratios clean/rm and (scan+clean)/rm. Single-threaded; no test runs it.
#include "engine/Cleaner.h"
#include "engine/SafetyGuard.h"
#include "engine/ScanStamps.h"
#include "engine/Scanner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 1 000 packages of 50 files each, in a few levels of folders, as an npm install leaves them.
void writeDependencies(const fs::path& root) {
    std::string body(512, 'x');
    for (int package = 0; package < 1000; ++package) {
        const fs::path dir = root / ("pkg-" + std::to_string(package));
        for (int f = 0; f < 50; ++f) {
            const fs::path file = dir / (f < 10 ? "" : "lib") / (f < 30 ? "" : "sub") / ("f" + std::to_string(f) + ".js");
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary).write(body.data(), static_cast<std::streamsize>(64 + (f * 37) % 400));
        }
    }
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: removal_bench FOLDER [ROUNDS]\n");
        return 2;
    }
    const fs::path home = fs::absolute(argv[1]);
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    if (fs::exists(home)) {
        std::fprintf(stderr, "%s exists; give a path for a new folder\n", home.c_str());
        return 2;
    }
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("ORBELLE_DEFAULTS", (home / "defaults.json").c_str(), 1);
    const SafetyGuard guard = SafetyGuard::standard(home);
    const fs::path deps = home / "Projects/app/node_modules";
    const fs::path copy = home / "Projects/copy/node_modules";

    std::vector<double> cleanOverRm;
    std::vector<double> scanAndCleanOverRm;
    for (int round = 0; round < rounds; ++round) {
        writeDependencies(deps);
        fs::create_directories(copy.parent_path());
        fs::copy(deps, copy, fs::copy_options::recursive);
        ::sync();

        // The scan's part: the walk that measures the item stamps it.
        auto start = std::chrono::steady_clock::now();
        ScanStamps::Recording recording;
        std::vector<ScanCategory> categories{ScanCategory{.key = CategoryKey::largeFolders, .name = "b"}};
        {
            const ScanStamps::Join join(&recording);
            categories[0].items.push_back(ScanItem{.title = "node_modules",
                                                   .paths = {deps},
                                                   .bytes = Scanner::dirSize(deps),
                                                   .selected = true});
        }
        ScanStamps::attach(categories, &recording);
        const double scan = seconds(start);

        start = std::chrono::steady_clock::now();
        const CleanResult result = Cleaner::clean(categories, false, false, &guard);
        const double clean = seconds(start);
        if (!result.errors.empty() || fs::exists(deps)) {
            std::fprintf(stderr, "the cleaner did not remove the folder: %s\n",
                         result.errors.empty() ? "" : result.errors.front().c_str());
            return 1;
        }

        start = std::chrono::steady_clock::now();
        const std::string command = "rm -rf '" + copy.string() + "'";
        if (std::system(command.c_str()) != 0 || fs::exists(copy)) return 1;
        const double rm = seconds(start);

        std::printf("round %d: scan %.3f s, clean %.3f s, rm %.3f s\n", round + 1, scan, clean, rm);
        cleanOverRm.push_back(clean / rm);
        scanAndCleanOverRm.push_back((scan + clean) / rm);
    }
    std::printf("median clean/rm %.2f, (scan+clean)/rm %.2f\n", median(cleanOverRm), median(scanAndCleanOverRm));
    fs::remove_all(home);
    return 0;
}
