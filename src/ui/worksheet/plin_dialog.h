#pragma once

#include "core/worksheet/plin_screen.h"

#include <QAbstractListModel>
#include <QDialog>

#include <map>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;

namespace ui {

// The line list's rows, as the screen model writes them.
class LineListModel : public QAbstractListModel {
public:
  explicit LineListModel(core::worksheet::PlinScreen &screen, QObject *parent = nullptr)
      : QAbstractListModel(parent), screen_(screen) {}
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  void reload();

private:
  core::worksheet::PlinScreen &screen_;
};

// The view of `AP_PLIN`: the plant's boxes, the line list, the entry boxes of the line shown and the
// buttons, each under its control name. The keyboard walks the boxes in screen order; Enter moves to
// the next box, Escape cancels the line being entered or closes the screen.
class PlinDialog : public QDialog {
public:
  using Control = core::worksheet::PlinScreen::Control;

  PlinDialog(core::worksheet::PlinScreen &screen, QWidget *parent = nullptr);
  ~PlinDialog() override;

  QWidget *widget(Control c) const { return widgets_.at(c); }
  QListView *lineList() const { return list_; }
  void reject() override;
  void refresh();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QLineEdit *box(Control c, const char *name, int chars, bool entry);
  QPushButton *button(Control c, const char *name, QWidget *parent);
  void labelled(QWidget *w, const char *caption);
  void pressed(Control c);
  bool commitFocused();
  bool leaving(Control c, QWidget *w, QWidget *next);
  void moveFocus();
  void rowChosen(int row);
  bool keyPress(Control c, QWidget *w, const QKeyEvent *key);
  std::optional<Control> hotKeyButton(const QKeyEvent *key) const;

  core::worksheet::PlinScreen &screen_;
  std::map<Control, QWidget *> widgets_;
  std::map<QObject *, Control> controls_;
  QListView *list_ = nullptr;
  LineListModel *model_ = nullptr;
  QComboBox *sizes_ = nullptr;
  QButtonGroup *practices_ = nullptr;
  bool refreshing_ = false;
  QWidget *committed_ = nullptr; // left by its key already: its focus-out has nothing more to do
  bool busy_ = false; // a box is being left: the focus changes its message causes are not the user's
  bool finished_ = false;
};

struct AppContext;

// `ap_plini` in the program: `AP_PLIN` for a plant of the open worksheet, modal over it.
void runLineScreen(AppContext &app, core::worksheet::BuilScreen &worksheet, core::worksheet::PlantId plant);

} // namespace ui
