/*
 * Checks how an update record turns into a banner: first the plain conversion into headline, notes
 * and link target, then the widget inside a window. The widget tests share a fixture whose updater
 * asks a loopback responder, so each test sets a reply, runs a check, waits until the updater is
 * idle and then looks at the banner. Clicks end in a replaced Desktop hook that collects URLs
 * instead of opening them. Positions are read after a render, because that is what lays the window
 * out.
 */
#include "ui/UpdateBanner.h"
#include "ui/UpdateBannerContent.h"

#include "app/Desktop.h"
#include "app/Updater.h"
#include "ui/Button.h"
#include "ui/TextLabel.h"
#include "LoopbackResponder.h"
#include "Render.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(UpdateBannerContent, ShowsTheRecordAndOpensOnlyWebAddresses) {
    EXPECT_FALSE(UpdateBannerContent::from(std::nullopt)) << "nothing known: no banner";
    // An empty optional means the field must be absent, which is not the same as an empty string:
    // the third record carries the notes "" and keeps them.
    struct Case {
        Updater::Info record;
        std::optional<QString> notes;
        std::optional<QString> target;
    };
    // Both http and https give a target. The javascript:, file: and empty URLs give content
    // without one, so the headline is still shown but there is nothing to open.
    const Case cases[] = {
        {{"2.0.0", "https://example.org/indir", "<b>Yeni</b> & daha"}, "<b>Yeni</b> & daha",
         "https://example.org/indir"},
        {{"2.0.0", "http://example.org/x", std::nullopt}, std::nullopt, "http://example.org/x"},
        {{"2.0.0", "https://example.org/", ""}, "", "https://example.org/"},
        {{"2.0.0", "javascript:alert(1)", std::nullopt}, std::nullopt, std::nullopt},
        {{"2.0.0", "file:///etc/passwd", std::nullopt}, std::nullopt, std::nullopt},
        {{"2.0.0", "", std::nullopt}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.url);
        const auto content = UpdateBannerContent::from(c.record);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->headline.toStdString(), "Quillon 2.0.0 çıktı");
        EXPECT_EQ(content->notes, c.notes);
        EXPECT_EQ(content->target.has_value(), c.target.has_value());
        // The presence check above records a mismatch without stopping the test, so both sides are
        // tested again before either is dereferenced.
        if (content->target && c.target) {
            EXPECT_EQ(content->target->toString(), *c.target);
        }
    }
    // Comes after the loop, whose headlines are expected in Turkish. The URL "u" is no web
    // address, which does not matter here since only the headline is read.
    const render::InLanguage english(Language::english);
    EXPECT_EQ(UpdateBannerContent::from(Updater::Info{"2.1", "u", std::nullopt})->headline.toStdString(),
              "Quillon 2.1 is available");
}

// Splices the values into the JSON without escaping them, so the arguments must not contain quotes
// or backslashes.
QByteArray feedRecord(const char* version, const char* url, const char* notes) {
    return QByteArray(R"({"version":")") + version + R"(","url":")" + url + R"(","notes":")" + notes + "\"}";
}

// A banner inside a small window with a line of text under it, fed by an updater that asks a
// loopback responder.
class UpdateBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Updater::Options options;
        options.scheduled = false;
        options.feed = responder.url().toStdString();
        // The version the feed is measured against: 2.0.0 is newer and shows the banner, 1.0.0 is
        // equal and hides it.
        options.currentVersion = "1.0.0";
        updater.emplace(options);
        auto* column = new QVBoxLayout(&window);
        // With no margins and no spacing, the line below sits at y 0 while the banner is hidden,
        // and any greater y is the height of the banner alone.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        banner = new UpdateBanner(*updater, &window);
        below = new TextLabel(QStringLiteral("Altındaki satır"), Style::TextStyle::body, &window);
        column->addWidget(banner);
        column->addWidget(below);
        Desktop::install({{}, [this](const QUrl& url) { opened.push_back(url); }, {}});
    }
    // The installed hook captures this fixture, so it has to be replaced before the fixture is
    // destroyed.
    void TearDown() override { Desktop::install({}); }

    // The reply must be set before the check starts. The wait keeps the event loop running, and
    // the 20 seconds are an upper limit, not a delay. A failed ASSERT leaves only this helper, so
    // after a timeout the calling test is marked as failed but runs on.
    void check(const QByteArray& body) {
        responder.setReply({200, body});
        updater->check(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !updater->checking(); }, 20'000));
    }
    Button* button() { return banner->findChild<Button*>(QStringLiteral("updateBannerButton")); }
    TextLabel* label(const char* name) { return banner->findChild<TextLabel*>(QString::fromUtf8(name)); }

    LoopbackResponder responder;
    // Declared before the window and so destroyed after it: the banner, deleted as a child of the
    // window, never outlives the updater it was given.
    std::optional<Updater> updater;
    QWidget window;
    UpdateBanner* banner = nullptr;
    TextLabel* below = nullptr;
    std::vector<QUrl> opened;
};

