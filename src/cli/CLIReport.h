// The command-line mode: `orbelle --rapor [switch]` runs exactly one mode and exits. The
// dispatch is a pure function of the argument list (tested as a table); the modes gather
// values from the engine and print the lines of ReportText to standard output only.
//
// Threading: everything runs on the calling (main) thread, which stays blocked until the mode
// is done; only the timing mode runs the disk X-ray on a second thread beside the scan, and
// scan progress may arrive from worker threads (LineWriter keeps lines whole). No text mode
// reads or writes stored settings, history or other stored values, and none creates a Qt
// application; the screenshot modes (CLISnapshot) draw in the one the entry point made for them.
#pragma once

#include "cli/LineWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace CLIReport {

// True when one whole argument (the program path included) is exactly "--rapor".
bool isReportMode(const std::vector<std::string>& args);

struct Mode {
    enum class Kind {
        fullTest,            // --tam-test
        cleanVideo,          // --temizle-video
        cleanSafe,           // --temizle-guvenli
        watch,               // --izle
        applications,        // --uygulamalar
        windowScreenshots,   // --ekran-sekmeler <folder>
        timing,              // --hiz
        selfTest,            // --oztest
        confirmScreenshot,   // --ekran-onay <png>
        welcomeScreenshots,  // --ekran-karsilama <folder>
        xrayScreenshot,      // --ekran <png>
        extraCategories,     // --ek-taramalar
        report,              // none of them
    };
    Kind kind = Kind::report;
    std::string value;  // the valued switches' argument
    // The default report's sections (all three when none of their switches is given).
    bool video = true;
    bool docker = true;
    bool xray = true;

    friend bool operator==(const Mode&, const Mode&) = default;
};

// True for the screenshot modes, the only ones that need a (offscreen) Qt application; they
// do nothing without one.
bool drawsScreens(Mode::Kind kind);

// The first switch of the fixed order that applies; a valued switch takes the argument after
// its first occurrence and is skipped when it is the last argument. Unknown switches are
// ignored.
Mode selectMode(const std::vector<std::string>& args);

// Runs the selected mode against the current user's home folder and returns the exit status:
// 1 when the self-test or the audit found a failure, else 0.
int run(const std::vector<std::string>& args, LineWriter& out);

// The modes, each on the given home folder.
void cleanVideo(LineWriter& out, const std::filesystem::path& home);
void cleanSafe(LineWriter& out, const std::filesystem::path& home);
void watch(LineWriter& out);
void applications(LineWriter& out, const std::filesystem::path& home);
void timing(LineWriter& out, const std::filesystem::path& home);
void extraCategories(LineWriter& out, const std::filesystem::path& home);
void defaultReport(LineWriter& out, const std::filesystem::path& home, const Mode& sections);

}  // namespace CLIReport
