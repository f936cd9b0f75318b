// /proc readers. Every file is read whole with one read() into a small buffer; a file that
// cannot be opened or read means the process is not inspectable.
#include "platform/ProcFs.h"

#include "platform/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>

namespace ProcFs {

namespace {

// Loops until end of file, since one read may return only part of the text. A read error discards
// what was gathered, and reading stops once 1 MiB is reached. O_NOFOLLOW refuses a path whose last
// component is a link.
std::optional<std::string> readSmallFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (text.size() < (std::size_t{1} << 20)) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// Parses the leading number and ignores what follows: "12abc" gives 12. A leading blank, an empty
// text or a value out of range for T gives no value, so callers strip blanks first.
template <typename T>
std::optional<T> parseNumber(std::string_view s) {
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data()) return std::nullopt;
    return value;
}

// The blank-separated fields after the command name: index 0 is field 3 (the state).
std::vector<std::string_view> fieldsAfterName(std::string_view stat) {
    std::vector<std::string_view> fields;
    // The command name may itself hold blanks and parentheses, so only the last ")" ends it: "7
    // (a) b) S 1" yields "S" and "1". The fields are views into the caller's text.
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return fields;
    std::string_view rest = stat.substr(close + 1);
    while (!rest.empty()) {
        const auto begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos) break;
        rest.remove_prefix(begin);
        const auto end = rest.find_first_of(" \n");
        fields.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end);
    }
    return fields;
}

// The label must start the line, so "write_bytes:" does not pick up "cancelled_write_bytes:". A
// label with nothing after it gives an empty view, which parseNumber then rejects; a missing label
// gives no value. The result points into `text`.
std::optional<std::string_view> valueOfLine(std::string_view text, std::string_view label) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find('\n', pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (Text::startsWith(line, label)) {
            std::string_view value = line.substr(label.size());
            const auto begin = value.find_first_not_of(" \t");
            return begin == std::string_view::npos ? std::string_view{} : value.substr(begin);
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> startTime(std::string_view stat) {
    const auto fields = fieldsAfterName(stat);
    // Index 0 is field 3, so index 19 is field 22, the start time.
    if (fields.size() < 20) return std::nullopt;
    return parseNumber<std::uint64_t>(fields[19]);
}

std::optional<pid_t> parentPid(std::string_view stat) {
    const auto fields = fieldsAfterName(stat);
    if (fields.size() < 2) return std::nullopt;
    return parseNumber<pid_t>(fields[1]);
}

std::optional<char> state(std::string_view stat) {
    const auto fields = fieldsAfterName(stat);
    if (fields.empty() || fields[0].size() != 1) return std::nullopt;
    return fields[0][0];
}

std::optional<std::uint64_t> writeBytes(std::string_view io) {
    const auto value = valueOfLine(io, "write_bytes:");
    if (!value) return std::nullopt;
    return parseNumber<std::uint64_t>(*value);
}

std::optional<uid_t> owner(std::string_view status) {
    const auto value = valueOfLine(status, "Uid:");
    if (!value) return std::nullopt;
    // Real, effective, saved and file-system ids, separated by tabs.
    std::optional<uid_t> first;
    std::string_view rest = *value;
    // The first three ids must agree: "1000 1000 1000 0" gives 1000, while "1000 0 0 0" gives no
    // owner. The fourth id is not looked at.
    for (int i = 0; i < 3; ++i) {
        const auto begin = rest.find_first_not_of(" \t");
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        const auto end = rest.find_first_of(" \t");
        const auto id = parseNumber<uid_t>(rest.substr(0, end));
        if (!id || (first && *first != *id)) return std::nullopt;
        first = id;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    return first;
}

std::string executablePath(std::string_view linkTarget) {
    constexpr std::string_view deleted = " (deleted)";
    if (Text::endsWith(linkTarget, deleted)) linkTarget.remove_suffix(deleted.size());
    return std::string(linkTarget);
}

bool executableIsGone(std::string_view linkTarget) {
    // A memfd program has no path on disk, and a deleted one leaves only its old path; read then
    // asks for the command name as well.
    return Text::startsWith(linkTarget, "/memfd:") || Text::endsWith(linkTarget, " (deleted)");
}

std::string commName(std::string_view comm) {
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.remove_suffix(1);
    return std::string(comm);
}

std::vector<pid_t> listPids(const fs::path& root) {
    std::vector<pid_t> pids;
    std::error_code ec;
    // An unreadable root gives an empty list, and an error on the way ends the loop with the pids
    // found so far. OpenFiles::inUse looks for its own pid in the result for that reason.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto pid = parseNumber<pid_t>(name);
        // Writing the number back rejects names that parseNumber lets through, such as "12abc" or
        // "007".
        if (pid && *pid > 0 && std::to_string(*pid) == name) pids.push_back(*pid);
    }
    return pids;
}

std::optional<Identity> identify(pid_t pid, const fs::path& root) {
    if (pid <= 0) return std::nullopt;
    const fs::path dir = root / std::to_string(pid);
    const auto stat = readSmallFile(dir / "stat");
    if (!stat) return std::nullopt;
    const auto start = startTime(*stat);
    const auto parent = parentPid(*stat);
    if (!start || !parent) return std::nullopt;
    const auto status = readSmallFile(dir / "status");
    if (!status) return std::nullopt;
    // Start and parent are required, but an undetermined owner or state does not fail the call:
    // the owner stays empty and the state becomes '?'.
    return Identity{*start, *parent, owner(*status), state(*stat).value_or('?')};
}

std::optional<ProcessInfo> read(pid_t pid, const fs::path& root) {
    if (pid <= 0) return std::nullopt;
    const fs::path dir = root / std::to_string(pid);
    // The io file is readable only for processes we may trace: it refuses others first.
    const auto io = readSmallFile(dir / "io");
    if (!io) return std::nullopt;
    const auto written = writeBytes(*io);
    if (!written) return std::nullopt;

    char target[4096];
    const ssize_t length = ::readlink((dir / "exe").c_str(), target, sizeof target);
    // readlink adds no terminator and cuts a long target silently, so a completely filled buffer
    // counts as truncated and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;

    const auto who = identify(pid, root);
    if (!who) return std::nullopt;

    ProcessInfo info;
    info.pid = pid;
    info.written = *written;
    info.start = who->start;
    info.parent = who->parent;
    // The raw link text is kept because executablePath strips the " (deleted)" that
    // executableIsGone looks for.
    const std::string_view link(target, static_cast<std::size_t>(length));
    info.path = executablePath(link);
    if (executableIsGone(link))
        if (const auto comm = readSmallFile(dir / "comm")) info.kernelName = commName(*comm);
    info.uid = who->uid;
    return info;
}

}  // namespace ProcFs
