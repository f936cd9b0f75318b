// Runs one duplicate search over the folder given on the command line, treated as the home
// folder (so the home index is built first, as in a real scan), and prints the wall seconds
// followed by one line per group found: the kept file's name, the number of files, and the
// copies offered, separated by tabs. The bench script starts it once per round, the same way
// it starts jdupes and rmlint.
#include "engine/Scanner.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: duplicates_bench FOLDER\n");
        return 2;
    }
    const Scanner scanner{argv[1]};
    const auto start = std::chrono::steady_clock::now();
    const ScanCategory found = scanner.scanDuplicates({scanner.home}, 1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("seconds %.4f\n", took.count());
    for (const ScanItem& item : found.items) {
        std::printf("group\t%s\t%zu", item.title.c_str(), item.paths.size() + 1);
        for (const auto& path : item.paths) std::printf("\t%s", path.c_str());
        std::printf("\n");
    }
    return 0;
}
