#pragma once

#include <string>
#include <vector>

namespace core {

// Everything a screen model says to the user goes through this interface: the Qt program implements
// it with real dialogs, tests with a scripted fake that records the texts shown.
// In every message text a ";" is a line break.
// The status bar line while no screen is open.
inline constexpr const char *kIdleStatus = "Click on File, Options or Help";

class Ui {
public:
  virtual ~Ui() = default;

  // Warning dialog, title "Attention", one OK button.
  virtual void alert(const std::string &text) = 0;
  // Question dialog, title "Yes or No"; the default button is No unless `defaultYes`.
  virtual bool yesno(const std::string &text, bool defaultYes = false) = 0;
  // Transient notice: closes after `seconds`, or at the next key when `seconds` is 0.
  virtual void notice(const std::string &text, int seconds) = 0;
  // A notice shown without waiting while work goes on; it stays until workDone() or the next
  // workNotice().
  virtual void workNotice(const std::string &text) = 0;
  virtual void workDone() = 0;
  // A long step's progress, `text` its counts so far: the window is kept painted while it runs. Called
  // often; the implementation decides when a window is worth showing. Where `cancellable` it offers
  // Cancel and returns false once the user chose it. It stays until progressDone().
  virtual bool progress(const std::string &text, bool cancellable) {
    (void)text, (void)cancellable;
    return true;
  }
  virtual void progressDone() {}
  // The status bar line.
  virtual void status(const std::string &text) = 0;

  // Help: the current topic, and the viewer opened at a topic.
  virtual std::string helpTopic() const = 0;
  virtual void setHelpTopic(const std::string &topic) = 0;
  virtual void showHelp(const std::string &topic) = 0;

  // A file-locating dialog with `prompt` as its title, offering files whose names match one of
  // `patterns` ("*.dbf"). Returns the chosen path, or an empty text when the user chose nothing.
  virtual std::string locateFile(const std::string &prompt, const std::vector<std::string> &patterns) = 0;
  // A folder dialog with `prompt` as its title. Returns the chosen folder, or an empty text.
  virtual std::string chooseFolder(const std::string &prompt) = 0;
  // A pop-up list titled `title` over `items`: the index of the item chosen, or -1 when the list was
  // closed without a choice.
  virtual int pickList(const std::string &title, const std::vector<std::string> &items) = 0;
  // A save-file dialog with `prompt` as its title, proposing `proposed` (a full path) and files
  // whose names match one of `patterns`. Returns the path typed or chosen, or an empty text.
  virtual std::string saveFile(const std::string &prompt, const std::string &proposed,
                               const std::vector<std::string> &patterns) = 0;
};

// Makes `topic` the help topic for as long as a screen is open and gives the caller's back after.
class HelpTopicScope {
public:
  HelpTopicScope(Ui &ui, const std::string &topic) : ui_(ui), saved_(ui.helpTopic()) { ui_.setHelpTopic(topic); }
  ~HelpTopicScope() { ui_.setHelpTopic(saved_); }
  HelpTopicScope(const HelpTopicScope &) = delete;
  HelpTopicScope &operator=(const HelpTopicScope &) = delete;

private:
  Ui &ui_;
  std::string saved_;
};

// Shows a work notice for the life of the scope, so that an exception cannot leave it standing.
class WorkNoticeScope {
public:
  explicit WorkNoticeScope(Ui &ui) : ui_(ui) {}
  ~WorkNoticeScope() { ui_.workDone(); }
  void show(const std::string &text) { ui_.workNotice(text); }
  WorkNoticeScope(const WorkNoticeScope &) = delete;
  WorkNoticeScope &operator=(const WorkNoticeScope &) = delete;

private:
  Ui &ui_;
};

// A progress window for the life of the scope, so that an exception cannot leave it standing.
class ProgressScope {
public:
  explicit ProgressScope(Ui &ui) : ui_(ui) {}
  ~ProgressScope() { ui_.progressDone(); }
  bool show(const std::string &text, bool cancellable) { return ui_.progress(text, cancellable); }
  ProgressScope(const ProgressScope &) = delete;
  ProgressScope &operator=(const ProgressScope &) = delete;

private:
  Ui &ui_;
};

} // namespace core
