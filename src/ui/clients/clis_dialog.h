#pragma once

#include "core/clients/clis_screen.h"
#include "core/shell/ui.h"

#include <QDialog>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace ui {

// The view of `AP_CLIS`: every control under its own name, forwarding focus, typing, choices and
// buttons to the screen model and redrawing from it. The model's browse lists open as windows of
// their own over it.
class ClisDialog : public QDialog {

public:
  ClisDialog(core::clients::ClisScreen &screen, core::Ui &ui, QWidget *parent = nullptr);
  ~ClisDialog() override;

  // Escape and the close box act as Exit.
  void reject() override;
  // Redraws every control from the model.
  void refresh();
  // The model shown, for commands of the menu that act on the open client screen.
  core::clients::ClisScreen &screen() { return screen_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  using Control = core::clients::Control;

  QLineEdit *lineEdit(Control c, int maxLength, const char *pattern = nullptr);
  QLineEdit *displayBox(Control c, int chars);
  QComboBox *comboBox(Control c);
  QAbstractButton *button(Control c, const char *caption);
  void add(Control c, QWidget *w);
  Control controlOf(QObject *widget, bool *found) const;

  void enter(Control c);
  void typed(Control c, const QString &text);
  void pressed(Control c);
  void applyFocusRequest();
  void openList();
  void end();

  core::clients::ClisScreen &screen_;
  core::Ui &ui_;
  std::map<Control, QWidget *> widgets_;
  std::map<QObject *, Control> controls_;
  std::map<Control, std::vector<std::string>> comboItems_;
  QRadioButton *byName_ = nullptr;
  QRadioButton *byPolicy_ = nullptr;
  bool refreshing_ = false;
  std::optional<Control> pendingEnter_; // focus that arrived while redrawing
  std::optional<Control> entered_;      // the control entered last and not yet left
  bool listShowing_ = false;
};

} // namespace ui
