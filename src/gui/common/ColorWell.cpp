/*
 * Keeps one colour and paints it as the button's icon. A click leads to pick, which asks the
 * provider if one is set and the colour dialog otherwise, stores the answer, repaints and then
 * emits. The icon is a finished picture, so showColor must run after each change of color_.
 */
#include "common/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace quenzo {

namespace {

QColor toQColor(const TaskColor& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

TaskColor fromQColor(const QColor& q) {
    const QColor rgb = q.toRgb();
    return TaskColor::rgba(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

} // namespace

ColorWell::ColorWell(QWidget* parent)
    : QPushButton(parent) {
    setObjectName(QStringLiteral("colorWell"));
    setAccessibleName(QStringLiteral("Color"));
    setIconSize(QSize(40, 16));
    connect(this, &QPushButton::clicked, this, &ColorWell::pick);
    // Comes after setIconSize, since the swatch takes its size from it.
    showColor();
}

void ColorWell::setColor(const TaskColor& color) {
    color_ = color;
    showColor();
}

void ColorWell::setDialogProvider(DialogProvider provider) {
    provider_ = std::move(provider);
}

void ColorWell::pick() {
    const std::optional<TaskColor> chosen = provider_ ? provider_(color_) : askColorDialog(color_);
    if (!chosen) {
        return;
    }
    // Stored before the signal, so a slot that calls color() gets the new value; choosing the same
    // colour again still emits.
    color_ = *chosen;
    showColor();
    Q_EMIT colorPicked(color_);
}

std::optional<TaskColor> ColorWell::askColorDialog(const TaskColor& current) {
    const QColor initial = current.empty ? QColor(Qt::white) : toQColor(current);
    const QColor chosen =
        QColorDialog::getColor(initial, this, QString(), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour.
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return fromQColor(chosen);
}

void ColorWell::showColor() {
    QPixmap swatch(iconSize());
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's size, so in a 40 x 16
    // swatch a 39 x 15 box keeps the outline inside.
    const QRect box = swatch.rect().adjusted(0, 0, -1, -1);
    if (color_.empty) {
        // No colour: an empty box crossed out.
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawRect(box);
        painter.drawLine(box.bottomLeft(), box.topRight());
        setAccessibleDescription(QStringLiteral("no colour"));
    } else {
        const QColor shown = toQColor(color_);
        painter.fillRect(box, shown);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawRect(box);
        setAccessibleDescription(shown.name(QColor::HexArgb));
    }
    // The painter must let go of the pixmap before it is made into an icon.
    painter.end();
    setIcon(QIcon(swatch));
}

} // namespace quenzo
