// Every line the command-line reports print, as pure functions of the values they show, so
// each format is checked byte for byte without scanning anything. The modes in CLIReport only
// gather values and hand these lines to a LineWriter.
//
// Conventions: sizes in the product's one byte format; columns padded and cut by Unicode
// scalar values (a size holds "ı" or a non-breaking space, never a byte-counted column);
// durations as whole seconds, truncated; home paths shown with "~" only where a line says so,
// and then only as a leading prefix at a folder boundary.
#pragma once

#include "analysis/DiskXRay.h"
#include "analysis/WriterStat.h"
#include "engine/Models.h"
#include "uninstaller/AppInventory.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ReportText {

std::string size(std::int64_t bytes);
// The bytes of all items of a category, selected or not.
std::int64_t totalBytes(const ScanCategory& category);
// `s` padded on the right with spaces to exactly 9 characters, or cut to its first 9.
std::string pad9(std::string_view s);
// `s` padded on the left to at least `width` characters; never cut.
std::string padLeft(std::string_view s, std::size_t width);
// Whole seconds, the fraction dropped.
std::string secs(double seconds);
std::string_view safetyMark(Safety safety);
// "☑︎" (with the text-presentation selector) or "☐".
std::string_view selectionMark(bool selected);
// "—" below one byte per second, else the size of the truncated rate followed by `perSecond`.
std::string rate(double bytesPerSecond, const std::string& perSecond);

// Real cleaning.
std::string cleanItemLine(const ScanItem& item);
std::string cleanItemLine(const std::string& categoryName, const ScanItem& item);
std::vector<std::string> cleanResultLines(const CleanResult& result);

// Disk-writer watch: the total line and at most 12 writer lines.
std::string writerLine(const WriterStat& writer, const std::string& perSecond);
std::vector<std::string> watchLines(double totalRate, const std::vector<WriterStat>& writers,
                                    const std::string& perSecond);

// Installed applications, already measured and sorted: the count line, then at most 15
// applications with at most 6 traces each.
std::vector<std::string> applicationLines(const std::vector<InstalledApp>& apps,
                                          std::chrono::system_clock::time_point now);

std::string timingLine(double categorySeconds, std::size_t categoryCount, double xraySeconds, double totalSeconds);

// Extra categories: a header per category and at most 25 item lines; then the duration line.
std::vector<std::string> extraCategoryLines(const std::vector<ScanCategory>& categories);
std::string durationLine(double seconds);

// The default report's sections.
std::string videoHeader(std::size_t referencedCount);
std::vector<std::string> videoItemLines(const ScanCategory& category, const std::filesystem::path& home);
std::string videoTotalLine(const ScanCategory& category, double seconds);
std::vector<std::string> dockerLines(const ScanCategory& category);
std::vector<std::string> xrayLines(const DiskXRay& xray, double seconds);

}  // namespace ReportText
