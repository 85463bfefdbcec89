#pragma once

namespace quenzo {

// A task colour as four doubles from 0 to 1. Kept as plain doubles (not QColor, which rounds to
// 16 bits) so that stored texts such as 0.19999999999999996 read back exactly. A colour may also
// be empty: a task made without a colour holds no components.
struct TaskColor {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
    bool empty = true;

    static TaskColor rgba(double red, double green, double blue, double alpha) {
        return TaskColor{red, green, blue, alpha, false};
    }
    static TaskColor white() { return rgba(1.0, 1.0, 1.0, 1.0); }
    static TaskColor black() { return rgba(0.0, 0.0, 0.0, 1.0); }

    // Red, green and blue become 1 minus themselves; alpha stays. The empty colour stays empty.
    TaskColor inverted() const {
        if (empty) {
            return {};
        }
        return rgba(1.0 - red, 1.0 - green, 1.0 - blue, alpha);
    }

    // The components as stored: `heldInverted` says whether held colours are inverted (dark
    // appearance). The empty colour is stored as white in either appearance.
    TaskColor stored(bool heldInverted) const {
        if (empty) {
            return white();
        }
        return heldInverted ? inverted() : *this;
    }

    // The held form of stored components for the current appearance.
    static TaskColor held(double red, double green, double blue, double alpha, bool dark) {
        const TaskColor c = rgba(red, green, blue, alpha);
        return dark ? c.inverted() : c;
    }

    bool operator==(const TaskColor&) const = default;
};

} // namespace quenzo
