// Plain recomputations over the category list; see the header.
#include "ui/CleanConfirmFigures.h"

#include "app/Localize.h"
#include "platform/Saturating.h"

#include <cmath>
#include <limits>

namespace CleanConfirmFigures {

namespace {

// Turns the category list into the figures of a clean confirmation. selected() is the one filter:
// groups, risky items, total and count all start from its rows, so they agree on what is included.
// groups() then splits those rows by what the clean does to each item, and spaceBar() works from
// the finished groups. Rows hold pointers into the caller's list, and byte sums saturate instead
// of wrapping.
constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minBytes = std::numeric_limits<std::int64_t>::min();

enum class Kind { perm, trash, cmd };

// The order decides: an item not cleaned by paths is cmd even when its policy is permanent. With
// personalPolicyPermanent set, every remaining item is perm, so no trash group appears.
Kind kindOf(const ScanItem& item, bool personalPolicyPermanent) {
    if (!item.cleanVia.isPaths()) return Kind::cmd;
    if (item.policy == DeletePolicy::permanent || personalPolicyPermanent) return Kind::perm;
    return Kind::trash;
}

// The id is more than a label: spaceBar() finds the trash group by comparing it with "trash", so
// the two strings must stay equal.
Group makeGroup(Kind kind) {
    switch (kind) {
        case Kind::perm:
            return {"perm", "bolt.fill", Style::SystemColor::green, L("Kalıcı silinecek"),
                    L("Yeniden oluşan veriler (önbellek, build çıktısı, ara dosya). Yer hemen açılır."), {}};
        case Kind::trash:
            return {"trash", "trash.fill", Style::SystemColor::blue, L("Çöp Kutusu'na gidecek"),
                    L("Kişisel dosyalar. Çöp Kutusu'ndan \"Geri Yükle\" ile geri alınabilir; yer çöp boşalınca açılır."),
                    {}};
        case Kind::cmd:
            return {"cmd", "gearshape.fill", Style::SystemColor::purple, L("Aracın kendi komutuyla"),
                    L("Docker, simülatör, Ollama gibi araçlar kendi güvenli temizlik komutlarıyla temizlenir."), {}};
    }
    return {};
}

}  // namespace

// Casting a double outside the 64-bit range, or not-a-number, is undefined in C++, so those cases
// are answered before the cast. The upper test needs >= because maxBytes itself rounds up to 2^63
// as a double.
std::int64_t clampBytes(double bytes) {
    if (std::isnan(bytes)) return 0;
    // 2^63 is the first double past the largest count.
    if (bytes >= 9223372036854775808.0) return maxBytes;
    if (bytes <= -9223372036854775808.0) return minBytes;
    return static_cast<std::int64_t>(bytes);
}

std::int64_t Row::bytes() const {
    std::int64_t sum = 0;
    for (const ScanItem* item : items) sum = Saturating::add(sum, item->bytes);
    return sum;
}

std::int64_t Group::bytes() const {
    std::int64_t sum = 0;
    for (const Row& row : rows) sum = Saturating::add(sum, row.bytes());
    return sum;
}

int Group::count() const {
    int n = 0;
    for (const Row& row : rows) n += static_cast<int>(row.items.size());
    return n;
}

std::vector<Row> selected(const std::vector<ScanCategory>& categories) {
    std::vector<Row> rows;
    for (const ScanCategory& category : categories) {
        // The address of the caller's category is stored, so the loops must go by reference; a
        // copy would leave the row dangling.
        Row row{&category, {}};
        for (const ScanItem& item : category.items) {
            if (item.selected && !item.locked) row.items.push_back(&item);
        }
        if (!row.items.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Group> groups(const std::vector<ScanCategory>& categories, bool personalPolicyPermanent) {
    const std::vector<Row> rows = selected(categories);
    std::vector<Group> result;
    for (const Kind kind : {Kind::perm, Kind::trash, Kind::cmd}) {
        Group group = makeGroup(kind);
        for (const Row& row : rows) {
            // A category with items of two kinds gets a part in both groups. The parts outlive the
            // local rows because their pointers lead to the caller's list.
            Row part{row.category, {}};
            for (const ScanItem* item : row.items) {
                if (kindOf(*item, personalPolicyPermanent) == kind) part.items.push_back(item);
            }
            if (!part.items.empty()) group.rows.push_back(std::move(part));
        }
        if (group.count() > 0) result.push_back(std::move(group));
    }
    return result;
}

std::vector<const ScanItem*> risky(const std::vector<ScanCategory>& categories) {
    std::vector<const ScanItem*> items;
    for (const Row& row : selected(categories)) {
        for (const ScanItem* item : row.items) {
            if (item->safety != Safety::safe) items.push_back(item);
        }
    }
    return items;
}

std::int64_t total(const std::vector<ScanCategory>& categories) {
    std::int64_t sum = 0;
    for (const Row& row : selected(categories)) sum = Saturating::add(sum, row.bytes());
    return sum;
}

int itemCount(const std::vector<ScanCategory>& categories) {
    int n = 0;
    for (const Row& row : selected(categories)) n += static_cast<int>(row.items.size());
    return n;
}

SpaceBar spaceBar(const std::vector<Group>& groups, bool emptyTrashAfter, std::int64_t volumeBytes,
                  std::int64_t freeBytes) {
    // Space counts as gained for every group but trash, whose bytes are added only when the Trash
    // is emptied afterwards.
    std::int64_t kept = 0;
    const Group* trash = nullptr;
    for (const Group& group : groups) {
        if (group.id != "trash") {
            kept = Saturating::add(kept, group.bytes());
        } else if (trash == nullptr) {
            trash = &group;
        }
    }
    double gain = static_cast<double>(kept);
    if (emptyTrashAfter && trash != nullptr) gain += static_cast<double>(trash->bytes());

    SpaceBar bar;
    const double volume = static_cast<double>(volumeBytes);
    const double free = static_cast<double>(freeBytes);
    if (volumeBytes > 0) {
        // Volume 1000, free 400, gain 200: used 0.6, share 0.2, green from 0.4 to 0.6. With a gain
        // of 700 the share is cut to 0.6 and green starts at 0, so it cannot begin left of the
        // bar.
        double used = (volume - free) / volume;
        if (used > 1) used = 1;
        if (used < 0) used = 0;
        double share = gain / volume;
        if (!(used > share)) share = used;
        bar.usedShare = used;
        bar.gainShare = share;
        bar.greenOffset = used - share;
    }
    bar.freeBytes = freeBytes;
    bar.freeAfterBytes = clampBytes(free + gain);
    bar.trashNote = trash != nullptr && !emptyTrashAfter;
    return bar;
}

}  // namespace CleanConfirmFigures
