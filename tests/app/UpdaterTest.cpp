/*
 * Drives an Updater through HTTP checks against a responder on the loopback interface, and tests
 * its version comparison and its address filter as plain functions. A check is asynchronous, so a
 * test sets the reply first, calls check(), then spins the event loop until checking() turns false
 * before it reads the result. unscheduled() gives options with the timers off, and the scheduling
 * tests change those options before they build their Updater. The responder's request count shows
 * whether a call was dropped, repeated or never sent.
 */
#include "app/Updater.h"

#include "LoopbackResponder.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Both texts are compared whole, so a change of wording in the Updater has to be repeated here.
// upToDate contains the version that unscheduled() sets as current, and the two must change
// together.
const std::string failureText = "Güncelleme denetlenemedi — internet bağlantını kontrol et.";
const std::string upToDate = "En güncel sürümü kullanıyorsun (1.0.0).";

// The default time-out of 10 s is shorter than the 20 s the tests wait, so a check that gets no
// answer still ends as a failure within the wait.
Updater::Options unscheduled(const QString& feed, std::chrono::milliseconds timeout = 10s) {
    Updater::Options o;
    o.scheduled = false;
    o.feed = feed.toStdString();
    o.currentVersion = "1.0.0";
    o.timings.timeout = timeout;
    return o;
}

