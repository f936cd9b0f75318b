// A whole-number stepper: a text showing the value and a − / + pair. The stepper holds no
// value of its own: it shows what it was given and reports a press as the value the press
// asks for (moved by the step and kept in range, see SettingsEdits::stepValue); a button whose
// press would change nothing is disabled. Main thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class Button;
class TextLabel;

class Stepper : public QWidget {
    Q_OBJECT
public:
    // `format` turns the value into the label's text.
    Stepper(std::int64_t lo, std::int64_t hi, std::int64_t step, std::function<QString(std::int64_t)> format,
            QWidget* parent = nullptr);

    void setValue(std::int64_t value);
    std::int64_t value() const { return value_; }

    TextLabel* label() const { return label_; }
    Button* minusButton() const { return minus_; }
    Button* plusButton() const { return plus_; }

signals:
    // The value a press asks for; the owner stores it and calls setValue.
    void stepped(std::int64_t value);

private:
    void press(bool up);
    void refresh();

    std::int64_t lo_, hi_, step_;
    std::function<QString(std::int64_t)> format_;
    std::int64_t value_ = 0;
    TextLabel* label_;
    Button* minus_;
    Button* plus_;
};
