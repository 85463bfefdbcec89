#pragma once

#include "model/TaskColor.h"

#include <QPushButton>
#include <functional>
#include <optional>

namespace quenzo {

// A swatch button holding a task colour. Clicking it (or Space while it has the focus) opens a
// colour dialog; the colour the user chooses there is taken and announced by colorPicked. The
// colour is kept as the task model's four doubles: what setColor gives, color() returns exactly.
class ColorWell : public QPushButton {
    Q_OBJECT
public:
    using DialogProvider = std::function<std::optional<TaskColor>(const TaskColor& current)>;

    explicit ColorWell(QWidget* parent = nullptr);

    TaskColor color() const { return color_; }
    // Sets the colour without emitting colorPicked.
    void setColor(const TaskColor& color);

    // Replaces the QColorDialog (for tests): it is handed the current colour and answers the
    // chosen one, or nothing when the user cancelled.
    void setDialogProvider(DialogProvider provider);

Q_SIGNALS:
    // The user chose a colour.
    void colorPicked(const TaskColor& color);

private:
    void pick();
    void showColor();
    std::optional<TaskColor> askColorDialog(const TaskColor& current);

    TaskColor color_;
    DialogProvider provider_;
};

} // namespace quenzo
