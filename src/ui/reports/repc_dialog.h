#pragma once

#include "core/reports/repc_screen.h"

#include <QDialog>

#include <map>

namespace ui {
struct AppContext;
}

namespace ui::reports {

// The view of `AP_REPC`: the selection switches with their boxes and lists, the order, and
// Generate and Exit. Every control carries its own name; the model decides what is enabled.
class RepcDialog : public QDialog {
public:
  RepcDialog(core::reports::RepcScreen &screen, QWidget *parent = nullptr);

  void reject() override;
  void refresh();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  using Control = core::reports::RepcControl;
  QWidget *add(Control c, QWidget *w);
  void press(Control c);

  core::reports::RepcScreen &screen_;
  std::map<Control, QWidget *> widgets_;
  bool refreshing_ = false;
};

// File, Print, Client Report: the selection screen over the stored clients and claims.
void runClientReport(AppContext &app);

} // namespace ui::reports
