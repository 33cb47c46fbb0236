/*
 * Paints the window icon and the start-up picture with QPainter on transparent pixmaps. Both
 * public functions place the same tree, drawn by one helper in fractions of a square box, so it
 * keeps its shape at any size. Pixmaps need a running GUI application, so neither function may be
 * called before the application object exists.
 */
#include "ui/shell/pictures.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {

const QColor kLeaf(46, 125, 50), kLeafLight(102, 187, 106), kBark(109, 76, 65), kPot(191, 96, 52), kPotRim(150, 70, 35);

// A tree in a tapered pot, filling the square `box`.
void drawPottedTree(QPainter &p, const QRectF &box) {
  const qreal s = box.width();
  // Maps fractions of the box to points, with y growing downwards. Both axes scale by the width,
  // so the box's height is not looked at.
  auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * s, box.top() + y * s); };
  p.setPen(Qt::NoPen);

  // Pot: a frustum with a rim.
  QPainterPath pot;
  pot.moveTo(at(0.24, 0.70));
  pot.lineTo(at(0.76, 0.70));
  pot.lineTo(at(0.68, 0.98));
  pot.lineTo(at(0.32, 0.98));
  pot.closeSubpath();
  p.setBrush(kPot);
  p.drawPath(pot);
  p.setBrush(kPotRim);
  p.drawRect(QRectF(at(0.20, 0.66), at(0.80, 0.74)));

  // Trunk.
  p.setBrush(kBark);
  // The trunk ends at 0.67, just below the rim's top edge at 0.66, so no gap shows between them.
  p.drawRect(QRectF(at(0.46, 0.42), at(0.54, 0.67)));

  // Crown: overlapping rounds, lit from the upper left.
  QRadialGradient crown(at(0.40, 0.18), 0.55 * s);
  crown.setColorAt(0, kLeafLight);
  crown.setColorAt(1, kLeaf);
  p.setBrush(crown);
  p.drawEllipse(at(0.50, 0.30), 0.30 * s, 0.27 * s);
  p.drawEllipse(at(0.30, 0.42), 0.18 * s, 0.15 * s);
  p.drawEllipse(at(0.70, 0.42), 0.18 * s, 0.15 * s);
}

} // namespace

QIcon treeIcon() {
  QIcon icon;
  // Each size is painted afresh from the fractions, not scaled from one bitmap, so small icons
  // keep clean edges.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawPottedTree(p, QRectF(0, 0, size, size));
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QPixmap logoPicture(int width) {
  width = qMax(width, 120);
  const int height = width * 3 / 10;
  QPixmap pm(width, height);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);

  // A row of potted trees of growing size on a strip of soil, and the program's name beside it.
  const qreal scales[] = {0.5, 0.66, 0.84};
  const qreal step = 0.8; // each tree overlaps the next a little
  qreal treesWidth = 0;
  // The last tree counts in full, the others only by their step. For width 400 the height is 120,
  // the sides are 60, 79.2 and 100.8, and the sum is 48 + 63.36 + 100.8 = 212.16.
  for (std::size_t i = 0; i < 3; ++i) treesWidth += height * scales[i] * (i == 2 ? 1.0 : step);
  const qreal soilTop = height * 0.88;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(121, 85, 72));
  p.drawRoundedRect(QRectF(0, soilTop, treesWidth, height * 0.07), 3, 3);
  qreal x = 0;
  for (qreal scale : scales) {
    const qreal side = height * scale;
    // The shift of 0.02 of the height sinks the pot's base slightly below the top of the soil.
    drawPottedTree(p, QRectF(x, soilTop - side + height * 0.02, side, side));
    x += side * step;
  }

  const qreal textLeft = treesWidth + width * 0.04, textWidth = width - textLeft - 2;
  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(int(height * 0.42));
  // Shrinks the name a pixel at a time until it fits beside the trees, but not below 8 pixels.
  while (font.pixelSize() > 8 && QFontMetricsF(font).horizontalAdvance("Loamwise") > textWidth)
    font.setPixelSize(font.pixelSize() - 1);
  p.setFont(font);
  const QRectF textBox(textLeft, 0, textWidth, height * 0.64);
  QLinearGradient ink(textBox.topLeft(), textBox.bottomLeft());
  ink.setColorAt(0, kLeafLight.darker(110));
  ink.setColorAt(1, kLeaf.darker(130));
  p.setPen(QPen(QBrush(ink), 1));
  p.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom, "Loamwise");

  QFont small("Arial");
  small.setPixelSize(qMax(8, int(font.pixelSize() * 0.4)));
  p.setFont(small);
  p.setPen(QColor(90, 90, 90));
  p.drawText(QRectF(textLeft + 2, height * 0.66, textWidth, height * 0.3), Qt::AlignLeft | Qt::AlignTop,
             "Nursery appraisal");
  p.end();
  return pm;
}

} // namespace ui