QByteArray record(const char* version) {
    // Starting from a QByteArray makes each + append bytes; two bare literals could not be added.
    // The version is pasted in unescaped, so it must hold no quote or backslash. There is no
    // "notes" key, which the "notes absent" row relies on.
    return QByteArray(R"({"version":")") + version + R"(","url":"https://example.org/indir"})";
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override { QtTestApp::ensure(); }

    // Runs one check against the responder's current reply and waits for its end.
    static void run(Updater& updater, bool silent) {
        updater.check(silent);
        // A failed ASSERT leaves this helper but not the test that called it. The big outcome test
        // therefore asserts the prepared state again after its two calls.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !updater.checking(); }, 20'000));
    }
};

// Versions are split at the dots and compared piece by piece as numbers, with a missing piece
// counting as 0: "1.2.1" against "1.2" is decided by 1 > 0, while "1.2" and "1.2.0" are equal. A
// piece that is not wholly a number also counts as 0, so "2.0-beta" is read as 2, 0 and beats 1, 9
// on the first piece.
TEST_F(UpdaterTest, VersionComparisonFollowsDottedWholeNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.2", "1.2.0", false},
        {"1.2.1", "1.2", true},
        {"2.0-beta", "1.9", true},
        {"1.0-beta", "1.0", false},  // "0-beta" counts as 0
        {"1..2", "1.2", false},      // the empty piece is dropped
        {"", "0", false},
        {"0.0.1", "", true},
        {"+2", "1", true},
        {"-1", "0", false},
        {"0", "-1", true},
        {"99999999999999999999", "1", false},  // does not fit in 64 bits: 0
        {"9223372036854775807", "9223372036854775806", true},
        {" 1", "0", false},  // a blank is not a digit: the piece counts as 0
        {"1 ", "0", false},
        {"1.2", "1.2", false},
        {"2", "10", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Updater::isNewer(c.a, c.b), c.newer) << c.a << " than " << c.b;
}

// The scheme must be http or https in either case, and the host must not be empty. This filter is
// separate from reading a reply: in the outcome test below a record whose url is just "u" still
// counts as an offer.
TEST_F(UpdaterTest, OnlyWebAddressesWithAHostAreOpenable) {
    struct Case {
        const char* text;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.org/indir", true},
        {"HTTP://example.org/x", true},
        {"http://127.0.0.1:8080/a?b=c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https:///x", false},
        {"", false},
        {"example.org/indir", false},
        {"ftp://example.org/x", false},
        {"x-scheme-handler://example.org", false},
        {"https://exa mple.org/", false},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = Updater::openableUrl(c.text);
        EXPECT_EQ(url.has_value(), c.openable) << c.text;
        // Rejected rows give an empty optional, which must not be dereferenced.
        if (url) {
            EXPECT_FALSE(url->host().isEmpty());
        }
    }
}

// Every outcome of a check, silent and asked for, from a state where an earlier check already
// offered 1.5.0 and an earlier asked-for check left the up-to-date message: a failure keeps
// both, a silent check never touches the message.
TEST_F(UpdaterTest, CheckOutcomesAgainstALoopbackFeed) {
    enum class Outcome { newer, notNewer, failure };
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        Outcome outcome;
        // Rows that leave this out expect an offer without notes, which covers both a missing key
        // and a JSON null.
        std::optional<std::string> notes = std::nullopt;
        std::chrono::milliseconds delay{0};
    };
    // Blanks after a JSON value are legal, so padding the 53-byte record up to maxReplyBytes
    // changes its length and not its meaning. The row with one more blank can then fail for its
    // size alone.
    const QByteArray exactlyCap = [] {
        QByteArray b = record("2.0.0");
        b.append(QByteArray(Updater::maxReplyBytes - b.size(), ' '));
        return b;
    }();
    // The failing status rows carry a valid, newer record, so the status alone must reject them.
    // In the same way "trailing garbage" differs from an accepted reply by a single "x".
    const Case cases[] = {
        {"newer with notes", 200, R"({"version":"2.0.0","url":"https://example.org/indir","notes":"<b>Yeni</b>"})",
         Outcome::newer, "<b>Yeni</b>"},
        {"same version", 200, record("1.0.0"), Outcome::notNewer},
        {"older version", 200, record("0.9"), Outcome::notNewer},
        {"notes absent", 200, record("2.0.0"), Outcome::newer},
        {"notes null", 200, R"({"version":"2.0.0","url":"u","notes":null})", Outcome::newer},
        {"other keys ignored", 200, R"({"version":"2.0.0","url":"u","size":5,"x":[1]})", Outcome::newer},
        {"status 304 with a valid body", 304, record("2.0.0"), Outcome::failure},
        {"status 500 with a valid body", 500, record("2.0.0"), Outcome::failure},
        {"url missing", 200, R"({"version":"2.0.0"})", Outcome::failure},
        {"version missing", 200, R"({"url":"https://example.org/"})", Outcome::failure},
        {"numeric version", 200, R"({"version":2,"url":"u"})", Outcome::failure},
        {"numeric notes", 200, R"({"version":"2.0.0","url":"u","notes":3})", Outcome::failure},
        {"array", 200, "[" + record("2.0.0") + "]", Outcome::failure},
        {"garbage", 200, "<html>bakımda</html>", Outcome::failure},
        {"trailing garbage", 200, record("2.0.0") + "x", Outcome::failure},
        {"empty body", 200, "", Outcome::failure},
        {"exactly 64 KiB", 200, exactlyCap, Outcome::newer},
        {"64 KiB and one byte", 200, exactlyCap + " ", Outcome::failure},
        {"slower than the time-out", 200, record("2.0.0"), Outcome::failure, std::nullopt, 3s},
    };
    for (const bool silent : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (silent ? " (silent)" : " (asked for)"));
            // A fresh responder for each pass starts the request count at zero. It is declared
            // before the updater and so outlives it.
            LoopbackResponder responder;
            // Short enough for the slow case below to time out, long enough for a loaded
            // machine to answer the others.
            Updater updater(unscheduled(responder.url(), 1s));
            // The order of these two checks matters. The asked-for one sets the up-to-date
            // message, then the silent one adds the 1.5.0 offer without touching it. The other way
            // round, the 1.0.0 reply would withdraw the offer.
            responder.setReply({200, record("1.0.0")});
            run(updater, false);
            responder.setReply({200, record("1.5.0")});
            run(updater, true);
            ASSERT_TRUE(updater.available());
            ASSERT_EQ(updater.message(), upToDate);

            responder.setReply({c.status, c.body, c.delay});
            // Created after the two preparing checks, so that their signals are not counted.
            QSignalSpy changed(&updater, &Updater::changed);
            const Clock::time_point before = Clock::now();
            updater.check(silent);
            EXPECT_TRUE(updater.checking());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !updater.checking(); }, 20'000));
            // Two preparing checks and this one: a failed check is not tried again.
            EXPECT_EQ(responder.requests(), 3);
            ASSERT_TRUE(updater.lastCheck());
            // The preparing checks have already set a time, so the comparison with `before` is
            // what shows that this check renewed it, and a failed check must renew it too.
            EXPECT_GE(*updater.lastCheck(), before);
            EXPECT_EQ(changed.count(), 2) << "one when the check starts, one when it ends";

            switch (c.outcome) {
            case Outcome::newer:
                ASSERT_TRUE(updater.available());
                EXPECT_EQ(updater.available()->version, "2.0.0");
                EXPECT_EQ(updater.available()->notes, c.notes);
                // An asked-for check that finds a newer version clears the old message, leaving
                // the offer to speak for itself. The explicit optional gives both branches of the
                // conditional a common type.
                EXPECT_EQ(updater.message(), silent ? std::optional(upToDate) : std::nullopt);
                break;
            case Outcome::notNewer:
                // The earlier 1.5.0 offer is withdrawn even by a silent check, since the feed no
                // longer names a newer version.
                EXPECT_FALSE(updater.available());
                EXPECT_EQ(updater.message(), upToDate);
                break;
            case Outcome::failure:
                ASSERT_TRUE(updater.available()) << "a failure keeps what was offered";
                EXPECT_EQ(updater.available()->version, "1.5.0");
                EXPECT_EQ(updater.message(), silent ? upToDate : failureText);
                break;
            }
        }
    }
}

