#include "app/Notifier.h"
#include "app/WindowedApplication.h"

#include "FakeNotificationServer.h"
#include "PrivateSessionBus.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

const char title[] = "Quillon · Disk doluyor";

// Every test talks to a fake notification server on a private session bus of this binary,
// installed before anything in the process uses the session bus.
class NotifierTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QtTestApp::ensure();
        bus_ = new PrivateSessionBus;
        if (bus_->running()) bus_->install();
    }
    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
    }

    void SetUp() override {
        if (!bus_->running()) GTEST_SKIP() << "dbus-daemon could not be started";
        Notifier::forgetServer();
    }
    void TearDown() override { WindowedApplication::setActive(false); }

    static std::unique_ptr<FakeNotificationServer> server(QStringList capabilities) {
        auto s = std::make_unique<FakeNotificationServer>(bus_->address(), std::move(capabilities));
        EXPECT_TRUE(s->registered());
        // The notifier forgets a server when the name changes owner. The bus sends this
        // process that change before it answers who owns the name, so once the answer names
        // the new server the change is queued here; it is handled before the test posts.
        EXPECT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner(QStringLiteral("org.freedesktop.Notifications")).value(),
                  s->uniqueName());
        QCoreApplication::processEvents();
        return s;
    }

    static PrivateSessionBus* bus_;
};

PrivateSessionBus* NotifierTest::bus_ = nullptr;

TEST_F(NotifierTest, OutsideTheWindowedApplicationNothingReachesTheServer) {
    const auto fake = server({QStringLiteral("body"), QStringLiteral("body-markup")});
    ASSERT_FALSE(WindowedApplication::isActive());
    Notifier::notify(title, "gövde");
    QTest::qWait(300);
    EXPECT_EQ(fake->capabilityQuestions(), 0);
    EXPECT_TRUE(fake->notifications().isEmpty());
}

// The body is escaped exactly when the server reads markup; equal notifications stay
// separate; the capabilities are asked once for all of them.
TEST_F(NotifierTest, PostsOneNotifyPerCallEscapingOnlyForMarkupServers) {
    struct Case {
        bool markup;
        const char* shownBody;
    };
    for (const Case c : {Case{true, "&lt;b&gt;&amp;"}, Case{false, "<b>&"}}) {
        SCOPED_TRACE(c.markup ? "markup server" : "plain server");
        QStringList capabilities{QStringLiteral("body"), QStringLiteral("persistence")};
        if (c.markup) capabilities << QStringLiteral("body-markup");
        const auto fake = server(capabilities);
        WindowedApplication::setActive(true);

        Notifier::notify(title, "<b>&");
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake->notifications().size() == 1; }, 30'000));
        const FakeNotificationServer::Notification n = fake->notifications().front();
        EXPECT_EQ(n.appName.toStdString(), "Quillon");
        EXPECT_EQ(n.summary.toStdString(), title);
        EXPECT_EQ(n.body.toStdString(), c.shownBody);
        EXPECT_EQ(n.replacesId, 0u) << "a new notification each time";
        EXPECT_TRUE(n.actions.isEmpty());
        EXPECT_EQ(n.timeout, -1);

        Notifier::notify(title, "aynı");
        Notifier::notify(title, "aynı");
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake->notifications().size() == 3; }, 30'000));
        EXPECT_EQ(fake->notifications()[1].body, fake->notifications()[2].body);
        EXPECT_EQ(fake->capabilityQuestions(), 1);
        WindowedApplication::setActive(false);
    }
}

TEST_F(NotifierTest, NotificationsWaitingForTheFirstAnswerAreAllPosted) {
    const auto fake = server({QStringLiteral("body")});
    WindowedApplication::setActive(true);
    Notifier::notify(title, "bir");
    Notifier::notify(title, "iki");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->notifications().size() == 2; }, 30'000));
    EXPECT_EQ(fake->notifications()[0].body.toStdString(), "bir");
    EXPECT_EQ(fake->notifications()[1].body.toStdString(), "iki");
    EXPECT_EQ(fake->capabilityQuestions(), 1);
}

