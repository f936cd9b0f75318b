/*
 * Keeps the launch-at-login setting as an autostart desktop file and finds the program's own path.
 * Setting it writes or deletes the file and reading it parses the file again, with no copy kept in
 * memory; both do nothing and return false unless the windowed application is active. The short
 * overloads pass standardLoginItem(), so the path, executable and log can be replaced. Failures to
 * change the entry go through fail(), and disk access is reported as granted without a check.
 */
#include "app/SystemIntegration.h"

#include "app/WindowedApplication.h"
#include "platform/FileContents.h"
#include "platform/OsError.h"
#include "platform/ProcFs.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <QFile>
#include <QSaveFile>

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace SystemIntegration {

namespace fs = std::filesystem;

namespace {

const char* const logPrefix = "Orbelle: launch-at-login değiştirilemedi: ";

bool fail(const LoginItem& item, const std::string& error) {
    if (item.log) item.log(logPrefix + error);
    return false;
}

bool writeEntry(const LoginItem& item) {
    // The checks on the paths come before the first change on disk, so a refused item leaves no
    // folder behind. Paths that are not UTF-8 are refused because the QString conversion below
    // would alter them.
    if (item.executable.empty()) return fail(item, "çalıştırılabilir dosya bulunamadı");
    const std::optional<std::string> exec = execValue(item.executable);
    if (!exec) return fail(item, "yol UTF-8 değil: " + item.executable.string());
    if (!Text::isValidUtf8(item.file.native())) return fail(item, "yol UTF-8 değil: " + item.file.string());
    std::error_code ec;
    fs::create_directories(item.file.parent_path(), ec);
    if (ec) return fail(item, item.file.parent_path().string() + ": " + ec.message());
    const std::string text = "[Desktop Entry]\nType=Application\nName=Quillon\nExec=" + *exec +
                             "\nX-GNOME-Autostart-enabled=true\n";
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves the previous entry as it was.
    QSaveFile out(QString::fromStdString(item.file.string()));
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) !=
                                                static_cast<qint64>(text.size()) ||
        !out.commit())
        return fail(item, item.file.string() + ": " + out.errorString().toStdString());
    return true;
}

bool removeEntry(const LoginItem& item) {
    // A file that is already gone counts as success, so turning the setting off twice works.
    if (::unlink(item.file.c_str()) == 0 || errno == ENOENT) return true;
    return fail(item, item.file.string() + ": " + OsError::describe(errno));
}

}  // namespace

bool hasFullDiskAccess() { return true; }

void openFullDiskAccessSettings() {}

LoginItem standardLoginItem() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute value counts; otherwise .config in the user's home is used.
    const fs::path base = (config != nullptr && config[0] == '/') ? fs::path(config) : SystemPaths::userHome() / ".config";
    return {base / "autostart" / "com.venhollis.orbelle.desktop", ownExecutable(),
            [](const std::string& line) { ::syslog(LOG_ERR, "%s", line.c_str()); }};
}

bool setLaunchAtLogin(bool on) { return setLaunchAtLogin(on, standardLoginItem()); }

bool isLaunchAtLoginEnabled() { return isLaunchAtLoginEnabled(standardLoginItem()); }

bool setLaunchAtLogin(bool on, const LoginItem& item) {
    if (!WindowedApplication::isActive()) return false;
    return on ? writeEntry(item) : removeEntry(item);
}

bool isLaunchAtLoginEnabled(const LoginItem& item) {
    if (!WindowedApplication::isActive()) return false;
    const auto entry = FileContents::read(item.file, std::size_t{1} << 20);
    if (!entry) return false;
    bool inEntry = false;
    for (std::string line : Text::lines(*entry)) {
        line = Text::trim(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Keys count only inside this group, so Hidden=true under another heading is ignored.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inEntry || eq == std::string::npos) continue;
        const std::string key = Text::trim(std::string_view(line).substr(0, eq));
        const std::string value = Text::trim(std::string_view(line).substr(eq + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    // The file's presence is enough; only the two values above turn it off.
    return true;
}

std::optional<std::string> execValue(const fs::path& executable) {
    const std::string& path = executable.native();
    if (!Text::isValidUtf8(path)) return std::nullopt;
    // Desktop-entry quoting of one argument.
    std::string quoted = "\"";
    for (const char c : path) {
        // The path a$b% becomes "a\$b%%" here, and the second pass doubles the backslash to give
        // "a\\$b%%". A reader undoes the passes in reverse, so their order matters. A single %
        // would start a field code.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += {'\\', c};
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    quoted += '"';
    // Then the key file's own string escapes.
    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    return value;
}

fs::path ownExecutable() {
    std::error_code ec;
    const fs::path target = fs::read_symlink("/proc/self/exe", ec);
    // Both writeEntry() and Onboarding::relaunch() take an empty path as not found and stop.
    if (ec) return {};
    return ProcFs::executablePath(target.native());
}

}  // namespace SystemIntegration
