// The version check: one small JSON document on the maker's web server says which version is
// the newest and where to get it; the updater publishes the record when it names a newer
// version than the running one. Nothing is downloaded or installed here.
//
// Threading: a main-thread QObject. The request runs on the main event loop through a
// QNetworkAccessManager the updater owns, created only when a request is actually made; its
// reply is handled on the main thread, so the fields need no lock. `changed()` is emitted
// once per update of the fields.
//
// The feed address is a build setting (ORBELLE_UPDATE_FEED, https://…/version.json). It is
// empty by default: then the updater is off (hasFeed() false): nothing is scheduled, no
// network object is ever created and a check changes nothing, since there is nothing to ask;
// the settings show the check as off in this build rather than as a connection failure. A
// feed that is neither https nor http to a loopback address (the latter for tests) counts as
// none.
//
// Network rules: always from the network (never a cache), no cookies, a transfer time-out,
// Qt's default redirect policy (never from https to http), TLS errors never ignored, only a
// final status of 200 counts, and a reply larger than 64 KiB is aborted as a failure.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class Updater : public QObject {
    Q_OBJECT

public:
    // The feed record.
    struct Info {
        std::string version;
        std::string url;
        std::optional<std::string> notes;

        bool operator==(const Info&) const = default;
    };

    struct Timings {
        std::chrono::milliseconds first{15'000};        // the first silent check after creation
        std::chrono::milliseconds every{21'600'000};    // then one every six hours
        std::chrono::milliseconds timeout{15'000};      // a request without progress this long fails
    };

    struct Options {
        // Off for the passive model (screenshots, tests): no timer at all, checks only on call.
        bool scheduled = true;
        Timings timings;
        std::string feed = Updater::feed();
        std::string currentVersion = Updater::currentVersion();
    };

    // The largest reply accepted.
    static constexpr qint64 maxReplyBytes = 64 * 1024;

    explicit Updater(QObject* parent = nullptr);
    explicit Updater(Options options, QObject* parent = nullptr);
    ~Updater() override;

    // The feed's record while it names a newer version than the running one.
    const std::optional<Info>& available() const { return available_; }
    // The end of the last finished check, successful or not.
    const std::optional<std::chrono::system_clock::time_point>& lastCheck() const { return lastCheck_; }
    bool checking() const { return checking_; }
    // The outcome text of the last check the user asked for (Turkish, shown verbatim).
    const std::optional<std::string>& message() const { return message_; }

    // Whether this build has a feed to ask; without one the updater is off.
    bool hasFeed() const;
    // Starts a check unless one runs or there is no feed. Silent checks (the scheduled ones)
    // never set `message`.
    void check(bool silent);
    // Quitting: no scheduled check starts any more.
    void stopSchedule();

    // True when version text `a` is newer than `b`: dotted whole numbers compared piece by
    // piece, empty pieces dropped, a missing piece or one that is not a 64-bit integer
    // (optional sign, decimal digits only) counting as 0.
    static bool isNewer(std::string_view a, std::string_view b);
    // The running version: the build's project version, "0" when it has none.
    static std::string currentVersion();
    // The build's feed address ("" when the build has none).
    static std::string feed();
    // The record of a feed document, or nothing when it is not one.
    static std::optional<Info> decode(std::string_view body);
    // `text` as a URL the browser may open: http or https with a host; anything else (files,
    // scripts, custom schemes, no host) gives nothing.
    static std::optional<QUrl> openableUrl(std::string_view text);

signals:
    void changed();

private:
    void finish(bool silent, const std::optional<Info>& record, bool failed);
    void received(bool silent);

    Options options_;
    std::optional<Info> available_;
    std::optional<std::chrono::system_clock::time_point> lastCheck_;
    bool checking_ = false;
    std::optional<std::string> message_;

    QNetworkAccessManager* network_ = nullptr;  // created with the first request
    QPointer<QNetworkReply> reply_;
    bool tooLarge_ = false;
    QTimer* firstTimer_ = nullptr;
    QTimer* repeatTimer_ = nullptr;
};
