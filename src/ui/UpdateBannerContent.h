// What the update banner shows, decided without widgets: nothing while no newer version is
// known; otherwise the headline in the interface language, the feed's notes (shown as plain
// text, whatever they hold) and the page the "Güncelle" button opens, which is only ever an
// http(s) address with a host (any other link makes the button do nothing). Pure functions.
#pragma once

#include "app/Updater.h"

#include <QString>
#include <QUrl>

#include <optional>

struct UpdateBannerContent {
    QString headline;
    std::optional<QString> notes;
    std::optional<QUrl> target;

    static std::optional<UpdateBannerContent> from(const std::optional<Updater::Info>& available);
};
