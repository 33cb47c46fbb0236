#include "ui/catalog/botanical_name_widget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

namespace ui {
namespace {

using Model = core::catalog::BotanicalNameModel;

// Catalog texts are Windows-1252: Latin-1 apart from the printable characters in 0x80..0x9F.
QString fromCatalog(const std::string &s) {
  static constexpr char16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  QString out;
  out.reserve(qsizetype(s.size()));
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    out += (c >= 0x80 && c < 0xA0) ? QChar(k80[c - 0x80]) : QChar(c);
  }
  return out;
}

} // namespace

BotanicalNameWidget::BotanicalNameWidget(tables::Table &botnical, QWidget *parent)
    : QWidget(parent), model_(botnical) {
  for (int i = 0; i < Model::kLabels; ++i) {
    auto *label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(Model::kLabelNames[std::size_t(i)]));
    label->setTextFormat(Qt::PlainText);
    label->setMargin(0);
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
    label->setText(fromCatalog(model_.text(i)));
    widths[std::size_t(i)] = QFontMetrics(label->font()).horizontalAdvance(label->text());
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
  updateGeometry();
  update();
}

QSize BotanicalNameWidget::sizeHint() const {
  return {rowWidth_, std::max(QFontMetrics(font()).height(), labels_[0]->height())};
}

void BotanicalNameWidget::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) redraw();
}

} // namespace ui
