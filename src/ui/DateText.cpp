#include "ui/DateText.h"

#include "app/Localize.h"

#include <QDateTime>
#include <QLocale>


namespace DateText {

QString abbreviated(std::chrono::system_clock::time_point date) {
    using namespace std::chrono;
    // Far-off stored dates must not overflow the conversion; Qt's range is wide but finite.
    const auto ms = duration_cast<milliseconds>(date.time_since_epoch()).count();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    if (Localize::language() == Language::english)
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(when, QStringLiteral("MMM d, yyyy 'at' h:mm AP"));
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(when, QStringLiteral("d MMM yyyy HH:mm"));
}

}  // namespace DateText
