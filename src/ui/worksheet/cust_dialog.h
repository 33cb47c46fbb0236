#pragma once

#include "core/worksheet/cust_screen.h"

#include <QDialog>

#include <cstdint>
#include <map>
#include <string>

class QLineEdit;
class QPushButton;

namespace ui {

struct AppContext;

// The view of `AP_CUST`: the entries of a written agreement plant, the read-only plant type and
// county zone, Help and OK. OK is the only way out. Enter moves to the next box; a box whose rule
// fails keeps the cursor.
class CustDialog : public QDialog {
public:
  using Control = core::worksheet::CustScreen::Control;
  CustDialog(core::worksheet::CustScreen &screen, core::Ui &ui, QWidget *parent = nullptr);
  ~CustDialog() override;
  void reject() override; // Escape ends the screen only while the name is blank; no close box

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QLineEdit *box(Control c);
  QPushButton *button(Control c);
  void typed(Control c, QLineEdit *box, const QString &text);
  void left(Control c);
  void pressed(Control c);
  void focusModel();
  void refresh();

  core::worksheet::CustScreen &screen_;
  core::Ui &ui_;
  std::map<Control, QWidget *> widgets_;
  std::map<QObject *, Control> controls_;
  bool moving_ = false; // the focus is moved for the model: no box is being left
};

// The worksheet's Written Agreement Plant button: `ap_custi` over the claim's working tables with
// the catalog's crop types and storage keys. The serial of the plant added, or 0.
std::int64_t runWrittenAgreementPlant(AppContext &app, core::worksheet::WorkingTables &working, const std::string &zone);

} // namespace ui
