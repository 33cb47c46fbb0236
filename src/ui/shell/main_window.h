#pragma once

#include <QMainWindow>
#include <QPixmap>

#include <functional>

namespace ui {

// The start-up panel that stays on the main window's background while the program runs.
class StartupPanel : public QWidget {
  Q_OBJECT

public:
  explicit StartupPanel(QWidget *parent = nullptr);
  static const QStringList &lines();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  double column() const; // the main window font's average character width
  QPixmap logo_;
};

// The program's main window: caption, icon, sizing rules, the start-up panel and the status bar.
// It asks the window manager for no close box; where one is drawn all the same, it does what
// File, Exit does (`onClose`).
class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  MainWindow();

  // The window first fills the available screen, frame included; that width becomes its minimum,
  // and the height follows the rule for short and tall screens. Applied again when the window
  // manager makes its frame known.
  void applySizingRules();
  StartupPanel *panel() const { return panel_; }

  std::function<void()> onClose;

protected:
  void closeEvent(QCloseEvent *event) override;
  bool event(QEvent *event) override;

private:
  QMargins frame() const;

  StartupPanel *panel_;
  bool sized_ = false;
  QMargins sizedFor_;
};

} // namespace ui
