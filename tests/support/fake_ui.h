#pragma once

#include "core/shell/ui.h"

#include <deque>
#include <string>
#include <vector>

namespace testing_support {

// A scripted user: answers questions from a queue and records every text shown, word for word.
class FakeUi : public core::Ui {
public:
  std::vector<std::string> alerts, questions, notices, statuses, helpShown;
  std::deque<bool> answers; // answers to yesno in order; an empty queue answers with the default
  std::string topic = "OVERVIEW";

  void alert(const std::string &text) override { alerts.push_back(text); }
  bool yesno(const std::string &text, bool defaultYes) override {
    questions.push_back(text);
    if (answers.empty()) return defaultYes;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void notice(const std::string &text, int) override { notices.push_back(text); }
  void status(const std::string &text) override { statuses.push_back(text); }
  std::string helpTopic() const override { return topic; }
  void setHelpTopic(const std::string &t) override { topic = t; }
  void showHelp(const std::string &t) override { helpShown.push_back(t); }
};

} // namespace testing_support
