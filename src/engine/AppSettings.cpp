/*
 * Keeps the user's settings in memory and mirrors them to one JSON text in the store. Construction
 * runs load(), which decodes that text into an intermediate record and copies it into the members
 * only if each key could be read. Each setter goes through assign(), which changes the member,
 * hands the full state to save() and then notifies, so a subscriber already reads the new value.
 * The members hold what was typed or stored; snapshot() and autoInterval() turn them into bounded
 * numbers and absolute paths for use.
 */
#include "engine/AppSettings.h"

#include "engine/BaseFolders.h"
#include "platform/Paths.h"
#include "platform/Saturating.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"
#include "platform/UserDirs.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <system_error>

namespace {

using Json = nlohmann::json;

// The stored form: the seven keys every stored value has, and the later ones, which may be
// absent (or null) and then take their defaults.
struct Stored {
    std::vector<std::string> baseFolders;
    std::vector<std::string> protectedPaths;
    // The zeros and falses are never seen by load(): decode() returns a record only after all
    // seven plain fields were read.
    std::int64_t activeDays = 0;
    std::int64_t duplicateMinMB = 0;
    std::set<CategoryKey> enabled;
    bool personalPolicyPermanent = false;
    bool emptyTrashAfter = false;
    // An optional keeps an absent key apart from a stored false or 0, so load() can fall back to
    // true for notifyAuto without overriding a user's false.
    std::optional<bool> autoCleanEnabled;
    std::optional<std::int64_t> autoIntervalHours;
    std::optional<std::set<CategoryKey>> autoCategories;
    std::optional<double> lastAutoRun;
    std::optional<bool> notifyAuto;
    std::optional<bool> notifyManual;
    std::optional<bool> lowDiskAlert;
    std::optional<std::int64_t> lowDiskGB;
};

// Each convert overload checks the JSON type before get(), which throws on most mismatches. A
// stored 1 or "true" is therefore not a boolean here and returns false.
bool convert(const Json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}

bool convert(const Json& j, std::int64_t& out) {
    if (!j.is_number_integer()) return false;
    // The parser holds non-negative integers as unsigned. Without this test 9223372036854775808
    // would pass as an integer and come out of get() as a negative number.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
    out = j.get<std::int64_t>();
    return true;
}

// Seconds since 2001; an integer is as good as a fraction.
bool convert(const Json& j, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    return true;
}

// One entry that is not a string fails the whole list. The entries before it are then already in
// out, so a caller must not use out after false.
bool convert(const Json& j, std::vector<std::string>& out) {
    if (!j.is_array()) return false;
    out.clear();
    for (const auto& e : j) {
        if (!e.is_string()) return false;
        out.push_back(e.get<std::string>());
    }
    return true;
}

// Any name that is not one of the fifteen categories makes the whole value undecodable.
bool convert(const Json& j, std::set<CategoryKey>& out) {
    if (!j.is_array()) return false;
    out.clear();
    for (const auto& e : j) {
        if (!e.is_string()) return false;
        const auto key = CategoryKeys::fromRawValue(e.get_ref<const std::string&>());
        if (!key) return false;
        // A name stored twice collapses into one, and an empty array is valid: it means no
        // category at all.
        out.insert(*key);
    }
    return true;
}

// A missing key fails like one of the wrong type. So does null, since no convert overload accepts
// it.
template <class T>
bool required(const Json& object, const char* key, T& out) {
    const auto it = object.find(key);
    return it != object.end() && convert(*it, out);
}

// Folder lists are JSON text, which holds UTF-8 only, and a folder's name may be any bytes. A
// list holding a name that is not UTF-8 is stored twice: readable under its key (each stray
// byte as U+FFFD, what an older reader shows) and exactly, every entry as hex digits, under
// the key + "Bytes", which loading prefers when it matches the readable list entry for entry.
constexpr std::string_view kExactSuffix = "Bytes";

// Two digits per byte keep the text pure ASCII whatever the name holds: the byte 0xFC becomes
// "fc".
std::string hexOf(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Read as unsigned, because a byte above 0x7F in a signed char would shift to a negative index
    // into digits.
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The inverse of hexOf() and just as narrow: an odd length, an upper-case digit or any other
// character gives nullopt. Empty text gives an empty name.
std::optional<std::string> bytesOfHex(std::string_view hex) {
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = value(hex[i]);
        const int lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For "fc" this is 15 * 16 + 12 = 252, the byte 0xFC again.
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// The second key is added only when some name needs it. save() starts from an empty object, so the
// key disappears again once the last such name is removed from the list.
void putPathList(Json& o, const std::string& key, const std::vector<std::string>& list) {
    const bool plain = std::all_of(list.begin(), list.end(), [](const std::string& e) { return Text::isValidUtf8(e); });
    if (plain) {
        o[key] = list;
        return;
    }
    Json readable = Json::array();
    Json exact = Json::array();
    for (const auto& e : list) {
        // A strict dump() throws on invalid UTF-8. Dumping this one entry with the replace handler
        // and parsing the result gives a valid string that a later strict dump accepts.
        readable.push_back(Json::parse(Json(e).dump(-1, ' ', false, Json::error_handler_t::replace)));
        // Valid names are encoded too, so that both arrays keep the same length and order, which
        // pathList() relies on.
        exact.push_back(hexOf(e));
    }
    o[key] = std::move(readable);
    o[key + std::string(kExactSuffix)] = std::move(exact);
}

// The readable list alone decides success; the exact one can only refine it. If that is absent,
// has another number of entries (say 2 against 3 after an edit by hand) or holds one bad hex text,
// the readable names stand and the result is still true.
bool pathList(const Json& o, const std::string& key, std::vector<std::string>& out) {
    if (!required(o, key.c_str(), out)) return false;
    std::vector<std::string> exact;
    if (!required(o, (key + std::string(kExactSuffix)).c_str(), exact) || exact.size() != out.size()) return true;
    // Decoded into a list of its own, so a bad entry halfway leaves out with the readable names
    // and not a mixture.
    std::vector<std::string> decoded;
    for (const auto& hex : exact) {
        auto bytes = bytesOfHex(hex);
        if (!bytes) return true;
        decoded.push_back(std::move(*bytes));
    }
    out = std::move(decoded);
    return true;
}

// Absent and null both succeed and leave out empty. A present value of the wrong type fails, and
// with it the whole decode.
template <class T>
bool optional(const Json& object, const char* key, std::optional<T>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    T value{};
    if (!convert(*it, value)) return false;
    out = std::move(value);
    return true;
}

// The stored JSON object, from the stored text (or, for salvaging only, an object stored
// directly by hand).
std::optional<Json> storedObject(const Json& value) {
    // With exceptions switched off, malformed text parses to a discarded value, which is not an
    // object and so ends as nullopt below.
    Json parsed = value.is_string() ? Json::parse(value.get_ref<const std::string&>(), nullptr, false) : value;
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<Stored> decode(const Json& value) {
    // Stricter than storedObject(): an object stored directly is refused here, which leaves load()
    // only its protected paths to salvage.
    if (!value.is_string()) return std::nullopt;
    const auto object = storedObject(value);
    if (!object) return std::nullopt;
    const Json& o = *object;
    Stored s;
    // The chain stops at the first key that fails. Keys not named here are ignored, so additional
    // ones do not make a text unreadable.
    const bool ok = pathList(o, "baseFolders", s.baseFolders) && pathList(o, "protectedPaths", s.protectedPaths) &&
                    required(o, "activeDays", s.activeDays) && required(o, "duplicateMinMB", s.duplicateMinMB) &&
                    required(o, "enabled", s.enabled) &&
                    required(o, "personalPolicyPermanent", s.personalPolicyPermanent) &&
                    required(o, "emptyTrashAfter", s.emptyTrashAfter) &&
                    optional(o, "autoCleanEnabled", s.autoCleanEnabled) &&
                    optional(o, "autoIntervalHours", s.autoIntervalHours) &&
                    optional(o, "autoCategories", s.autoCategories) && optional(o, "lastAutoRun", s.lastAutoRun) &&
                    optional(o, "notifyAuto", s.notifyAuto) && optional(o, "notifyManual", s.notifyManual) &&
                    optional(o, "lowDiskAlert", s.lowDiskAlert) && optional(o, "lowDiskGB", s.lowDiskGB);
    if (!ok) return std::nullopt;
    return s;
}

// The test save() hands to the store along with the new text. It is the same decode() that load()
// uses, so both agree on which stored values count as readable.
bool decodable(const Json& value) { return decode(value).has_value(); }

Json categoryArray(const std::set<CategoryKey>& keys) {
    // Started as an array so that an empty set is written as [] and not as null, which required()
    // would refuse for "enabled".
    Json out = Json::array();
    for (const auto key : keys) out.push_back(std::string(CategoryKeys::rawValue(key)));
    return out;
}

// A folder as the user types it: absolute, "~" or "~/..." below the home, anything else
// relative to the home; standardised.
fs::path typedPath(const std::string& entry, const fs::path& home) {
    // With the home /home/u, "code" becomes /home/u/code and "/srv/data" stays where it is. A name
    // such as "~work" is no home shorthand and is taken as a folder below the home.
    if (entry == "~" || entry.starts_with("~/")) return Paths::expandTilde(entry, home);
    return Paths::standardize(entry.starts_with('/') ? fs::path(entry) : home / entry);
}

// For positive factors.
// The six categories every start turns on again, whatever was stored.
constexpr CategoryKey kAlwaysOnAtLoad[] = {CategoryKey::largeFolders, CategoryKey::videoProduction,
                                           CategoryKey::projectDeps,  CategoryKey::appLeftovers,
                                           CategoryKey::systemJunk,   CategoryKey::aiModels};

}  // namespace

const std::set<CategoryKey>& AppSettings::autoAllowed() {
    static const std::set<CategoryKey> keys{CategoryKey::derivedData, CategoryKey::projectBuilds,
                                            CategoryKey::packageCaches, CategoryKey::simulator,
                                            CategoryKey::videoProduction};
    return keys;
}

// The member initialisers in the class have run before load(), so whatever load() leaves alone
// keeps its default.
AppSettings::AppSettings(Defaults store, fs::path home)
    : store_(std::move(store)), home_(home.empty() ? SystemPaths::userHome() : std::move(home)) {
    load();
}

void AppSettings::load() {
    const auto value = store_.value(storageKey);
    // Nothing stored yet, as on a first start: the defaults stand and nothing is written.
    if (!value.found()) return;
    const auto stored = decode(value.value);
    if (!stored) {
        // Everything else keeps its default, but a user's protected paths are never
        // dropped because some other setting could not be read.
        std::vector<std::string> salvaged;
        const auto object = storedObject(value.value);
        if (object && pathList(*object, "protectedPaths", salvaged)) protectedPaths_ = std::move(salvaged);
        return;
    }
    baseFolders_ = stored->baseFolders;
    protectedPaths_ = stored->protectedPaths;
    activeDays_ = stored->activeDays;
    duplicateMinMB_ = stored->duplicateMinMB;
    enabled_ = stored->enabled;
    // Inserted after the stored set was copied, or the copy would undo it. The additions reach the
    // store only with the next setter's save.
    enabled_.insert(std::begin(kAlwaysOnAtLoad), std::end(kAlwaysOnAtLoad));
    personalPolicyPermanent_ = stored->personalPolicyPermanent;
    emptyTrashAfter_ = stored->emptyTrashAfter;
    // These fallbacks repeat the initialisers in the class. Change both together, or a stored text
    // lacking a key will behave differently from having no stored text.
    autoCleanEnabled_ = stored->autoCleanEnabled.value_or(false);
    autoIntervalHours_ = stored->autoIntervalHours.value_or(24);
    // No fallback is needed here: the member already holds its default set, while a stored empty
    // array replaces it with an empty one.
    if (stored->autoCategories) autoCategories_ = *stored->autoCategories;
    if (stored->lastAutoRun) lastAutoRun_ = ReferenceDate::toTimePoint(*stored->lastAutoRun);
    notifyAuto_ = stored->notifyAuto.value_or(true);
    notifyManual_ = stored->notifyManual.value_or(false);
    lowDiskAlert_ = stored->lowDiskAlert.value_or(true);
    lowDiskGB_ = stored->lowDiskGB.value_or(15);
}

void AppSettings::save() const {
    Json o = Json::object();
    putPathList(o, "baseFolders", baseFolders_);
    putPathList(o, "protectedPaths", protectedPaths_);
    o["activeDays"] = activeDays_;
    o["duplicateMinMB"] = duplicateMinMB_;
    o["enabled"] = categoryArray(enabled_);
    o["personalPolicyPermanent"] = personalPolicyPermanent_;
    o["emptyTrashAfter"] = emptyTrashAfter_;
    o["autoCleanEnabled"] = autoCleanEnabled_;
    o["autoIntervalHours"] = autoIntervalHours_;
    o["autoCategories"] = categoryArray(autoCategories_);
    // Left out when no run is recorded; optional() reads the missing key back as unset.
    if (lastAutoRun_) o["lastAutoRun"] = ReferenceDate::fromTimePoint(*lastAutoRun_);
    o["notifyAuto"] = notifyAuto_;
    o["notifyManual"] = notifyManual_;
    o["lowDiskAlert"] = lowDiskAlert_;
    o["lowDiskGB"] = lowDiskGB_;
    // Shared by the two closures, which may outlive this call when a writer is set: the first
    // records the outcome, the second reports it.
    auto ok = std::make_shared<bool>(false);
    // The write closure owns its copy of the store and the finished JSON, so a setter called while
    // it waits cannot alter what it writes.
    Defaults::carryOut(
        writer_, [store = store_, o = std::move(o), ok] { *ok = store.setJsonText(storageKey, o, decodable); },
        [this, ok] { saveLog_.note(*ok, "Ayarlar kaydedilemedi: " + store_.file().string()); });
}

// There is no comparison with the old value: setting an equal one also saves and notifies.
// Notifying comes last, so a subscriber that calls another setter starts a save that already
// contains this change.
template <class T>
void AppSettings::assign(T& field, T value) {
    field = std::move(value);
    save();
    observers_.notify();
}

void AppSettings::setBaseFolders(std::vector<std::string> v) { assign(baseFolders_, std::move(v)); }
void AppSettings::setProtectedPaths(std::vector<std::string> v) { assign(protectedPaths_, std::move(v)); }
void AppSettings::setActiveDays(std::int64_t v) { assign(activeDays_, v); }
void AppSettings::setDuplicateMinMB(std::int64_t v) { assign(duplicateMinMB_, v); }
void AppSettings::setEnabled(std::set<CategoryKey> v) { assign(enabled_, std::move(v)); }
void AppSettings::setPersonalPolicyPermanent(bool v) { assign(personalPolicyPermanent_, v); }
void AppSettings::setEmptyTrashAfter(bool v) { assign(emptyTrashAfter_, v); }
void AppSettings::setAutoCleanEnabled(bool v) { assign(autoCleanEnabled_, v); }
void AppSettings::setAutoIntervalHours(std::int64_t v) { assign(autoIntervalHours_, v); }
void AppSettings::setAutoCategories(std::set<CategoryKey> v) { assign(autoCategories_, std::move(v)); }
void AppSettings::setLastAutoRun(std::optional<Date> v) { assign(lastAutoRun_, v); }
void AppSettings::setNotifyAuto(bool v) { assign(notifyAuto_, v); }
void AppSettings::setNotifyManual(bool v) { assign(notifyManual_, v); }
void AppSettings::setLowDiskAlert(bool v) { assign(lowDiskAlert_, v); }
void AppSettings::setLowDiskGB(std::int64_t v) { assign(lowDiskGB_, v); }

std::chrono::seconds AppSettings::autoInterval() const {
    // Capped at half the wall clock's range, so adding it to a date cannot overflow.
    using std::chrono::duration_cast;
    using std::chrono::hours;
    const std::int64_t maxHours = duration_cast<hours>(ReferenceDate::Clock::duration::max()).count() / 2;
    // A stored 0 or -5 gives one hour, and the default 24 gives 86,400 seconds.
    return hours(std::clamp<std::int64_t>(autoIntervalHours_, 1, maxHours));
}

// The temporary instance loads like any other, so the categories that are always on at load are
// included. The configuration is returned by value and does not depend on it.
ScanConfig AppSettings::storedSnapshot(const fs::path& home) {
    // Loading never writes; only a setter would.
    return AppSettings(Defaults::standard(), home).snapshot();
}

ScanConfig AppSettings::snapshot() const {
    ScanConfig config;
    config.bases = BaseFolders::resolveAll(baseFolders_, home_);
    for (const char* name : {"Downloads", "Desktop", "Documents", "Movies", "Pictures"})
        config.duplicateBases.push_back(home_ / name);
    // The same folders as the desktop names them (~/Videos, ~/İndirilenler ...), where they are
    // other folders.
    const UserDirs dirs = UserDirs::of(home_);
    // Each mapped folder is compared with everything listed so far, including earlier mapped ones,
    // so two desktop folders set to the same path add it once.
    for (const fs::path& mapped : {dirs.downloads, dirs.desktop, dirs.documents, dirs.videos, dirs.pictures})
        if (std::find(config.duplicateBases.begin(), config.duplicateBases.end(), mapped) == config.duplicateBases.end())
            config.duplicateBases.push_back(mapped);
    // An empty entry protects nothing (it must not turn into the whole home).
    for (const auto& entry : protectedPaths_)
        if (!entry.empty()) config.protectedPaths.push_back(typedPath(entry, home_).string());
    // Clamped before the narrowing cast: 0 becomes 1, and 5,000,000,000 becomes 2,147,483,647
    // where the bare cast would change it to an unrelated number.
    config.activeDays = static_cast<int>(std::clamp<std::int64_t>(activeDays_, 1, std::numeric_limits<int>::max()));
    // Megabytes are decimal: the default 40 gives 40,000,000 bytes, and 0 or a negative value
    // gives 1,000,000.
    config.duplicateMinBytes = Saturating::multiply(std::max<std::int64_t>(duplicateMinMB_, 1), 1'000'000);
    config.enabled = enabled_;
    return config;
}
