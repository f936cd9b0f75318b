// The installed actions live in one function-local static, touched on the main thread only.
// The D-Bus reply of a reveal is awaited asynchronously by a watcher that deletes itself.
#include "app/Desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>

namespace fs = std::filesystem;

namespace {

// decodeName applies Qt's own file name decoding to the path's bytes, the form fromLocalFile
// expects.
QUrl fileUrl(const fs::path& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }

void openFolderSystem(const fs::path& folder) { QDesktopServices::openUrl(fileUrl(folder)); }

void revealSystem(const fs::path& path) {
    // A bare relative name has no parent, so the path itself becomes the fallback folder.
    const fs::path parent = path.has_parent_path() ? path.parent_path() : path;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderSystem(parent);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileUrl(path).toString(QUrl::FullyEncoded)} << QString();
    // The limit is in milliseconds: with no reply after five seconds the call finishes as an
    // error, which opens the parent folder.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // Captured by value because revealSystem has returned long before the reply arrives.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, parent] {
        if (watcher->isError())
            openFolderSystem(parent);
        // Deferred, since the watcher is still emitting the signal that runs this lambda.
        watcher->deleteLater();
    });
}

Desktop::Actions& installed() {
    // Allocated and never deleted, so calls made while other statics are destroyed still find it.
    static Desktop::Actions* actions = new Desktop::Actions(Desktop::system());
    return *actions;
}

}  // namespace

namespace Desktop {

Actions system() {
    return Actions{revealSystem, [](const QUrl& url) { QDesktopServices::openUrl(url); }, openFolderSystem};
}

void install(Actions actions) { installed() = std::move(actions); }

void reveal(const fs::path& path) {
    // Calling an empty std::function throws, hence the test here and in the two functions below.
    if (installed().reveal)
        installed().reveal(path);
}

void openUrl(const QUrl& url) {
    if (installed().openUrl)
        installed().openUrl(url);
}

void openFolder(const fs::path& folder) {
    if (installed().openFolder)
        installed().openFolder(folder);
}

}  // namespace Desktop
