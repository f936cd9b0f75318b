/*
 * Checks the Turkish and English text made from byte counts and rates, including rounding, unit
 * choice and independence from the process locale.
 */
#include "platform/ByteFormat.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(ByteFormat, Table) {
    struct Case {
        long long bytes;
        const char* tr;
        const char* en;
    };
    // Whole KB round at the half, so 1499 gives 1 and 1500 gives 2, yet a single byte still shows
    // 1 KB, not zero. MB keeps one decimal and GB two, without trailing zeros.
    const Case cases[] = {
        {0, "Sıfır KB", "Zero KB"},
        {1, "1 KB", "1 KB"},
        {999, "1 KB", "1 KB"},
        {1499, "1 KB", "1 KB"},
        {1500, "2 KB", "2 KB"},
        {999'499, "999 KB", "999 KB"},
        {999'999, "1 MB", "1 MB"},  // unit chosen after rounding
        {1'500'000, "1,5 MB", "1.5 MB"},
        {12'340'000, "12,3 MB", "12.3 MB"},
        {999'950'000, "1 GB", "1 GB"},
        {1'230'000'000, "1,23 GB", "1.23 GB"},
        {1'200'000'000, "1,2 GB", "1.2 GB"},
        {5'000'000'000, "5 GB", "5 GB"},
        {1'234'567'000'000, "1.234,57 GB", "1,234.57 GB"},
        {-1'500'000, "-1,5 MB", "-1.5 MB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ByteFormat::format(c.bytes, Language::turkish), c.tr) << c.bytes;
        EXPECT_EQ(ByteFormat::format(c.bytes, Language::english), c.en) << c.bytes;
    }
}

TEST(ByteFormat, IgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied, because a later setlocale call may overwrite the string behind the returned pointer.
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    EXPECT_EQ(ByteFormat::format(1'500'000, Language::english), "1.5 MB");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ByteFormat, RateTruncatesTowardZero) {
    EXPECT_EQ(ByteFormat::rate(1'999.9, "/sn"), "2 KB/sn");
    // 0.9 is cut to 0 bytes before formatting; rounding up to 1 byte would have given "1 KB".
    EXPECT_EQ(ByteFormat::rate(0.9, "/sn"), "Sıfır KB/sn");
    EXPECT_EQ(ByteFormat::rate(1.0 / 0.0, "/sn"), "Sıfır KB/sn");
}
