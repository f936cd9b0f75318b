// ICU's RelativeDateTimeFormatter does the words; the unit is chosen here so the result does
// not depend on the ICU version's own rounding. One formatter per thread (ICU formatters are
// not safe to share while formatting).
#include "platform/RelativeDate.h"

#include "platform/Saturating.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace RelativeDate {

namespace {

constexpr double day = 86400.0;
constexpr double year = 365.2425 * day;

struct Step {
    Unit unit;
    double seconds;
};

constexpr std::array<Step, 7> steps{{
    {Unit::year, year},
    {Unit::month, year / 12},
    {Unit::week, 7 * day},
    {Unit::day, day},
    {Unit::hour, 3600},
    {Unit::minute, 60},
    {Unit::second, 1},
}};

UDateRelativeUnit icuUnit(Unit unit) {
    switch (unit) {
        case Unit::second: return UDAT_RELATIVE_SECONDS;
        case Unit::minute: return UDAT_RELATIVE_MINUTES;
        case Unit::hour: return UDAT_RELATIVE_HOURS;
        case Unit::day: return UDAT_RELATIVE_DAYS;
        case Unit::week: return UDAT_RELATIVE_WEEKS;
        case Unit::month: return UDAT_RELATIVE_MONTHS;
        case Unit::year: return UDAT_RELATIVE_YEARS;
    }
    return UDAT_RELATIVE_SECONDS;
}

std::unique_ptr<icu::RelativeDateTimeFormatter> newFormatter(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::RelativeDateTimeFormatter>(locale, nullptr, UDAT_STYLE_LONG,
                                                               UDISPCTX_CAPITALIZATION_NONE, status);
    return U_SUCCESS(status) ? std::move(f) : nullptr;
}

icu::RelativeDateTimeFormatter* formatter(Language language) {
    thread_local std::unique_ptr<icu::RelativeDateTimeFormatter> turkish = newFormatter(icu::Locale("tr", "TR"));
    thread_local std::unique_ptr<icu::RelativeDateTimeFormatter> english = newFormatter(icu::Locale("en", "US"));
    return language == Language::english ? english.get() : turkish.get();
}

}  // namespace

Distance distance(Clock::time_point date, Clock::time_point now) {
    // A date within the current second counts as past ("0 saniye önce"), as does now itself.
    // A stored date may lie anywhere the clock can hold; the plain difference could overflow.
    const Clock::duration span(Saturating::subtract(date.time_since_epoch().count(), now.time_since_epoch().count()));
    const double seconds = std::chrono::duration<double>(span).count();
    const double magnitude = std::fabs(seconds);
    for (const Step& s : steps) {
        if (magnitude >= s.seconds || s.unit == Unit::second) {
            const double count = std::trunc(seconds / s.seconds);
            // Saturate instead of overflowing for dates centuries away.
            const double limit = 1e15;
            return {static_cast<long long>(std::clamp(count, -limit, limit)), s.unit};
        }
    }
    return {0, Unit::second};
}

std::string relative(Clock::time_point date, Clock::time_point now, Language language) {
    const Distance d = distance(date, now);
    icu::RelativeDateTimeFormatter* f = formatter(language);
    if (f == nullptr)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    // The direction is explicit, so a distance that rounds to 0 keeps its side.
    const UDateDirection direction = date > now && d.count != 0 ? UDAT_DIRECTION_NEXT : UDAT_DIRECTION_LAST;
    f->format(static_cast<double>(d.count < 0 ? -d.count : d.count), direction, icuUnit(d.unit), text, status);
    if (U_FAILURE(status))
        return {};
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace RelativeDate
