#pragma once

#include <QWidget>

namespace ui {

// The picture beside the calculator's boxes: the container with its measurements marked.
class ContainerDrawing : public QWidget {
public:
  enum class Shape { roundPot, squareContainer };

  explicit ContainerDrawing(Shape shape, QWidget *parent = nullptr);
  QSize sizeHint() const override { return {220, 200}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void paintPot(QPainter &p) const;
  void paintSquare(QPainter &p) const;

  Shape shape_;
};

} // namespace ui
