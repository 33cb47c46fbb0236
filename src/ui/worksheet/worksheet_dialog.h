#pragma once

#include "core/worksheet/worksheet_screen.h"

#include <QAbstractListModel>
#include <QDialog>

#include <map>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace ui {

// The plant list's rows, drawn from the screen model as they come into view: a redraw of a list of
// thousands of plants costs no more than the rows on the screen.
class PlantListModel : public QAbstractListModel {
public:
  explicit PlantListModel(core::worksheet::BuilScreen &screen, QObject *parent = nullptr)
      : QAbstractListModel(parent), screen_(screen) {}
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  void reload();

private:
  core::worksheet::BuilScreen &screen_;
};

// The view of `AP_BUIL`: the header boxes, the plant list, the running totals and the buttons, each
// under its own name; it forwards clicks, keys and focus to the screen model and redraws from it.
class WorksheetDialog : public QDialog {
public:
  using Control = core::worksheet::BuilScreen::Control;

  WorksheetDialog(core::worksheet::BuilScreen &screen, QWidget *parent = nullptr);
  ~WorksheetDialog() override;

  QWidget *widget(Control c) const { return widgets_.at(c); }
  QListView *plantList() const { return list_; }
  // Escape acts as Exit.
  void reject() override;
  // Redraws everything from the model; closes the dialog when the model has closed.
  void refresh();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  QLineEdit *box(Control c, const char *name, int chars);
  QPushButton *button(Control c, const char *name);
  void pressed(Control c);
  void rowChosen(int row);
  void refreshHeader();
  // The button whose hot key this is (Alt and a letter), when it can be pressed.
  std::optional<Control> hotKeyButton(const QKeyEvent *key) const;

  core::worksheet::BuilScreen &screen_;
  std::map<Control, QWidget *> widgets_;
  std::map<QObject *, Control> controls_;
  QListView *list_ = nullptr;
  PlantListModel *model_ = nullptr;
  QLabel *totals_[3][3] = {};
  bool refreshing_ = false;
  bool finished_ = false;
};

} // namespace ui
