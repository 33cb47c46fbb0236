// share_race: two desktops on one client data folder, each reaching it through its own mount of a
// file server, run the program's write paths at the same moment; then everything either one said it
// stored must be there once, and every table must pass its check through either mount.
//
//   share_race seed ROOT                     the client data and catalog in ROOT (through one mount)
//   share_race run ROOT SELF OUT [--rounds N] [PATH...]
//                                            desktop SELF (A or B) runs the paths at once, each in its
//                                            own process, its reports kept in the local folder OUT
//   share_race verify ROOT OUT               checks ROOT (through any mount) against every report in OUT
#include "verify.h"
#include "write_paths.h"

#include "core/store/client_data.h"
#include "core/store/share_notice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace crash_trial;

namespace {

const std::vector<std::string> kRacePaths = {"client_add", "claim_add", "claim_delete", "worksheet_save", "import"};

Folders foldersIn(const std::string &root, const std::string &self, int rounds = 0) {
  return {root + "/catalog/", root + "/clients/", self, rounds};
}

std::vector<std::string> readLines(const std::string &path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int seedFolder(const std::string &root) {
  fs::create_directories(root + "/catalog");
  fs::create_directories(root + "/clients");
  std::vector<std::string> facts = seed(foldersIn(root, {}));
  {
    // The claim the second desktop's worksheet saves starts from its seeded inventory.
    core::store::ClientData data(root + "/clients/");
    core::store::ClientTables t = data.tables();
    const auto [c, l] = worksheetClaim("B");
    facts.push_back("inventory " + std::to_string(c) + " " + std::to_string(l) + " " + inventory(t, c, l));
  }
  std::ofstream out(root + "/seed.txt");
  for (const std::string &f : facts) out << f << '\n';
  return out ? 0 : 1;
}

int runPaths(const std::string &root, const std::string &self, const std::string &outDir, std::vector<std::string> names) {
  int rounds = 0;
  if (names.size() >= 2 && names[0] == "--rounds") rounds = std::stoi(names[1]), names.erase(names.begin(), names.begin() + 2);
  if (names.empty()) names = kRacePaths;
  fs::create_directories(outDir);
  std::vector<pid_t> children;
  auto started = std::chrono::steady_clock::now();
  for (const std::string &name : names) {
    auto it = std::find_if(writePaths().begin(), writePaths().end(), [&](const WritePath &p) { return p.name == name; });
    if (it == writePaths().end()) {
      std::fprintf(stderr, "no write path %s\n", name.c_str());
      return 2;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
      std::ofstream out(outDir + "/" + self + "-" + name + ".txt");
      auto say = [&](const std::string &line) { out << line << '\n' << std::flush; };
      int status = 0;
      try {
        it->run(foldersIn(root, self, rounds), say);
      } catch (const std::exception &e) {
        say(std::string("fail ") + e.what());
        status = 1;
      }
      out.close();
      ::_exit(status);
    }
    children.push_back(pid);
  }
  int failed = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("desktop %s: %zu paths in %.1f s, %d ended with a failure\n", self.c_str(), names.size(), s, failed);
  return 0;
}

// Kinds of report that name something new: a number given to both desktops is one of them lost.
std::string newKey(const std::string &line) {
  std::istringstream in(line);
  std::string kind, a, b;
  in >> kind >> a >> b;
  if (kind == "client") return "client id " + a;
  if (kind == "claim" || kind == "imported") return "claim " + a + "/" + b;
  return {};
}

int verifyFolder(const std::string &root, const std::string &outDir) {
  std::vector<std::string> facts = readLines(root + "/seed.txt");
  std::map<std::string, std::set<std::string>> givenTo; // new key -> desktops
  std::vector<std::string> problems;
  std::map<std::string, int> commits, alerts;
  std::set<std::string> told;
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(outDir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path &file : files) {
    const std::string self = file.filename().string().substr(0, 1);
    const std::string path = file.stem().string().substr(2);
    for (const std::string &line : readLines(file.string())) {
      if (line.rfind("fail ", 0) == 0) {
        // A refusal the user was told of is no loss; what was stored before it still counts.
        ++alerts[path];
        told.insert(line.substr(5));
        continue;
      }
      if (line.rfind("alert ", 0) == 0) {
        if (line.rfind("alert Warning!", 0) == 0) continue; // the delete path's question, asked and answered
        ++alerts[path];
        told.insert(line.substr(6));
        continue;
      }
      const std::string key = newKey(line);
      if (!key.empty()) givenTo[key].insert(self);
      if (line.rfind("client ", 0) == 0 || line.rfind("claim ", 0) == 0 || line.rfind("imported ", 0) == 0 ||
          line.rfind("gone ", 0) == 0 || line.rfind("inventory ", 0) == 0)
        ++commits[path];
      facts.push_back(line);
    }
  }
  int twice = 0;
  for (const auto &[key, who] : givenTo)
    if (who.size() > 1) ++twice, problems.push_back(key + " was given to both desktops");
  Verdict v = verify(root + "/clients/", facts);
  const std::string notice = core::store::shareNotice(tables::share::judge(root + "/clients/"));
  std::printf("the program tells the adjuster: %s\n", notice.empty() ? "nothing" : notice.c_str());
  problems.insert(problems.end(), v.problems.begin(), v.problems.end());
  for (const std::string &p : kRacePaths)
    std::printf("%-15s %5d stored %5d told\n", p.c_str(), commits[p], alerts[p]);
  for (const std::string &t : told) std::printf("told: %s\n", t.c_str());
  int lost = 0, damaged = 0;
  for (const std::string &p : problems) {
    lost += p.find("is lost") != std::string::npos;
    damaged += p.find("fails its check") != std::string::npos || p.find("does not open") != std::string::npos;
  }
  std::printf("problems %zu (given twice %d, lost %d, tables failing their check %d)\n", problems.size(), twice, lost, damaged);
  for (const std::string &p : problems) std::printf("  %s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 2 && a[0] == "seed") return seedFolder(a[1]);
    if (a.size() >= 4 && a[0] == "run") return runPaths(a[1], a[2], a[3], {a.begin() + 4, a.end()});
    if (a.size() == 3 && a[0] == "verify") return verifyFolder(a[1], a[2]);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "share_race: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: share_race seed ROOT | run ROOT A|B OUT [PATH...] | verify ROOT OUT\n");
  return 2;
}
