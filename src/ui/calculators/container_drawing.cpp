#include "ui/calculators/container_drawing.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace ui {
namespace {

// Drawn on a fixed 220 × 200 canvas and scaled to the widget, so the picture keeps its proportions.
constexpr qreal kWidth = 220, kHeight = 200;

void arrowHead(QPainter &p, QPointF tip, QPointF from) {
  QLineF back(tip, from);
  back.setLength(6);
  QLineF left = back, right = back;
  left.setAngle(back.angle() + 25);
  right.setAngle(back.angle() - 25);
  p.drawLine(left);
  p.drawLine(right);
}

// A measurement: a line with arrow heads at both ends and its name beside the middle.
void dimension(QPainter &p, QPointF a, QPointF b, const QString &name, QPointF labelOffset) {
  p.save();
  p.setPen(QPen(QColor(30, 60, 140), 1));
  p.drawLine(a, b);
  arrowHead(p, a, b);
  arrowHead(p, b, a);
  QFont f = p.font();
  f.setPointSizeF(7.5);
  p.setFont(f);
  const QPointF mid = (a + b) / 2 + labelOffset;
  const QRectF box(mid.x() - 50, mid.y() - 8, 100, 16);
  p.drawText(box, Qt::AlignCenter, name);
  p.restore();
}

} // namespace

ContainerDrawing::ContainerDrawing(Shape shape, QWidget *parent) : QWidget(parent), shape_(shape) {
  setMinimumSize(160, 145);
  setFocusPolicy(Qt::NoFocus);
}

void ContainerDrawing::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  const qreal s = std::min(width() / kWidth, height() / kHeight);
  p.translate((width() - kWidth * s) / 2, (height() - kHeight * s) / 2);
  p.scale(s, s);
  if (shape_ == Shape::roundPot) paintPot(p);
  else paintSquare(p);
}

void ContainerDrawing::paintPot(QPainter &p) const {
  const qreal cx = 100, top = 45, bottom = 160;
  const qreal rTop = 62, rBottom = 42, eTop = 13, eBottom = 9;
  const QRectF rim(cx - rTop, top - eTop, 2 * rTop, 2 * eTop);
  const QRectF base(cx - rBottom, bottom - eBottom, 2 * rBottom, 2 * eBottom);

  // The body: the two sides joined by the front half of the base.
  QPainterPath body;
  body.moveTo(cx - rTop, top);
  body.lineTo(cx - rBottom, bottom);
  body.arcTo(base, 180, 180);
  body.lineTo(cx + rTop, top);
  body.arcTo(rim, 0, -180);
  QLinearGradient clay(cx - rTop, 0, cx + rTop, 0);
  clay.setColorAt(0, QColor(150, 70, 40));
  clay.setColorAt(0.45, QColor(215, 120, 75));
  clay.setColorAt(1, QColor(130, 60, 35));
  p.setPen(QPen(QColor(80, 40, 20), 1.5));
  p.setBrush(clay);
  p.drawPath(body);

  // Looking into the pot: the soil inside the rim.
  p.setBrush(QColor(90, 60, 40));
  p.drawEllipse(rim);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(80, 40, 20), 1, Qt::DashLine));
  p.drawArc(base, 0, 180 * 16);

  dimension(p, {cx - rTop, top - eTop - 14}, {cx + rTop, top - eTop - 14}, "upper diameter", {0, -9});
  dimension(p, {cx - rBottom, bottom + eBottom + 10}, {cx + rBottom, bottom + eBottom + 10}, "lower diameter",
            {0, 10});
  dimension(p, {cx + rTop + 18, top}, {cx + rTop + 18, bottom}, "height", {26, 0});
}

void ContainerDrawing::paintSquare(QPainter &p) const {
  // Oblique view: the depth of each face runs up and to the right at half scale.
  const qreal depth = 0.5, top = 55, bottom = 165;
  const qreal side1 = 110, side2 = 80, bottom1 = 78, bottom2 = 57;
  const qreal x0 = 15;
  auto face = [&](qreal x, qreal y, qreal a, qreal b) {
    const qreal d = b * depth * std::sqrt(0.5);
    return QPolygonF({QPointF(x, y), QPointF(x + a, y), QPointF(x + a + d, y - d), QPointF(x + d, y - d)});
  };
  const qreal inset = (side1 - bottom1) / 2, insetDepth = (side2 - bottom2) / 2 * depth * std::sqrt(0.5);
  const QPolygonF upper = face(x0, top, side1, side2);
  const QPolygonF lower = face(x0 + inset + insetDepth, bottom - insetDepth, bottom1, bottom2);

  const QColor edge(40, 40, 40);
  QLinearGradient plastic(0, top, 0, bottom);
  plastic.setColorAt(0, QColor(70, 70, 75));
  plastic.setColorAt(1, QColor(35, 35, 40));
  p.setPen(QPen(edge, 1.5));
  p.setBrush(plastic);
  p.drawPolygon(QPolygonF({upper[0], upper[1], lower[1], lower[0]}));         // front
  p.drawPolygon(QPolygonF({upper[1], upper[2], lower[2], lower[1]}));         // right side
  p.setBrush(QColor(95, 65, 45));
  p.drawPolygon(upper);                                                        // the open top, soil
  p.setPen(QPen(edge, 1, Qt::DashLine));
  p.drawLine(lower[0], lower[3]);                                              // hidden edges
  p.drawLine(lower[3], lower[2]);
  p.drawLine(lower[3], upper[3]);

  // Side 1 is marked along the back edge of the top, which has the same length and stays clear of the faces.
  dimension(p, upper[3] + QPointF(0, -9), upper[2] + QPointF(0, -9), "side 1", {0, -9});
  dimension(p, upper[1] + QPointF(11, 3), upper[2] + QPointF(11, 3), "side 2", {24, 4});
  const qreal hx = upper[2].x() + 12;
  dimension(p, {hx, top}, {hx, bottom}, "height", {20, 0});
}

} // namespace ui
