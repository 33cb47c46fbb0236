#pragma once

#include "core/shell/ui.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A scripted user: answers questions from a queue and records every text shown, word for word.
class FakeUi : public core::Ui {
public:
  std::vector<std::string> alerts, questions, notices, workNotices, statuses, helpShown, locatePrompts;
  std::vector<int> noticeSeconds;   // the waiting time of each entry of `notices`
  std::vector<bool> questionDefaults; // the default answer (the button Enter presses) of each of `questions`
  std::deque<bool> answers;         // answers to yesno in order; an empty queue answers with the default
  std::deque<std::string> located;  // answers to locateFile in order; an empty queue chooses nothing
  std::deque<std::string> folders;  // answers to chooseFolder in order; an empty queue chooses nothing
  std::vector<std::string> folderPrompts;
  std::deque<int> picks;                       // answers to pickList in order; an empty queue closes it
  std::vector<std::string> pickTitles;         // the title of each list shown
  std::vector<std::vector<std::string>> pickItems; // and its items
  std::deque<std::string> saved;    // answers to saveFile in order; an empty queue cancels
  std::vector<std::string> saveProposals; // what each saveFile proposed
  std::string topic = "OVERVIEW";
  bool workShowing = false;

  void alert(const std::string &text) override { alerts.push_back(text); }
  bool yesno(const std::string &text, bool defaultYes) override {
    questions.push_back(text);
    questionDefaults.push_back(defaultYes);
    if (answers.empty()) return defaultYes;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void notice(const std::string &text, int seconds) override {
    notices.push_back(text);
    noticeSeconds.push_back(seconds);
  }
  void workNotice(const std::string &text) override {
    workNotices.push_back(text);
    workShowing = true;
  }
  void workDone() override { workShowing = false; }
  // Every progress text shown and whether it offered Cancel; the user cancels where `cancelOn`
  // says so of a text that offers it.
  std::vector<std::string> progressTexts;
  std::vector<bool> progressCancellable;
  std::function<bool(const std::string &text)> cancelOn;
  bool progressShowing = false;
  bool progress(const std::string &text, bool cancellable) override {
    progressTexts.push_back(text);
    progressCancellable.push_back(cancellable);
    progressShowing = true;
    return !(cancellable && cancelOn && cancelOn(text));
  }
  void progressDone() override { progressShowing = false; }
  void status(const std::string &text) override { statuses.push_back(text); }
  std::string helpTopic() const override { return topic; }
  void setHelpTopic(const std::string &t) override { topic = t; }
  void showHelp(const std::string &t) override { helpShown.push_back(t); }
  std::string locateFile(const std::string &prompt, const std::vector<std::string> &) override {
    locatePrompts.push_back(prompt);
    if (located.empty()) return {};
    std::string path = located.front();
    located.pop_front();
    return path;
  }
  std::string saveFile(const std::string &, const std::string &proposed, const std::vector<std::string> &) override {
    saveProposals.push_back(proposed);
    if (saved.empty()) return {};
    std::string path = saved.front();
    saved.pop_front();
    return path;
  }
  std::string chooseFolder(const std::string &prompt) override {
    folderPrompts.push_back(prompt);
    if (folders.empty()) return {};
    std::string folder = folders.front();
    folders.pop_front();
    return folder;
  }
  int pickList(const std::string &title, const std::vector<std::string> &items) override {
    pickTitles.push_back(title);
    pickItems.push_back(items);
    if (picks.empty()) return -1;
    int i = picks.front();
    picks.pop_front();
    return i;
  }
};

} // namespace testing_support
