#pragma once

#include <string>
#include <vector>

namespace crash_trial {

struct Verdict {
  std::vector<std::string> problems; // anything lost, half done, damaged or blank
  std::vector<std::string> recovery; // what the reopening said it did
};

// Reopens the client data folder as the program does (recovery first), then checks every table with
// the engine's check and its tags, that every fact (the seed's, then the child's reports in order)
// still holds, and that no half unit and no blank record is visible.
Verdict verify(const std::string &clients, const std::vector<std::string> &facts);

} // namespace crash_trial
