#pragma once

#include "core/clients/chgs_screen.h"

#include <QDialog>

#include <map>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {

// The view of `VX_CHGS`. It has no cancel: it closes only through a successful Save.
class ChgsView : public QDialog {
public:
  ChgsView(core::clients::ChgsScreen &model, QWidget *parent = nullptr);
  void reject() override {} // Escape and the window frame do not close it
  void refresh();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  using C = core::clients::ChgsControl;
  QComboBox *combo(C c);

  core::clients::ChgsScreen &model_;
  std::map<C, QComboBox *> combos_;
  std::map<C, int> kept_; // 1 where the box shows a value that is not among its choices
  QLineEdit *zone_ = nullptr;
  bool refreshing_ = false;
};

// Runs the dialog modally over `parent`: the `show` argument of `ap_chgsi`.
void showChgsDialog(QWidget *parent, core::clients::ChgsScreen &model);

} // namespace ui