TEST_F(UpdaterTest, ACheckWhileOneRunsChangesNothing) {
    LoopbackResponder responder;
    // The delay keeps the first check running while the next two calls are made.
    responder.setReply({200, record("1.0.0"), 300ms});
    Updater updater(unscheduled(responder.url()));
    updater.check(true);
    QSignalSpy changed(&updater, &Updater::changed);
    updater.check(false);
    updater.check(true);
    // Read before the wait, because the end of the first check emits the signal as well.
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater.checking(); }, 20'000));
    EXPECT_EQ(responder.requests(), 1);
    EXPECT_FALSE(updater.message()) << "the asked-for check was dropped; the silent one sets no message";
}

TEST_F(UpdaterTest, ScheduledChecksRunFirstAndThenRepeatedly) {
    LoopbackResponder responder;
    responder.setReply({200, record("2.0.0")});
    Updater::Options options = unscheduled(responder.url());
    options.scheduled = true;
    options.timings.first = 50ms;
    options.timings.every = 400ms;
    Updater updater(options);
    EXPECT_TRUE(QTest::qWaitFor([&] { return responder.requests() >= 1; }, 20'000));
    // The responder may have counted the request before the updater has handled the reply, so a
    // check still under way is accepted too.
    EXPECT_TRUE(updater.available() || updater.checking());
    // At least three, not exactly: on a slow machine more checks may have run by the time this is
    // read. The third shows that the timer repeats.
    EXPECT_TRUE(QTest::qWaitFor([&] { return responder.requests() >= 3; }, 20'000));
    EXPECT_FALSE(updater.message()) << "scheduled checks are silent";
}

TEST_F(UpdaterTest, AnUnscheduledUpdaterNeverAsksByItself) {
    LoopbackResponder responder;
    responder.setReply({200, record("2.0.0")});
    Updater::Options options = unscheduled(responder.url());
    // Intervals far below the 300 ms wait, so a timer started by mistake would fire many times.
    // qWait keeps the event loop running, without which no timer could fire at all.
    options.timings.first = 10ms;
    options.timings.every = 20ms;
    Updater updater(options);
    QTest::qWait(300);
    EXPECT_EQ(responder.requests(), 0);
    EXPECT_FALSE(updater.lastCheck());
}

// Without a usable feed no request is made at all: the build's default (no feed), plain http
// to an address that is not loopback, other schemes. An asked-for check fails at once.
TEST_F(UpdaterTest, WithoutAUsableFeedNothingIsRequested) {
    LoopbackResponder responder;
    responder.setReply({200, record("2.0.0")});
    const QString port = QString::number(responder.port());
    const QString feeds[] = {
        QString(),
        QStringLiteral("http://0.0.0.0:%1/version.json").arg(port),  // reaches this machine, not loopback
        QStringLiteral("ftp://127.0.0.1:%1/version.json").arg(port),
        QStringLiteral("file:///version.json"),
        QStringLiteral("not a url"),
    };
    EXPECT_EQ(Updater::feed(), "") << "the build has no feed by default";
    // Without a feed nothing is checked: no "check your connection" for a check that never
    // went anywhere.
    {
        Updater updater;
        EXPECT_FALSE(updater.hasFeed());
        updater.check(false);
        EXPECT_FALSE(updater.checking());
        EXPECT_EQ(updater.message(), std::nullopt);
        EXPECT_FALSE(updater.lastCheck());
    }
    for (const QString& feed : feeds) {
        SCOPED_TRACE(feed.toStdString());
        Updater::Options options = unscheduled(feed);
        // Scheduling is on here, so both the timers and the asked-for check have to respect the
        // missing feed. The 100 ms wait below leaves room for the first timer at 10 ms and several
        // repeats.
        options.scheduled = true;
        options.timings.first = 10ms;
        options.timings.every = 20ms;
        Updater updater(options);
        EXPECT_FALSE(updater.hasFeed());
        updater.check(false);
        EXPECT_FALSE(updater.checking());
        EXPECT_EQ(updater.message(), std::nullopt);
        EXPECT_FALSE(updater.lastCheck());
        EXPECT_FALSE(updater.available());
        QTest::qWait(100);
        EXPECT_EQ(responder.requests(), 0);
    }
}

}  // namespace
