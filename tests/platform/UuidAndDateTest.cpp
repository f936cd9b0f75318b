#include "platform/ReferenceDate.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(Uuid, RandomIsVersion4UpperCaseAndRoundTrips) {
    const Uuid u = Uuid::random();
    const std::string t = u.text();
    ASSERT_EQ(t.size(), 36u);
    EXPECT_EQ(t[14], '4');
    EXPECT_NE(t.find_first_of("89AB", 19), std::string::npos);
    for (char c : t) EXPECT_FALSE(c >= 'a' && c <= 'z');
    EXPECT_EQ(Uuid::parse(t), u);
    EXPECT_EQ(Uuid::parse("not-a-uuid"), std::nullopt);
}

TEST(Uuid, ThreadsDrawDistinctIds) {
    std::vector<std::vector<Uuid>> drawn(8);
    std::vector<std::thread> threads;
    for (auto& v : drawn)
        threads.emplace_back([&v] {
            for (int i = 0; i < 2000; ++i) v.push_back(Uuid::random());
        });
    for (auto& t : threads) t.join();
    std::set<Uuid> all;
    for (const auto& v : drawn) all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), 16000u);
}

TEST(ReferenceDate, RoundTripsAndKnowsItsEpoch) {
    using namespace std::chrono;
    EXPECT_DOUBLE_EQ(ReferenceDate::fromTimePoint(system_clock::time_point(seconds(978307200))), 0.0);
    const double v = 123456789.25;
    EXPECT_DOUBLE_EQ(ReferenceDate::fromTimePoint(ReferenceDate::toTimePoint(v)), v);
    // Non-finite stored values do not crash the conversion.
    (void)ReferenceDate::toTimePoint(std::numeric_limits<double>::infinity());
}
