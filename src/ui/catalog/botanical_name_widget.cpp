/*
 * Lays out one plant name as a row of labels that read as a single line, with the text and slant
 * of each piece taken from the model. The labels are made once; redraw() then fills and measures
 * them and has the model turn the widths into positions. refresh() makes the model read its name
 * again first, while a font change needs only the redraw.
 */
#include "ui/catalog/botanical_name_widget.h"

#include "ui/shell/qt_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace ui {
namespace {

using Model = core::catalog::BotanicalNameModel;

} // namespace

BotanicalNameWidget::BotanicalNameWidget(tables::Table &botnical, QWidget *parent)
    : QWidget(parent), model_(botnical) {
  for (int i = 0; i < Model::kLabels; ++i) {
    auto *label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(Model::kLabelNames[std::size_t(i)]));
    label->setTextFormat(Qt::PlainText);
    label->setMargin(0);
    // With no margin or indent, a label needs exactly the advance width that redraw() measures.
    label->setIndent(0);
    label->setContentsMargins(0, 0, 0, 0);
    labels_[std::size_t(i)] = label;
  }
  redraw();
}

void BotanicalNameWidget::refresh() {
  model_.refresh();
  redraw();
}

void BotanicalNameWidget::redraw() {
  QFont upright = font();
  upright.setItalic(false);
  QFont italic = font();
  italic.setItalic(true);

  std::array<int, Model::kLabels> widths{};
  for (int i = 0; i < Model::kLabels; ++i) {
    QLabel *label = labels_[std::size_t(i)];
    label->setFont(Model::italic(i) ? italic : upright);
    label->setText(toQt(model_.text(i)));
    // Rounded up, so that a label never ends inside its own last glyph or trailing blank.
    widths[std::size_t(i)] = int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
  }
  const auto placed = model_.place(widths);
  const int height = std::max(QFontMetrics(upright).height(), QFontMetrics(italic).height());
  rowWidth_ = 0;
  for (int i = 0; i < Model::kLabels; ++i) {
    const auto &p = placed[std::size_t(i)];
    QLabel *label = labels_[std::size_t(i)];
    label->setGeometry(p.x, 0, p.width, height);
    rowWidth_ = std::max(rowWidth_, p.x + p.width);
  }
  // sizeHint() reports rowWidth_, so layouts are told only after the loop has settled it.
  updateGeometry();
  update();
}

QSize BotanicalNameWidget::sizeHint() const {
  return {rowWidth_, std::max(QFontMetrics(font()).height(), labels_[0]->height())};
}

void BotanicalNameWidget::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // redraw() sets fonts on the labels only, not on this widget, so it does not trigger itself
  // again.
  if (event->type() == QEvent::FontChange) redraw();
}

} // namespace ui
