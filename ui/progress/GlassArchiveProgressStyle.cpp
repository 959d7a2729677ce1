#include "ui/progress/GlassArchiveProgressStyle.h"

#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/GlassSurface.h"
#include "ui/style/UiEnvironment.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace loomia {

namespace {

constexpr int barHeight = 12;
// The moving bar: a thin platform-like bar padded 4 above and below.
constexpr int sweepPadding = 4;
constexpr int sweepBarHeight = 6;
constexpr int sweepPeriodMs = 1400;
// The value range the bar reports: fine enough for any percentage.
constexpr int accessibleSteps = 1000;

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The capsule's contour: gold at 0.8, one point, along the inner edge.
void strokeCapsuleContour(QPainter& painter, const QRectF& rect) {
    strokeInnerContour(painter, rect, rect.height() / 2, withAlpha(GlassPalette::goldOrange(), 0.8), 1);
}

} // namespace

GlassArchiveProgressStyle::GlassArchiveProgressStyle(QColor tint, QWidget* parent)
    : QProgressBar(parent), tint_(std::move(tint)) {
    setTextVisible(false);
    setRange(0, 0); // no fraction yet
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ease_.setDuration(200);
    connect(&ease_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    sweep_.setStartValue(0.0);
    sweep_.setEndValue(1.0);
    sweep_.setDuration(sweepPeriodMs);
    sweep_.setLoopCount(-1);
    connect(&sweep_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void GlassArchiveProgressStyle::setFraction(std::optional<double> fraction) {
    const bool wasDeterminate = fraction_.has_value();
    fraction_ = fraction;
    if (fraction) {
        const double target = std::clamp(*fraction, 0.0, 1.0);
        // A bar already moving towards an earlier fraction heads for the new
        // one at once, without easing in again: restarting the slow start on
        // every report of a fast stream would leave it further and further
        // behind.  Either way it arrives 0.2 s after the newest fraction.
        const bool moving = ease_.state() == QAbstractAnimation::Running;
        // The same fraction reported again leaves a bar heading there alone.
        if (!moving || ease_.endValue().toDouble() != target) {
            ease_.stop();
            if (!wasDeterminate || UiEnvironment::current().reduceMotion || !isVisible()) {
                shown_ = target;
            } else if (target != shown_) {
                ease_.setEasingCurve(moving ? QEasingCurve::OutQuad : QEasingCurve::InOutQuad);
                ease_.setStartValue(shown_);
                ease_.setEndValue(target);
                ease_.start();
            }
        }
    } else {
        ease_.stop();
        shown_ = 0;
    }
    if (fraction) {
        setRange(0, accessibleSteps);
        setValue(static_cast<int>(std::lround(std::clamp(*fraction, 0.0, 1.0) * accessibleSteps)));
    } else {
        setRange(0, 0);
    }
    if (wasDeterminate != fraction.has_value()) {
        updateGeometry();
    }
    updateSweep();
    update();
}

QSize GlassArchiveProgressStyle::sizeHint() const {
    return {200, fraction_ ? barHeight : sweepPadding * 2 + sweepBarHeight};
}

QSize GlassArchiveProgressStyle::minimumSizeHint() const {
    return {24, sizeHint().height()};
}

void GlassArchiveProgressStyle::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    updateSweep();
}

void GlassArchiveProgressStyle::hideEvent(QHideEvent* event) {
    QProgressBar::hideEvent(event);
    updateSweep();
}

void GlassArchiveProgressStyle::updateSweep() {
    // The moving bar runs only while it can be seen, and stands still in
    // the middle when motion is reduced.
    const bool run = !fraction_ && isVisible() && !UiEnvironment::current().reduceMotion;
    if (run && sweep_.state() != QAbstractAnimation::Running) {
        sweep_.start();
    } else if (!run && sweep_.state() != QAbstractAnimation::Stopped) {
        sweep_.stop();
    }
}

void GlassArchiveProgressStyle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (fraction_) {
        paintDeterminate(painter);
    } else {
        paintIndeterminate(painter);
    }
}

void GlassArchiveProgressStyle::paintDeterminate(QPainter& painter) const {
    const QRectF bar(0, (height() - barHeight) / 2.0, width(), barHeight);
    const QPainterPath track = capsule(bar);
    painter.save();
    painter.setClipPath(track);
    CompatibleGlassSurface::paint(painter, track, std::nullopt);
    painter.fillPath(track, withAlpha(GlassPalette::primaryText(), 0.035));
    strokeCapsuleContour(painter, bar);

    if (shown_ > 0) {
        const QRectF fillRect(bar.left(), bar.top(), shown_ * bar.width(), bar.height());
        const QPainterPath fill = capsule(fillRect);
        CompatibleGlassSurface::paint(painter, fill, withAlpha(tint_, 0.35));
        painter.fillPath(fill, withAlpha(tint_, 0.5));
        const QRectF highlight(fillRect.left() + 5, fillRect.top() + 2, fillRect.width() - 10, 1);
        if (highlight.width() > 0) {
            painter.fillPath(capsule(highlight), withAlpha(GlassPalette::goldOrange(), 0.9));
        }
    }
    painter.restore();
}

void GlassArchiveProgressStyle::paintIndeterminate(QPainter& painter) const {
    const QRectF outer = rect();
    const QPainterPath shape = capsule(outer);
    CompatibleGlassSurface::paint(painter, shape, std::nullopt);
    strokeCapsuleContour(painter, outer);

    // A bar a third as wide as the track sweeps from left to right.
    const QRectF track = outer.adjusted(sweepPadding + 2, sweepPadding, -sweepPadding - 2, -sweepPadding);
    const double phase =
        sweep_.state() == QAbstractAnimation::Running ? sweep_.currentValue().toDouble() : 0.5;
    const qreal length = track.width() / 3;
    const qreal left = track.left() - length + phase * (track.width() + length);
    const QRectF moving = QRectF(left, track.top(), length, track.height()).intersected(track);
    painter.save();
    painter.setClipPath(capsule(track));
    painter.fillPath(capsule(track), withAlpha(tint_, 0.18));
    if (!moving.isEmpty()) {
        painter.fillPath(capsule(moving), tint_);
    }
    painter.restore();
}

} // namespace loomia
