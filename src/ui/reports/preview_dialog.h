#pragma once

#include <QDialog>

class QLabel;
class QScrollArea;
class QSpinBox;
class QComboBox;

namespace ui::reports {

class PageFrame;

// The report's preview, as large as the screen's free area: one page at a time, drawn only when it is
// shown, so that the first page of a long report is up at once; page navigation (buttons, and Page
// Up/Down, Home/End wherever the focus is) and zoom (50 % to 400 %, fit width, whole page; Ctrl++
// and Ctrl+-).
class PreviewDialog : public QDialog {
public:
  PreviewDialog(const PageFrame &frame, const QString &title, QWidget *parent = nullptr);

  int page() const { return page_; }
  double zoom() const { return zoom_; }
  void showPage(int page);
  void setZoom(double zoom);
  void fitWidth();
  void fitPage();
  // The page shown, as drawn on the screen.
  const QImage &image() const { return image_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void render();
  bool turnPage(const QKeyEvent &key);
  QSizeF pagePoints() const;

  const PageFrame &frame_;
  QScrollArea *scroll_;
  QLabel *view_;
  QSpinBox *pageBox_;
  QComboBox *zoomBox_;
  QImage image_;
  int page_ = 0;
  double zoom_ = 1.0;
  enum class Fit { none, width, page } fit_ = Fit::width;
};

} // namespace ui::reports
