/*
 * Implements core::Ui without showing or asking anything. Messages are dropped and each question
 * returns at once with a fixed answer or the caller's default, so a benchmark does not wait for
 * input.
 */
#pragma once

#include "core/shell/ui.h"

#include <string>
#include <vector>

// Benchmarks run the screens' work with nobody there to read what they say.
class SilentUi : public core::Ui {
public:
  void alert(const std::string &) override {}
  // The answer is the caller's own default, so the code follows the path of a user who accepts it.
  bool yesno(const std::string &, bool defaultYes) override { return defaultYes; }
  void notice(const std::string &, int) override {}
  void workNotice(const std::string &) override {}
  void workDone() override {}
  void status(const std::string &) override {}
  std::string helpTopic() const override { return {}; }
  void setHelpTopic(const std::string &) override {}
  void showHelp(const std::string &) override {}
  std::string locateFile(const std::string &, const std::vector<std::string> &) override { return {}; }
  std::string chooseFolder(const std::string &) override { return {}; }
  // -1 lies outside the indexes of the choices, so no entry is picked.
  int pickList(const std::string &, const std::vector<std::string> &) override { return -1; }
  std::string saveFile(const std::string &, const std::string &, const std::vector<std::string> &) override { return {}; }
};
