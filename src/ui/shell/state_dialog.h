#pragma once

#include "core/app/vx_rso.h"

#include <QDialog>

class QListWidget;

namespace ui {

// `VX_RSO`: the list of states with the current one chosen; OK (or a double click, or Enter) makes
// the chosen state current, Cancel or Escape leaves without one.
class StateDialog : public QDialog {
public:
  StateDialog(core::shell::VxRso &screen, QWidget *parent = nullptr);
  void accept() override;
  void reject() override;

private:
  core::shell::VxRso &screen_;
  QListWidget *list_;
};

} // namespace ui
