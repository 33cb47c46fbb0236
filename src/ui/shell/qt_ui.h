#pragma once

#include "core/shell/ui.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QMainWindow;
class QProgressDialog;

namespace ui {

class HelpViewer;
class NoticeWindow;

// The Ui of the desktop program: message boxes, notice windows, the status bar line of the main
// window, the help viewer and the file dialogs.
class QtUi : public core::Ui {
public:
  explicit QtUi(QMainWindow *window);
  ~QtUi() override;

  void alert(const std::string &text) override;
  bool yesno(const std::string &text, bool defaultYes = false) override;
  void notice(const std::string &text, int seconds) override;
  void workNotice(const std::string &text) override;
  void workDone() override;
  bool progress(const std::string &text, bool cancellable) override;
  void progressDone() override;
  void status(const std::string &text) override;
  std::string helpTopic() const override { return topic_; }
  void setHelpTopic(const std::string &topic) override { topic_ = topic; }
  void showHelp(const std::string &topic) override;
  std::string locateFile(const std::string &prompt, const std::vector<std::string> &patterns) override;
  std::string chooseFolder(const std::string &prompt) override;
  int pickList(const std::string &title, const std::vector<std::string> &items) override;
  std::string saveFile(const std::string &prompt, const std::string &proposed,
                       const std::vector<std::string> &patterns) override;

  // The folder of the help pages; empty switches help off.
  void setHelpFolder(const QString &folder);
  HelpViewer *helpViewer() const;
  QString statusText() const;
  // How long a step runs before its progress window shows, and how often it is painted after; tests
  // make them 0.
  static inline int minimumProgressMs = 500, progressPaintMs = 100;

private:
  QMainWindow *window_;
  QLabel *status_;
  std::unique_ptr<NoticeWindow> notice_;
  QPointer<HelpViewer> help_;
  std::unique_ptr<QProgressDialog> progress_;
  QElapsedTimer progressBegun_, progressPainted_;
  bool progressCancellable_ = false; // as last painted
  QString helpFolder_;
  std::string topic_ = "OVERVIEW";
};

} // namespace ui
