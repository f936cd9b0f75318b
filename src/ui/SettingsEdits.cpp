/*
 * Works out new values from old ones for the steppers, the folder lists and the interval picker.
 * canStep() runs stepValue() itself, so a button's enabled state cannot disagree with what its
 * press does, and added() compares and stores the text only after trimmed(). The list functions
 * return new lists and leave the caller's untouched.
 */
#include "ui/SettingsEdits.h"

#include <algorithm>
#include <limits>

namespace SettingsEdits {

std::int64_t stepValue(std::int64_t value, std::int64_t step, std::int64_t lo, std::int64_t hi, bool up) {
    if (lo > hi)
        std::swap(lo, hi);
    // A negative step counts as zero, so a press up cannot move the value down.
    if (step < 0)
        step = 0;
    std::int64_t moved = value;
    if (up) {
        // Going up from below the range lands on lo without adding the step. With 7 to 365 by 7, 3
        // becomes 7, and 364 becomes 365 because 364 > 365 - 7.
        if (value < lo)
            return lo;
        moved = value > hi - step ? hi : value + step;  // hi - step cannot overflow: hi >= lo
    } else {
        if (value > hi)
            return hi;
        moved = value < lo + step ? lo : value - step;
    }
    return std::clamp(moved, lo, hi);
}

bool canStep(std::int64_t value, std::int64_t step, std::int64_t lo, std::int64_t hi, bool up) {
    return stepValue(value, step, lo, hi, up) != value;
}

namespace {
bool blank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }
}  // namespace

QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::vector<std::string> added(const std::vector<std::string>& list, const QString& text, bool* changed) {
    const std::string entry = trimmed(text).toStdString();
    const bool add = !entry.empty() && std::find(list.begin(), list.end(), entry) == list.end();
    if (changed != nullptr)
        *changed = add;
    std::vector<std::string> out = list;
    if (add)
        out.push_back(entry);
    return out;
}

std::vector<std::string> removed(const std::vector<std::string>& list, const std::string& entry) {
    std::vector<std::string> out;
    out.reserve(list.size());
    std::copy_if(list.begin(), list.end(), std::back_inserter(out), [&](const std::string& e) { return e != entry; });
    return out;
}

const std::vector<Interval>& intervals() {
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const std::vector<Interval> table{
        {"6 saatte bir", 6}, {"12 saatte bir", 12}, {"Günde bir", 24}, {"2 günde bir", 48}, {"Haftada bir", 168},
    };
    return table;
}

std::optional<std::size_t> intervalIndex(std::int64_t hours) {
    const auto& table = intervals();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].hours == hours)
            return i;
    return std::nullopt;
}

}  // namespace SettingsEdits