TEST_F(UpdateBannerTest, AppearsWithANewerVersionAndGoesWhenALaterCheckClearsIt) {
    render::render(window, AppAppearance::Mode::light, 380);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_EQ(below->y(), 0) << "a hidden banner takes no space";

    check(feedRecord("2.0.0", "https://example.org/indir", "<b>Hızlı</b> tarama & yeni ayarlar"));
    ASSERT_FALSE(banner->isHidden());
    EXPECT_EQ(label("updateBannerHeadline")->text().toStdString(), "Quillon 2.0.0 çıktı");
    EXPECT_EQ(label("updateBannerNotes")->text().toStdString(), "<b>Hızlı</b> tarama & yeni ayarlar")
        << "notes are plain text";
    EXPECT_EQ(button()->text().toStdString(), "Güncelle");
    const QImage light = render::render(window, AppAppearance::Mode::light, 380, 0, "update_banner_light");
    const QImage dark = render::render(window, AppAppearance::Mode::dark, 380, 0, "update_banner_dark");
    EXPECT_GT(below->y(), 0);
    EXPECT_FALSE(render::isBlank(light));
    EXPECT_LT(render::luminance(dark), render::luminance(light));
    EXPECT_GT(render::shareOfHue(light, 120, 40), 0.0) << "the green symbol";
    EXPECT_TRUE(render::cutTexts(window).isEmpty()) << render::cutTexts(window).join(", ").toStdString();

    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), "https://example.org/indir");

    // The same version as the current one is no update, so this reply has to take back the banner
    // shown for 2.0.0.
    check(feedRecord("1.0.0", "https://example.org/indir", ""));
    EXPECT_TRUE(banner->isHidden());
    render::render(window, AppAppearance::Mode::light, 380);
    EXPECT_EQ(below->y(), 0);
}

TEST_F(UpdateBannerTest, ALinkThatIsNotAWebPageOpensNothing) {
    // The third address has the right scheme but no host, so the scheme alone does not make a link
    // worth opening.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https:///x"}) {
        check(feedRecord("2.0.0", url, "n"));
        // The newer version decides whether the banner appears; a link that cannot be opened does
        // not hide it.
        ASSERT_FALSE(banner->isHidden());
        QTest::mouseClick(button(), Qt::LeftButton);
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateBannerTest, LongNotesStopAfterTwoLinesAndLongNamesFit) {
    // Forty copies of one sentence, far more than two lines can hold at a width of 380.
    const std::string words = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "Çöp kutusu taraması hızlandı, büyük klasörler daha çabuk ölçülüyor. ";
        return s;
    }();
    check(feedRecord("12.345.6789", "https://example.org/indir", words.c_str()));
    render::render(window, AppAppearance::Mode::light, 380, 0, "update_banner_long");
    TextLabel* notes = label("updateBannerNotes");
    EXPECT_TRUE(notes->isElided());
    // Two lines of the caption font, plus 2 pixels of slack.
    EXPECT_LE(notes->height(), 2 * QFontMetrics(Style::font(Style::TextStyle::caption2)).lineSpacing() + 2);
    {
        const render::InLanguage english(Language::english);
        // A second banner on the same updater, built while English is in force. It lives on the
        // stack although the window is its parent, so it must be destroyed before the window,
        // which would otherwise try to delete it.
        UpdateBanner fresh(*updater, &window);
        window.layout()->addWidget(&fresh);
        render::render(window, AppAppearance::Mode::dark, 380, 0, "update_banner_english");
        EXPECT_EQ(fresh.findChild<Button*>(QStringLiteral("updateBannerButton"))->text().toStdString(), "Update");
        window.layout()->removeWidget(&fresh);
    }
}

}  // namespace
