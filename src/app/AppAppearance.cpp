// Palettes are built on demand (cheap value objects); the captured system look is a
// function-local static filled on the first apply(), on the main thread.
#include "app/AppAppearance.h"

#include "platform/Defaults.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Turns the stored appearance choice into a widget style and palette for the running QApplication.
// apply() first has systemLook() record the style name and palette in force, then passes the
// stored word through modeFrom() and either installs Fusion with palette(mode) or puts the record
// back. The record must be taken before anything is overwritten, because a later capture would
// take Fusion and its colours for the system look.
struct SystemLook {
    QString style;
    QPalette palette;
};

// The style is kept by name, not by pointer, because QApplication deletes its old style when a new
// one is set.
const SystemLook& systemLook() {
    static const SystemLook look{QApplication::style() != nullptr ? QApplication::style()->name() : QString(),
                                 QApplication::palette()};
    return look;
}

}  // namespace

namespace AppAppearance {

QPalette palette(Mode mode) {
    const bool dark = mode == Mode::dark;
    const QColor window = dark ? QColor(30, 30, 32) : QColor(240, 240, 242);
    const QColor base = dark ? QColor(40, 40, 43) : QColor(255, 255, 255);
    const QColor alternate = dark ? QColor(46, 46, 50) : QColor(246, 246, 248);
    const QColor text = dark ? QColor(242, 242, 247) : QColor(28, 28, 30);
    const QColor button = dark ? QColor(58, 58, 62) : QColor(252, 252, 253);
    const QColor highlight = dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    const QColor disabledText = dark ? QColor(110, 110, 115) : QColor(160, 160, 165);

    QPalette p;
    // Only the Disabled group differs: it greys WindowText, Text, ButtonText and Highlight.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, alternate);
        p.setColor(group, QPalette::Text, disabled ? disabledText : text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, disabledText);
        p.setColor(group, QPalette::Highlight, disabled ? disabledText : highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, highlight);
        // A factor of 120 divides the brightness by 1.2, so the blues' HSV value of 255 drops to
        // about 212.
        p.setColor(group, QPalette::LinkVisited, highlight.darker(120));
        p.setColor(group, QPalette::Light, dark ? QColor(80, 80, 85) : QColor(255, 255, 255));
        p.setColor(group, QPalette::Midlight, dark ? QColor(66, 66, 70) : QColor(228, 228, 232));
        p.setColor(group, QPalette::Mid, dark ? QColor(52, 52, 56) : QColor(200, 200, 205));
        p.setColor(group, QPalette::Dark, dark ? QColor(20, 20, 22) : QColor(160, 160, 165));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return p;
}

std::optional<Mode> modeFrom(const std::string& stored) {
    if (stored == "light")
        return Mode::light;
    if (stored == "dark")
        return Mode::dark;
    return std::nullopt;
}

void apply() {
    // The cast also turns away a plain QCoreApplication, which has no widget style or palette to
    // change.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    const SystemLook& system = systemLook();
    const auto stored = Defaults::standard().string("OrbelleAppearance");
    const auto mode = stored.found() ? modeFrom(stored.value) : std::nullopt;
    if (mode) {
        // Going from light to dark under Fusion changes only the palette and spares replacing the
        // style.
        if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(palette(*mode));
        return;
    }
    // An empty name means there was no style to record, so only the palette is restored.
    if (!system.style.isEmpty() && QApplication::style()->name().compare(system.style, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(system.style));
    QApplication::setPalette(system.palette);
}

// Lightness runs from 0 to 255 and is split in the middle: the dark window (30, 30, 32) gives 31,
// the light one (240, 240, 242) gives 241.
bool isDark(const QPalette& p) { return p.color(QPalette::Window).lightness() < 128; }

}  // namespace AppAppearance
