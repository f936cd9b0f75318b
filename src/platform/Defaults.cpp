/*
 * Keeps keyed JSON values in a single file. The typed reads all go through one untyped lookup that
 * parses the file anew, then check the type of what they got. Every change is a small function
 * handed to update, which takes the lock, clears leftovers, reads the object, applies the function
 * and replaces the file. The order matters: reading before the lock is held could overwrite
 * another process's change.
 */
#include "platform/Defaults.h"

#include "platform/FileContents.h"
#include "platform/SystemPaths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using Json = Defaults::Json;

// Owns one descriptor and closes it on scope exit, which for the lock file also releases the
// flock. Copying is disabled because two owners would close the same number twice. A negative
// value means the open failed and is left alone.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The whole file, or the errno of the failure.
std::optional<std::string> readWhole(const fs::path& path, int& error) {
    error = 0;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno;
        return std::nullopt;
    }
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A signal arriving before any data was read is no failure, so the read is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// `notObject`: the file exists but does not hold a JSON object (its bytes are in `raw`);
// `failed`: it could not be read at all.
enum class FileState { absent, object, notObject, failed };

// The stored object; an empty one unless the state is `object`.
FileState readObject(const fs::path& path, Json& out, std::string* raw = nullptr) {
    out = Json::object();
    int error = 0;
    auto text = readWhole(path, error);
    // Only a missing file counts as absent. A file refused for lack of permission is `failed`,
    // which makes update give up instead of starting from an empty object.
    if (!text) return error == ENOENT ? FileState::absent : FileState::failed;
    // With exceptions turned off, bad JSON yields a discarded value that is not an object, so an
    // empty file and a valid "[1]" both end up as `notObject`.
    Json parsed = Json::parse(*text, nullptr, false);
    if (!parsed.is_object()) {
        if (raw != nullptr) *raw = std::move(*text);
        return FileState::notObject;
    }
    out = std::move(parsed);
    return FileState::object;
}

// Temporary files of writers that were killed before their rename. Only called under the
// lock, when no other writer can be half-way.
void removeStaleTemporaries(const fs::path& path) {
    std::error_code ec;
    const std::string prefix = FileContents::temporaryPrefix(path);
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Requires the prefix plus exactly six more characters, so longer or shorter names sharing
        // the prefix are kept.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            ::unlink(it->path().c_str());
    }
}

}  // namespace

void Defaults::carryOut(const Writer& writer, std::function<void()> write, std::function<void()> written) {
    if (writer) {
        writer(std::move(write), std::move(written));
        return;
    }
    write();
    written();
}

Defaults::Defaults(fs::path file) : file_(std::move(file)) {}

fs::path Defaults::standardLocation() {
    const char* own = std::getenv("ORBELLE_DEFAULTS");
    // An empty variable counts as unset; other text is used as written, even a relative path.
    if (own != nullptr && own[0] != '\0') return own;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path base = (config != nullptr && config[0] == '/') ? fs::path(config) : SystemPaths::userHome() / ".config";
    return base / "orbelle" / "defaults.json";
}

Defaults Defaults::standard() { return Defaults(standardLocation()); }

Defaults::Lookup<Json> Defaults::value(std::string_view key) const {
    Json object;
    // The state is ignored on purpose of the lookup: whatever went wrong, `object` is then empty
    // and the key reads as missing.
    readObject(file_, object);
    const auto it = object.find(key);
    if (it == object.end()) return {};
    return {Status::found, std::move(*it)};
}

Defaults::Lookup<std::string> Defaults::string(std::string_view key) const {
    auto v = value(key);
    if (!v.found()) return {};
    // A stored null is found by value() and fails here, so it reports wrongType, not missing.
    if (!v.value.is_string()) return {Status::wrongType, {}};
    return {Status::found, v.value.get<std::string>()};
}

Defaults::Lookup<bool> Defaults::boolean(std::string_view key) const {
    auto v = value(key);
    if (!v.found()) return {};
    if (!v.value.is_boolean()) return {Status::wrongType, {}};
    return {Status::found, v.value.get<bool>()};
}

Defaults::Lookup<std::vector<std::string>> Defaults::stringArray(std::string_view key) const {
    auto v = value(key);
    if (!v.found()) return {};
    if (!v.value.is_array()) return {Status::wrongType, {}};
    std::vector<std::string> out;
    for (const auto& element : v.value) {
        // One element of another type rejects the whole array: ["a", 1] gives wrongType and no
        // partial list, while an empty array is found.
        if (!element.is_string()) return {Status::wrongType, {}};
        out.push_back(element.get<std::string>());
    }
    return {Status::found, std::move(out)};
}

bool Defaults::set(std::string_view key, Json value, const Decodable& decodable) const {
    return update([&](Json& object) {
        const auto old = object.find(key);
        // The check runs under the lock on the value just read, not on one the caller saw earlier.
        // A copy already under the backup key is overwritten.
        if (decodable && old != object.end() && !decodable(*old))
            object[std::string(key) + std::string(backupSuffix)] = *old;
        object[std::string(key)] = std::move(value);
    });
}

bool Defaults::setJsonText(std::string_view key, const Json& document, const Decodable& decodable) const {
    std::string text;
    try {
        text = document.dump();
    } catch (const Json::exception&) {
        return false;
    }
    // The text is stored as a JSON string, so `decodable` receives that string and not a parsed
    // document.
    return set(key, std::move(text), decodable);
}

bool Defaults::modify(std::string_view key, const std::function<Json(const Json& current)>& change,
                      const Decodable& decodable) const {
    return update([&](Json& object) {
        const auto old = object.find(key);
        // A copy, so `change` still sees the old value whatever is done to `object` before the new
        // one is stored.
        Json current = old != object.end() ? *old : Json();
        if (decodable && old != object.end() && !decodable(*old))
            object[std::string(key) + std::string(backupSuffix)] = *old;
        object[std::string(key)] = change(current);
    });
}

bool Defaults::remove(std::string_view key) const {
    // Erasing an absent key is no error: the file is still rewritten, and the result tells only
    // whether that worked.
    return update([&](Json& object) { object.erase(std::string(key)); });
}

// Runs one read-modify-write under the lock. `change` must not call set, modify or remove on the
// same file: that would open the lock file again, and flock makes a second open wait for the
// first, even within one process.
bool Defaults::update(const std::function<void(Json&)>& change) const {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    // The lock sits on a separate file because a rename puts a new file in place of the old one,
    // and a lock on the old one would no longer hold back writers opening the new. It is left in
    // place afterwards for the same reason.
    const fs::path lockPath = fs::path(file_) += ".lock";
    FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return false;
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR) return false;

    removeStaleTemporaries(file_);
    Json object;
    std::string raw;
    switch (readObject(file_, object, &raw)) {
        case FileState::absent:
        case FileState::object:
            break;
        case FileState::notObject:
            // Never replace a file we cannot decode without keeping what it held.
            if (!FileContents::replace(fs::path(file_) += std::string(backupSuffix), raw)) return false;
            break;
        case FileState::failed:
            return false;  // replacing what we could not read would lose the other keys
    }
    std::string text;
    try {
        // Changing and serialising both finish in memory before the stored file is replaced, so an
        // exception here leaves it as it was.
        change(object);
        text = object.dump(2) + "\n";
    } catch (const Json::exception&) {
        return false;  // text that is not UTF-8 cannot be stored
    }
    return FileContents::replace(file_, text);
}
