#pragma once

#include "core/clients/pol_screen.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ui {

// The view of `AP_POL`: it can only be left with a policy number.
class PolView : public QDialog {
public:
  PolView(core::clients::PolScreen &model, QWidget *parent = nullptr);
  void reject() override; // Escape presses the button

private:
  void press();
  core::clients::PolScreen &model_;
  QLineEdit *policy_;
  QPushButton *button_;
};

void showPolDialog(QWidget *parent, core::clients::PolScreen &model);

} // namespace ui
