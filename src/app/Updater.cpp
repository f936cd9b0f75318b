// Main thread only; see Updater.h for the network rules.
#include "app/Updater.h"

#include <nlohmann/json.hpp>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#ifndef ORBELLE_UPDATE_FEED
#define ORBELLE_UPDATE_FEED ""
#endif

namespace {

// finish() puts the version and the closing ")." behind this text, so the open bracket at its end
// belongs here.
const char* const upToDatePrefix = "En güncel sürümü kullanıyorsun (";
const char* const failureText = "Güncelleme denetlenemedi — internet bağlantını kontrol et.";

// A version piece as a signed 64-bit integer; anything else counts as 0.
std::int64_t pieceValue(std::string_view piece) {
    // The sign is taken off by hand because from_chars reads no sign into an unsigned type and no
    // leading plus at all. A lone sign leaves an empty piece and counts as 0.
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    if (piece.empty()) return 0;
    // Digits alone may remain, so a piece such as "3beta" or "+-3" gives 0 rather than its leading
    // number.
    for (const char c : piece)
        if (c < '0' || c > '9') return 0;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), magnitude);
    // With only digits left, the error that can still occur is a number beyond 64 unsigned bits;
    // it also counts as 0.
    if (error != std::errc() || end != piece.data() + piece.size()) return 0;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The negative range reaches one further than the positive one. A magnitude of exactly max
        // + 1 is returned as min() directly, because it does not fit a signed value that could
        // then be negated.
        if (magnitude > max + 1) return 0;
        return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
    }
    return magnitude > max ? 0 : static_cast<std::int64_t>(magnitude);
}

// Splits at the dots and keeps the order: "1..2" gives 1, 2 because empty pieces are dropped,
// while "1.x.2" gives 1, 0, 2 because an unreadable piece keeps its place.
std::vector<std::int64_t> versionPieces(std::string_view text) {
    std::vector<std::int64_t> out;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        if (!piece.empty()) out.push_back(pieceValue(piece));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return out;
}

// The feed as a URL the updater may request: https with a host, or plain http to a loopback
// address (tests); the build itself only accepts https feeds.
std::optional<QUrl> requestableFeed(const std::string& feed) {
    if (feed.empty()) return std::nullopt;
    const QUrl url(QString::fromStdString(feed), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return url;
    if (scheme != QLatin1String("http")) return std::nullopt;
    const QHostAddress address(url.host());
    if (!address.isNull() && address.isLoopback()) return url;
    return std::nullopt;
}

}  // namespace

Updater::Updater(QObject* parent) : Updater(Options{}, parent) {}

Updater::Updater(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    // Without a feed there is nothing to ask, so nothing is scheduled.
    if (!options_.scheduled || !requestableFeed(options_.feed)) return;
    firstTimer_ = new QTimer(this);
    firstTimer_->setSingleShot(true);
    connect(firstTimer_, &QTimer::timeout, this, [this] { check(true); });
    firstTimer_->start(options_.timings.first);
    // Both timers start now, so the repeats count from construction and not from the first check:
    // with the default timings, checks fall at 15 seconds, 6 hours, 12 hours and so on.
    repeatTimer_ = new QTimer(this);
    connect(repeatTimer_, &QTimer::timeout, this, [this] { check(true); });
    repeatTimer_->start(options_.timings.every);
}

