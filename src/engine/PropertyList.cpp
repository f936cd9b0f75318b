/*
 * Wraps libplist's C tree: parsed bytes become one root node behind a shared pointer, and lookups
 * borrow child nodes from it. Both value getters test for a dictionary root first, so an empty
 * object or an array root ends in no value. Copies share the tree, which is freed with the last of
 * them.
 */
#include "engine/PropertyList.h"

#include "platform/FileContents.h"
#include "platform/ReferenceDate.h"

#include <plist/plist.h>

#include <cstdlib>

void PropertyList::Free::operator()(void* node) const {
    if (node != nullptr) plist_free(static_cast<plist_t>(node));
}

std::optional<PropertyList> PropertyList::parse(const std::string& bytes) {
    // The cap of 4 << 20 = 4,194,304 bytes also keeps the narrowing to uint32_t below lossless.
    if (bytes.empty() || bytes.size() > maxFileBytes) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    PropertyList list;
    list.root_ = std::shared_ptr<void>(root, Free{});
    return list;
}

std::optional<PropertyList> PropertyList::read(const std::filesystem::path& file) {
    const auto bytes = FileContents::read(file, maxFileBytes);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

bool PropertyList::isDictionary() const {
    return root_ && plist_get_node_type(static_cast<plist_t>(root_.get())) == PLIST_DICT;
}

std::optional<std::string> PropertyList::string(const std::string& key) const {
    if (!isDictionary()) return std::nullopt;
    // The node still belongs to the root's tree, so it must not be freed here.
    plist_t node = plist_dict_get_item(static_cast<plist_t>(root_.get()), key.c_str());
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (value == nullptr) return std::nullopt;
    std::string out(value);
    // libplist allocated this string for the caller; it is released only after `out` has copied
    // it.
    std::free(value);
    return out;
}

std::optional<std::chrono::system_clock::time_point> PropertyList::date(const std::string& key) const {
    if (!isDictionary()) return std::nullopt;
    plist_t node = plist_dict_get_item(static_cast<plist_t>(root_.get()), key.c_str());
    if (node == nullptr || plist_get_node_type(node) != PLIST_DATE) return std::nullopt;
    int32_t sec = 0, usec = 0;
    // Property-list dates count from 2001-01-01, like our stored dates.
    plist_get_date_val(node, &sec, &usec);
    // Joins both parts as fractional seconds: sec 5 and usec 250000 give 5.25.
    return ReferenceDate::toTimePoint(static_cast<double>(sec) + static_cast<double>(usec) / 1e6);
}
