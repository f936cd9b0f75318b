/*
 * Turns the updater's optional release record into banner values, passing an absent record on as
 * nullopt and filtering the link through Updater::openableUrl().
 */
#include "ui/UpdateBannerContent.h"

#include "app/Localize.h"

std::optional<UpdateBannerContent> UpdateBannerContent::from(const std::optional<Updater::Info>& available) {
    if (!available) return std::nullopt;
    UpdateBannerContent content;
    content.headline = Lf("Quillon %@ çıktı", available->version);
    if (available->notes) content.notes = QString::fromStdString(*available->notes);
    content.target = Updater::openableUrl(available->url);
    return content;
}