// Without a server the call returns at once and the notification is dropped, not delivered
// late to a server that appears afterwards; the next notification asks again.
TEST_F(NotifierTest, WithoutAServerNothingIsKeptAndTheNextCallAsksAgain) {
    WindowedApplication::setActive(true);
    Notifier::notify(title, "kaybolur");
    QTest::qWait(300);
    const auto fake = server({QStringLiteral("body")});
    QTest::qWait(300);
    EXPECT_TRUE(fake->notifications().isEmpty());
    EXPECT_EQ(fake->capabilityQuestions(), 0);

    Notifier::notify(title, "ulaşır");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->notifications().size() == 1; }, 30'000));
    EXPECT_EQ(fake->notifications().front().body.toStdString(), "ulaşır");
}

// A server replaced by another is asked again: its capabilities may differ.
TEST_F(NotifierTest, ANewServerIsAskedForItsOwnCapabilities) {
    WindowedApplication::setActive(true);
    {
        const auto plain = server({QStringLiteral("body")});
        Notifier::notify(title, "<i>");
        ASSERT_TRUE(QTest::qWaitFor([&] { return plain->notifications().size() == 1; }, 30'000));
    }
    QTest::qWait(100);
    const auto markup = server({QStringLiteral("body-markup")});
    Notifier::notify(title, "<i>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return markup->notifications().size() == 1; }, 30'000));
    EXPECT_EQ(markup->notifications().front().body.toStdString(), "&lt;i&gt;");
    EXPECT_EQ(markup->capabilityQuestions(), 1);
}

// The windowed application's exit: a notification posted just before the event loop ends
// reaches the server before flush() returns, whether the capabilities were still being asked
// or already known; the process may end right after.
TEST_F(NotifierTest, ANotificationPostedJustBeforeExitArrivesBeforeFlushReturns) {
    const auto fake = server({QStringLiteral("body")});
    WindowedApplication::setActive(true);
    for (const char* body : {"ilk: yetenekler soruluyor", "sonraki: yetenekler biliniyor"}) {
        SCOPED_TRACE(body);
        const qsizetype before = fake->notifications().size();
        QTimer::singleShot(0, [body] {
            Notifier::notify(title, body);
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        EXPECT_TRUE(Notifier::flush(std::chrono::seconds(10)));
        ASSERT_EQ(fake->notifications().size(), before + 1) << "flush returned before the server had it";
        EXPECT_EQ(fake->notifications().back().body.toStdString(), body);
    }
    EXPECT_EQ(fake->capabilityQuestions(), 1);
}

// Nothing on its way: flush returns without running the event loop at all (an exit with no
// notification is not delayed), also when posting is off or no server answered.
TEST_F(NotifierTest, FlushWithNothingOnItsWayReturnsAtOnce) {
    const auto ranTheLoop = [] {
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        EXPECT_TRUE(Notifier::flush(std::chrono::seconds(60)));
        const bool result = ran;
        QCoreApplication::processEvents();
        return result;
    };
    EXPECT_FALSE(ranTheLoop()) << "never posted";

    Notifier::notify(title, "kapalı");
    EXPECT_FALSE(ranTheLoop()) << "posting off";

    // No server: the notification waits for the capability answer, which fails and drops it.
    WindowedApplication::setActive(true);
    Notifier::notify(title, "sunucu yok");
    EXPECT_TRUE(Notifier::flush(std::chrono::seconds(10)));
    EXPECT_FALSE(ranTheLoop()) << "dropped for want of a server";

    const auto fake = server({QStringLiteral("body")});
    Notifier::notify(title, "ulaşır");
    EXPECT_TRUE(Notifier::flush(std::chrono::seconds(10)));
    EXPECT_EQ(fake->notifications().size(), 1);
    EXPECT_FALSE(ranTheLoop()) << "already answered";
}

}  // namespace