Updater::~Updater() {
    // Aborting emits finished(); nothing of this half-destroyed object may handle it.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

bool Updater::hasFeed() const { return requestableFeed(options_.feed).has_value(); }

// The timers are null when the constructor scheduled nothing. A request already under way carries
// on, and check() can still be called directly.
void Updater::stopSchedule() {
    if (firstTimer_ != nullptr) firstTimer_->stop();
    if (repeatTimer_ != nullptr) repeatTimer_->stop();
}

void Updater::check(bool silent) {
    if (checking_) return;
    const std::optional<QUrl> url = requestableFeed(options_.feed);
    // Without a feed nothing was checked, so nothing failed either.
    if (!url) return;
    // Set before the signal, so a listener that calls check() from changed() returns at once
    // instead of starting a second request.
    checking_ = true;
    emit changed();

    if (network_ == nullptr) {
        network_ = new QNetworkAccessManager(this);
    }
    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(options_.timings.timeout.count()));

    // Cleared for each request, since a previous oversized reply would otherwise make this one
    // count as failed.
    tooLarge_ = false;
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The announced total can stop a large reply early, but it is -1 when the server gives no
        // length, so the bytes received are checked as well.
        if (received > maxReplyBytes || total > maxReplyBytes) {
            // Must be set before abort(), which emits finished() and so runs received() while the
            // call is still in progress.
            tooLarge_ = true;
            if (reply_) reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, [this, silent] { received(silent); });
}

void Updater::received(bool silent) {
    QNetworkReply* reply = reply_;
    // Cleared before finish() emits changed(), so a listener may start the next check and its new
    // reply is not overwritten here.
    reply_ = nullptr;
    if (reply == nullptr) return;
    // Deletion waits for the event loop because this code runs inside the reply's own signal.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<Info> record;
    // NoError alone is not enough, as other success codes such as 204 also report it.
    if (!tooLarge_ && reply->error() == QNetworkReply::NoError && status.isValid() && status.toInt() == 200) {
        // Asking for one byte more than the limit tells a body of exactly 65,536 bytes, which is
        // accepted, from a longer one, which fails.
        const QByteArray body = reply->read(maxReplyBytes + 1);
        if (body.size() <= maxReplyBytes)
            record = decode(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    }
    finish(silent, record, !record);
}

// Ends every check that received a reply. `record` is read only when `failed` is false, so it must
// hold a value then. A failure leaves `available_` as it was, so an update found earlier stays on
// offer.
void Updater::finish(bool silent, const std::optional<Info>& record, bool failed) {
    if (failed) {
        if (!silent) message_ = failureText;
    } else if (isNewer(record->version, options_.currentVersion)) {
        available_ = record;
        if (!silent) message_.reset();
    } else {
        available_.reset();
        if (!silent) message_ = upToDatePrefix + options_.currentVersion + ").";
    }
    // Cleared before the signal, so listeners see the check as over and can start another.
    checking_ = false;
    lastCheck_ = std::chrono::system_clock::now();
    emit changed();
}

bool Updater::isNewer(std::string_view a, std::string_view b) {
    const std::vector<std::int64_t> x = versionPieces(a);
    const std::vector<std::int64_t> y = versionPieces(b);
    // Runs to the longer list, with 0 for missing pieces: "1.2" equals "1.2.0". The first
    // difference decides by number, so "1.10" is newer than "1.9".
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const std::int64_t p = i < x.size() ? x[i] : 0;
        const std::int64_t q = i < y.size() ? y[i] : 0;
        if (p != q) return p > q;
    }
    return false;
}

std::string Updater::currentVersion() {
    const std::string version = ORBELLE_VERSION;
    return version.empty() ? "0" : version;
}

std::string Updater::feed() { return ORBELLE_UPDATE_FEED; }

std::optional<Updater::Info> Updater::decode(std::string_view body) {
    // The last argument turns exceptions off: malformed text yields a discarded value, which is
    // not an object and so gives nothing.
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    const auto version = doc.find("version");
    const auto url = doc.find("url");
    if (version == doc.end() || !version->is_string() || url == doc.end() || !url->is_string()) return std::nullopt;
    Info info{version->get<std::string>(), url->get<std::string>(), std::nullopt};
    // Notes may be absent or null, but notes of another type reject the whole record.
    if (const auto notes = doc.find("notes"); notes != doc.end() && !notes->is_null()) {
        if (!notes->is_string()) return std::nullopt;
        info.notes = notes->get<std::string>();
    }
    return info;
}

std::optional<QUrl> Updater::openableUrl(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}
