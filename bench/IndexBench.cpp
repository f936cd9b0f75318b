// Builds the home index of the folder given on the command line once and prints one line:
// wall seconds of the build, file count, allocated bytes, tree keys and peak resident memory of the process.
// The bench script starts it once per round, the same way it starts du and gdu.
#include "engine/DiskIndex.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: index_bench FOLDER\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto index = DiskIndex::build(argv[1]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    long long bytes = 0;  // the home total: every first-level key
    for (const auto& [key, value] : index->tree)
        if (key.find('/') == std::string::npos) bytes += value;
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds %.4f files %lld bytes %lld keys %zu growth %zu big %zu maxrss_kb %ld\n", took.count(),
                static_cast<long long>(index->fileCount), bytes, index->tree.size(), index->growth.size(),
                index->bigFiles.size(), usage.ru_maxrss);
    // Ends without freeing the index, as du and gdu end: the application keeps its index
    // cached, so freeing a quarter of a million keys is no part of what a scan waits for.
    std::fflush(stdout);
    std::_Exit(0);
}
