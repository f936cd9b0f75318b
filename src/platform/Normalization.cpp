/*
 * Matches names by their composed form while keeping the bytes the disk stores. nfc converts
 * through ICU's UTF-16 strings; spelledOnDisk rebuilds a path from the root down, applies nfc to
 * both sides of each comparison, and lists a folder only when a component is not found as written.
 */
#include "platform/Normalization.h"

#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace Normalization {

std::string nfc(std::string_view s) {
    bool ascii = true;
    for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // ASCII text is already in form C and skips ICU; invalid bytes must come back untouched, not
    // altered by the UTF-16 round trip.
    if (ascii || !Text::isValidUtf8(s)) return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) return std::string(s);
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    const icu::UnicodeString composed = normalizer->normalize(text, status);
    if (U_FAILURE(status)) return std::string(s);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

std::filesystem::path spelledOnDisk(const std::filesystem::path& p) {
    const std::filesystem::path s = Paths::standardize(p);
    std::filesystem::path out = s.root_path();
    bool onDisk = true;
    for (const std::filesystem::path& part : s.relative_path()) {
        if (onDisk) {
            struct stat st {};
            // lstat, so a link whose target is missing still counts as present.
            if (::lstat((out / part).c_str(), &st) != 0) {
                onDisk = false;
                const std::string wanted = nfc(part.native());
                for (const auto& e : Directory::entries(out)) {
                    if (nfc(e.name) == wanted) {
                        out /= e.name;
                        onDisk = true;
                        break;
                    }
                }
                if (onDisk) continue;
            }
        }
        out /= part;
    }
    return Paths::standardize(out);
}

}  // namespace Normalization
