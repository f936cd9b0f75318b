// The stored values ("user defaults") of the application: one JSON object in one file, a key
// per value. Values are plain JSON (text, Boolean, number, array of texts); the settings and
// the history are each one value holding their own JSON text.
//
// The file may be shared by several processes (the windowed application and command-line
// runs), so every change is a read-modify-write of the whole file under an exclusive flock on
// a lock file beside it: the current file is read again under the lock, the one key changed,
// and the result written to a temporary file in the same folder, flushed with fsync and
// renamed over the old file. A writer killed at any moment leaves either the old or the new
// file, never a truncated one, and two processes keep each other's keys.
//
// Reads take no lock (a rename is atomic) and always read the file afresh. A Defaults value
// only names its file, so copies are cheap and every operation is safe from any thread.
// Nothing here throws; a failed write returns false and leaves the file as it was.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Defaults {
public:
    using Json = nlohmann::json;

    enum class Status { found, missing, wrongType };

    // The outcome of a typed read: a value of the asked type, no value, or a value of
    // another type (which is left stored as it is).
    template <class T>
    struct Lookup {
        Status status = Status::missing;
        T value{};

        bool found() const { return status == Status::found; }
        // The value when found, else `fallback`.
        T valueOr(T fallback) const { return found() ? value : std::move(fallback); }
    };

    // Accepts a stored value; used to tell a value that can no longer be decoded.
    using Decodable = std::function<bool(const Json&)>;
    // How an owner of stored values (the settings, the history) has its writes carried out:
    // `write` writes (on whatever thread the writer chooses, one write after the other, in
    // order) and `written` then takes the outcome back on the owner's thread. An empty writer
    // does both at once, on the calling thread.
    using Writer = std::function<void(std::function<void()> write, std::function<void()> written)>;
    static void carryOut(const Writer& writer, std::function<void()> write, std::function<void()> written);

    // Suffix of the key that keeps a copy of an undecodable value, and of the copy of a file
    // that is not a JSON object.
    static constexpr std::string_view backupSuffix = ".bozuk";

    explicit Defaults(std::filesystem::path file);

    // $ORBELLE_DEFAULTS when set, else $XDG_CONFIG_HOME/orbelle/defaults.json (an absolute
    // XDG_CONFIG_HOME only), else <home>/.config/orbelle/defaults.json.
    static std::filesystem::path standardLocation();
    static Defaults standard();

    const std::filesystem::path& file() const { return file_; }

    Lookup<Json> value(std::string_view key) const;
    Lookup<std::string> string(std::string_view key) const;
    Lookup<bool> boolean(std::string_view key) const;
    Lookup<std::vector<std::string>> stringArray(std::string_view key) const;

    // Stores `value` under `key`. When `decodable` is given and the value stored under `key`
    // at the moment of writing fails it, that old value is first copied to key + ".bozuk"
    // in the same write, so a value the application could not read is never lost silently.
    bool set(std::string_view key, Json value, const Decodable& decodable = {}) const;
    // Stores the JSON text of `document` as a text value (the form of the settings and the
    // history). A document holding text that is not UTF-8 cannot be written: nothing changes.
    bool setJsonText(std::string_view key, const Json& document, const Decodable& decodable = {}) const;
    // Replaces the value under `key` by what `change` makes of the value stored there at that
    // moment (null when there is none), reading, changing and writing under the lock, so a
    // change built on the stored value never drops what another process wrote in between.
    // `decodable` as for set().
    bool modify(std::string_view key, const std::function<Json(const Json& current)>& change,
                const Decodable& decodable = {}) const;
    bool remove(std::string_view key) const;

private:
    bool update(const std::function<void(Json&)>& change) const;

    std::filesystem::path file_;
};
