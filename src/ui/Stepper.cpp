/*
 * Shows a number between a minus and a plus button and turns presses into requests for a new
 * value. A press emits the wanted value but leaves the shown one alone; the label and buttons
 * change only when the owner answers with setValue. Both the press check and the enabling of the
 * buttons use the same range test, so they agree.
 */
#include "ui/Stepper.h"

#include "ui/Button.h"
#include "ui/SettingsEdits.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>

Stepper::Stepper(std::int64_t lo, std::int64_t hi, std::int64_t step, std::function<QString(std::int64_t)> format,
                 QWidget* parent)
    : QWidget(parent), lo_(lo), hi_(hi), step_(step), format_(std::move(format)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    label_ = new TextLabel({}, Style::TextStyle::body, this);
    label_->setElide(Qt::ElideRight);
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    minus_ = new Button(QStringLiteral("−"), Button::Kind::bordered, this);
    plus_ = new Button(QStringLiteral("+"), Button::Kind::bordered, this);
    minus_->setObjectName(QStringLiteral("minus"));
    plus_->setObjectName(QStringLiteral("plus"));
    for (Button* b : {minus_, plus_}) {
        b->setFixedWidth(30);
        // Auto-default buttons in a dialog would react to Enter, which would turn a confirmation
        // into a step.
        b->setAutoDefault(false);
    }
    row->addWidget(label_, 1);
    row->addWidget(minus_);
    row->addWidget(plus_);
    connect(minus_, &QPushButton::clicked, this, [this] { press(false); });
    connect(plus_, &QPushButton::clicked, this, [this] { press(true); });
    // The value is still 0 here, so the text and button states are provisional until the owner's
    // first setValue.
    refresh();
}

void Stepper::setValue(std::int64_t value) {
    // Stored as given, without clamping to the range.
    value_ = value;
    refresh();
}

void Stepper::press(bool up) {
    if (!SettingsEdits::canStep(value_, step_, lo_, hi_, up))
        return;
    emit stepped(SettingsEdits::stepValue(value_, step_, lo_, hi_, up));
}

void Stepper::refresh() {
    label_->setText(format_ ? format_(value_) : QString::number(value_));
    minus_->setEnabled(SettingsEdits::canStep(value_, step_, lo_, hi_, false));
    plus_->setEnabled(SettingsEdits::canStep(value_, step_, lo_, hi_, true));
}
