#pragma once

#include "core/catalog/botanical_name_model.h"

#include <QWidget>

#include <array>

class QLabel;

namespace tables {
class Table;
}

namespace ui {

// The `botanicalname` display: twelve labels in a row, italic and upright by the model, each sized to
// its text and placed right after the one before.
class BotanicalNameWidget : public QWidget {
  Q_OBJECT
public:
  explicit BotanicalNameWidget(tables::Table &botnical, QWidget *parent = nullptr);

  core::catalog::BotanicalNameModel &model() { return model_; }
  // Reads the model's name again and redraws.
  void refresh();

  QSize sizeHint() const override;

protected:
  void changeEvent(QEvent *event) override;

private:
  void redraw();

  core::catalog::BotanicalNameModel model_;
  std::array<QLabel *, core::catalog::BotanicalNameModel::kLabels> labels_{};
  int rowWidth_ = 0;
};

} // namespace ui
