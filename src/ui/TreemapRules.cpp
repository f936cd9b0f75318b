// Tile rules of the treemap; see the header. The scalar sum decodes UTF-8 itself (rather than
// going through a QString) so that the sum is over scalars, not UTF-16 units or bytes, and an
// invalid byte is exactly one U+FFFD.
#include "ui/TreemapRules.h"

#include <algorithm>

namespace TreemapRules {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar at `i` and advances past it; an invalid or truncated sequence, an
// overlong form, a surrogate or a value past U+10FFFF takes one byte as U+FFFD.
char32_t nextScalar(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(s[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + length > s.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        value = (value << 6) | (c & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return value;
}

}  // namespace

double tileOpacity(std::size_t index, bool atTop) {
    if (atTop) return 0.85;
    const double steps = index >= 10 ? 0.0 : static_cast<double>(10 - index);
    return 0.55 + 0.3 * steps / 10.0;
}

std::uint64_t scalarSum(std::string_view utf8) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < utf8.size();) sum += nextScalar(utf8, i);
    return sum;
}

int colorIndex(std::string_view name, const std::vector<std::string>& path, std::size_t index) {
    std::uint64_t number = path.empty() ? scalarSum(name) : scalarSum(path.front()) + index;
    return static_cast<int>(number % kPaletteSize);
}

int colorIndex(const XRayChild& child, const std::vector<std::string>& path, std::size_t index) {
    return child.isRemainder ? kGray : colorIndex(child.name, path, index);
}

bool labelVisible(const QRectF& layoutRect) { return layoutRect.width() > 60 && layoutRect.height() > 30; }

QRectF tileFrame(const QRectF& r) {
    return {r.x() + 1, r.y() + 1, std::max(0.0, r.width() - 2), std::max(0.0, r.height() - 2)};
}

std::string currentKey(const std::vector<std::string>& path) {
    std::string key;
    for (const auto& component : path) {
        if (!key.empty()) key += '/';
        key += component;
    }
    return key;
}

std::string childKey(std::string_view current, std::string_view name) {
    if (current.empty()) return std::string(name);
    std::string key(current);
    key += '/';
    key += name;
    return key;
}

std::vector<MenuAction> menuActions(const XRayChild& child, const std::vector<std::string>& path,
                                    const std::filesystem::path& home) {
    if (child.isRemainder) return {};
    std::filesystem::path target = home;
    for (const auto& component : path) target /= component;
    target /= child.name;
    return {MenuAction{"Dosya yöneticisinde göster", std::move(target)}};
}

}  // namespace TreemapRules
