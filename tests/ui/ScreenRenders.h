// Checks shared by the screen renders: a picture in light then in dark must not be blank, the
// dark one must be darker, and no text may be cut off except the labels that shorten long
// names and paths on purpose.
#pragma once

#include "Render.h"

#include "ui/TextLabel.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace screens {

// Renders `view` in `mode`; `light` carries the light picture's luminance to the dark one.
inline void renderAndCheck(QWidget& view, AppAppearance::Mode mode, int width, int height, const QString& name,
                           const QStringList& elidable, double& light) {
    const QImage image = render::render(view, mode, width, height, name);
    ASSERT_FALSE(render::isBlank(image)) << name.toStdString();
    if (mode == AppAppearance::Mode::light)
        light = render::luminance(image);
    else
        EXPECT_LT(render::luminance(image), light) << name.toStdString();
    for (const QString& cut : render::cutTexts(view)) {
        bool onPurpose = false;
        for (auto* label : view.findChildren<TextLabel*>())
            if (label->text() == cut && elidable.contains(label->objectName())) onPurpose = true;
        EXPECT_TRUE(onPurpose) << name.toStdString() << ": " << cut.toStdString();
    }
}

}  // namespace screens
