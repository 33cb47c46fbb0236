#pragma once

#include <QMainWindow>
#include <QPixmap>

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
// Its close box does nothing; the program ends only through File, Exit.
class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  MainWindow();

  // The window first fills the screen; that width becomes its minimum, and the height follows the
  // rule for short and tall screens.
  void applySizingRules();
  StartupPanel *panel() const { return panel_; }

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  StartupPanel *panel_;
  bool frameKnown_ = false;
};

} // namespace ui
