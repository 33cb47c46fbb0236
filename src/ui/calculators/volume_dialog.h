#pragma once

#include "core/calculators/volume_screen.h"
#include "ui/calculators/container_drawing.h"

#include <QDialog>
#include <QString>
#include <vector>

class QLineEdit;
class QPushButton;

namespace ui {

// How one calculator screen looks; the boxes are listed in the order of the screen's fields.
struct VolumeScreenLayout {
  struct Box {
    const char *objectName;
    const char *caption;
  };
  QString title;
  std::vector<Box> boxes;
  ContainerDrawing::Shape shape;
  const char *drawingName;
};

// The view of either volume calculator: forwards focus, typing and buttons to the screen model and
// redraws the results from it.
class VolumeDialog : public QDialog {
  Q_OBJECT

public:
  VolumeDialog(core::calculators::VolumeScreen &screen, const VolumeScreenLayout &layout, QWidget *parent = nullptr);
  ~VolumeDialog() override;

  // Escape and closing the window act as Exit.
  void reject() override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QLineEdit *addDisplayBox(const char *objectName);
  int fieldOf(QObject *widget) const;
  void refresh();

  core::calculators::VolumeScreen &screen_;
  std::vector<QLineEdit *> boxes_;
  QLineEdit *volume_ = nullptr;
  QLineEdit *container_ = nullptr;
  QLineEdit *contClass_ = nullptr;
  QPushButton *sizes_ = nullptr;
  QPushButton *exit_ = nullptr;
};

} // namespace ui
