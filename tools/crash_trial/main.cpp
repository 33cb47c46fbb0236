// crash_trial: runs each write path of the program in a child process killed (SIGKILL) at a random
// moment, then reopens the client data as the program does and checks that every table passes the
// engine's check, that nothing the child reported committed is lost and that no half change and no
// blank record is visible. Exit status 0 only when every trial passed.
#include "verify.h"
#include "write_paths.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace crash_trial;

namespace {

struct Options {
  int kills = 1000;
  int jobs = 2;
  std::uint64_t seed = 1;
  std::vector<std::string> paths; // empty: all
  std::string dir;
  bool keep = false;
  // Problems known and being fixed elsewhere: a trial whose every problem holds one of these texts
  // is counted as tolerated instead of failed (and shown as such), so that a short run stays a
  // guard against every other fault meanwhile.
  std::vector<std::string> tolerate;
  bool second = true; // a second desktop writes right after each kill
  std::size_t largeLines = 4000; // the large import's file: short for a quick run, a million for the real one
};

struct Tally {
  int kills = 0, uncut = 0, failed = 0, setAside = 0, finished = 0, commits = 0, left = 0, tolerated = 0;
  std::map<std::string, int> kinds; // failed trials by their first problem, numbers left out
};

struct Outcome {
  bool uncut = false;
  long childUs = 0; // from the fork to the child's end
  int commits = 0;
  Verdict verdict;
};

Folders foldersIn(const std::string &root) { return {root + "/catalog/", root + "/clients/", {}}; }

void prepare(const std::string &root, const std::string &templ) {
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(templ, root, fs::copy_options::recursive);
}

// What a child process said on its pipe, a line each; a line cut while it was said is no report.
std::string drain(int fd) {
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) said.append(buf, std::size_t(n));
  ::close(fd);
  return said;
}

void takeReports(const std::string &said, const char *who, std::vector<std::string> &facts, Outcome &o, bool count) {
  std::istringstream in(said);
  for (std::string line; std::getline(in, line);) {
    if (in.eof() && said.back() != '\n') break;
    if (line.rfind("fail ", 0) == 0) o.verdict.problems.push_back(std::string(who) + " failed: " + line.substr(5));
    else facts.push_back(line), o.commits += count;
  }
}

// The second desktop, its screen open over the folder; it writes once told that the child is dead.
struct SecondDesktop {
  pid_t pid = -1;
  int go = -1, said = -1;
  SecondDesktop(const WritePath &path, const Folders &f) {
    int ready[2], start[2], out[2];
    if (::pipe(ready) != 0 || ::pipe(start) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::close(ready[0]), ::close(start[1]), ::close(out[0]);
      auto say = [&](const std::string &line) {
        std::string l = line + "\n";
        if (::write(out[1], l.data(), l.size()) != ssize_t(l.size())) ::_exit(3);
      };
      try {
        secondDesktop(f, path.name, [&] {
          char c = 'r';
          if (::write(ready[1], &c, 1) != 1 || ::read(start[0], &c, 1) != 1) ::_exit(4);
        }, say);
      } catch (const std::exception &e) {
        say(std::string("fail ") + e.what());
        ::_exit(2);
      }
      ::_exit(0);
    }
    ::close(ready[1]), ::close(start[0]), ::close(out[1]);
    char c = 0;
    const bool up = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    go = start[1], said = out[0];
    if (!up) finish(); // it failed before it was ready: what it said tells why
  }
  // Lets it write, waits for its end and returns what it said.
  std::string finish() {
    if (go >= 0) (void)!::write(go, "g", 1), ::close(go), go = -1;
    std::string text = said >= 0 ? drain(said) : std::string();
    said = -1;
    if (pid > 0) ::waitpid(pid, nullptr, 0), pid = -1;
    return text;
  }
  ~SecondDesktop() { finish(); }
};

// One child over a fresh copy of the template, killed after `delayUs` (never, when negative); then,
// when asked, the second desktop writes.
Outcome trial(const WritePath &path, const std::string &root, const std::string &templ,
              const std::vector<std::string> &seedFacts, long delayUs, bool second) {
  prepare(root, templ);
  Folders f = foldersIn(root);
  // Paths that need the folder to themselves meet the second desktop only after the kill; a restore,
  // whose outcome is a backup whole, not at all.
  const bool exclusive = path.name == "pack" || path.name == "restore";
  second = second && path.name != "restore";
  std::unique_ptr<SecondDesktop> other = second && !exclusive ? std::make_unique<SecondDesktop>(path, f) : nullptr;
  int pipefd[2];
  if (::pipe(pipefd) != 0) throw std::runtime_error("pipe failed");
  auto forked = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(pipefd[0]);
    auto say = [&](const std::string &line) {
      std::string l = line + "\n";
      if (::write(pipefd[1], l.data(), l.size()) != ssize_t(l.size())) ::_exit(3);
    };
    try {
      path.run(f, say);
    } catch (const std::exception &e) {
      say(std::string("fail ") + e.what());
      ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(pipefd[1]);
  if (delayUs >= 0) {
    ::usleep(useconds_t(delayUs));
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  long childUs = long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - forked).count());
  const std::string said = drain(pipefd[0]);

  Outcome o;
  o.childUs = childUs;
  o.uncut = WIFEXITED(status);
  std::vector<std::string> facts = seedFacts;
  takeReports(said, "the child", facts, o, true);
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && o.verdict.problems.empty())
    o.verdict.problems.push_back("the child ended with status " + std::to_string(WEXITSTATUS(status)));
  if (second && !other) other = std::make_unique<SecondDesktop>(path, f);
  if (other) takeReports(other->finish(), "the second desktop", facts, o, false);
  Verdict v = verify(f.clients, facts);
  o.verdict.problems.insert(o.verdict.problems.end(), v.problems.begin(), v.problems.end());
  o.verdict.recovery = v.recovery;
  o.verdict.leftovers = v.leftovers;
  return o;
}

void count(Tally &t, const Outcome &o, const std::string &keepAs, const std::string &root, bool keep,
           const std::vector<std::string> &tolerate) {
  (o.uncut ? t.uncut : t.kills)++;
  t.commits += o.commits;
  t.left += o.verdict.leftovers;
  for (const std::string &line : o.verdict.recovery)
    (line.find("set aside") != std::string::npos ? t.setAside : t.finished)++;
  if (!o.verdict.problems.empty()) {
    const bool known = !tolerate.empty() && std::all_of(o.verdict.problems.begin(), o.verdict.problems.end(), [&](const std::string &p) {
      return std::any_of(tolerate.begin(), tolerate.end(), [&](const std::string &k) { return p.find(k) != std::string::npos; });
    });
    ++(known ? t.tolerated : t.failed);
    std::string kind = known ? "(tolerated) " : "";
    for (char c : o.verdict.problems.front())
      if (c < '0' || c > '9') kind += c;
      else if (kind.empty() || kind.back() != '#') kind += '#';
    ++t.kinds[kind];
    if (keep) {
      fs::copy(root, keepAs, fs::copy_options::recursive);
      std::ofstream why(keepAs + "/problems.txt");
      for (const std::string &p : o.verdict.problems) why << p << '\n';
    }
  }
}

Options parse(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++i];
    };
    if (a == "--kills") o.kills = std::stoi(value());
    else if (a == "--jobs") o.jobs = std::clamp(std::stoi(value()), 1, 8);
    else if (a == "--alone") o.second = false;
    else if (a == "--large-lines") o.largeLines = std::stoull(value());
    else if (a == "--seed") o.seed = std::stoull(value());
    else if (a == "--dir") o.dir = value();
    else if (a == "--keep") o.keep = true;
    else if (a == "--tolerate") o.tolerate.push_back(value());
    else if (a == "--paths") {
      std::istringstream in(value());
      for (std::string p; std::getline(in, p, ',');) o.paths.push_back(p);
    } else {
      std::string names;
      for (const auto &p : writePaths()) names += " " + p.name;
      throw std::runtime_error("usage: crash_trial [--kills N] [--jobs 1..8] [--alone] [--large-lines N] [--seed S] [--paths a,b] [--dir D] [--keep] [--tolerate TEXT]...\n"
                               "paths:" + names);
    }
  }
  return o;
}

} // namespace

int main(int argc, char **argv) {
  Options opt;
  try {
    opt = parse(argc, argv);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  std::vector<const WritePath *> chosen;
  for (const auto &p : writePaths())
    if (opt.paths.empty() || std::find(opt.paths.begin(), opt.paths.end(), p.name) != opt.paths.end()) chosen.push_back(&p);
  if (chosen.empty()) {
    std::fprintf(stderr, "no such write path\n");
    return 2;
  }
  std::string dir = opt.dir.empty() ? (fs::temp_directory_path() / ("crash_trial-" + std::to_string(::getpid()))).string() : opt.dir;
  fs::create_directories(dir);
  const std::string templ = dir + "/template";
  fs::create_directories(templ + "/catalog");
  const std::vector<std::string> seedFacts = seed(foldersIn(templ));
  if (std::any_of(chosen.begin(), chosen.end(), [](const WritePath *p) { return p->name == "import_large"; }))
    makeLargeClaimFile(dir + "/large/claim.XC4", opt.largeLines);

  // Each path's uncut run: it must pass, and its length is the span the kills are spread over.
  std::map<std::string, long> spanUs;
  bool sound = true;
  for (const WritePath *p : chosen) {
    Outcome o;
    for (int run = 0; run < 3 && o.verdict.problems.empty(); ++run) { // the shortest of three: the first runs cold
      o = trial(*p, dir + "/calibrate", templ, seedFacts, -1, false);
      spanUs[p->name] = run ? std::min(spanUs[p->name], o.childUs) : o.childUs;
    }
    if (!o.verdict.problems.empty() || (o.commits == 0 && p->name != "pack")) {
      std::fprintf(stderr, "%s: the uncut run fails: %s\n", p->name.c_str(),
                   o.verdict.problems.empty() ? "nothing was committed" : o.verdict.problems.front().c_str());
      sound = false;
    }
  }
  if (!sound) return 1;

  std::vector<pid_t> workers;
  for (int w = 0; w < opt.jobs; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      std::mt19937_64 rng(opt.seed * 1000003 + std::uint64_t(w));
      std::ofstream out(dir + "/worker" + std::to_string(w) + ".txt");
      const std::string root = dir + "/w" + std::to_string(w);
      for (const WritePath *p : chosen) {
        Tally t;
        // A child that ended before its kill is checked too, but only a child killed counts as a kill;
        // such a child also shortens the span the kills are spread over.
        long span = spanUs[p->name];
        const int share = opt.kills / opt.jobs + (w < opt.kills % opt.jobs);
        for (int k = 0; t.kills < share && k < 20 * share + 50; ++k) {
          std::uniform_int_distribution<long> delay(0, std::max(1L, span * 9 / 10));
          std::string keepAs = dir + "/failed-" + p->name + "-" + std::to_string(w) + "-" + std::to_string(k);
          try {
            Outcome o = trial(*p, root, templ, seedFacts, delay(rng), opt.second);
            if (o.uncut) span = std::min(span, o.childUs);
            count(t, o, keepAs, root, opt.keep, opt.tolerate);
          } catch (const std::exception &e) {
            Outcome o;
            o.verdict.problems.push_back(std::string("the trial itself failed: ") + e.what());
            count(t, o, keepAs, root, false, opt.tolerate);
          }
        }
        out << p->name << ' ' << t.kills << ' ' << t.uncut << ' ' << t.failed << ' ' << t.setAside << ' ' << t.finished
            << ' ' << t.commits << ' ' << t.left << ' ' << t.tolerated << '\n';
        for (const auto &[kind, n] : t.kinds) out << "! " << p->name << '\t' << n << '\t' << kind << '\n';
      }
      out.flush();
      ::_exit(0);
    }
    workers.push_back(pid);
  }
  for (pid_t pid : workers) ::waitpid(pid, nullptr, 0);

  std::map<std::string, Tally> total;
  for (int w = 0; w < opt.jobs; ++w) {
    std::ifstream in(dir + "/worker" + std::to_string(w) + ".txt");
    for (std::string line; std::getline(in, line);) {
      std::istringstream l(line);
      std::string name;
      if (line.rfind("! ", 0) == 0) {
        std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
        total[line.substr(2, a - 2)].kinds[line.substr(b + 1)] += std::stoi(line.substr(a + 1, b - a - 1));
        continue;
      }
      Tally t;
      l >> name >> t.kills >> t.uncut >> t.failed >> t.setAside >> t.finished >> t.commits >> t.left >> t.tolerated;
      Tally &a = total[name];
      a.kills += t.kills, a.uncut += t.uncut, a.failed += t.failed, a.setAside += t.setAside, a.finished += t.finished,
          a.commits += t.commits, a.left += t.left, a.tolerated += t.tolerated;
    }
  }
  int failures = 0, missing = 0;
  // kills: children killed; uncut: children that ended before the kill (checked as well); failures:
  // trials with a problem; finished / set aside: journals the reopening completed or set aside;
  // commits: changes the children reported committed; temp left: temporary files a killed export
  // left beside its file; tolerated: trials whose only problems are the ones --tolerate names;
  // span: the uncut run's length.
  std::printf("%-15s %7s %7s %9s %10s %9s %10s %9s %10s %8s\n", "path", "kills", "uncut", "failures", "tolerated",
              "finished", "set aside", "commits", "temp left", "span us");
  for (const WritePath *p : chosen) {
    const Tally &t = total[p->name];
    missing += t.kills != opt.kills;
    failures += t.failed;
    std::printf("%-15s %7d %7d %9d %10d %9d %10d %9d %10d %8ld\n", p->name.c_str(), t.kills, t.uncut, t.failed,
                t.tolerated, t.finished, t.setAside, t.commits, t.left, spanUs[p->name]);
    for (const auto &[kind, n] : t.kinds) std::printf("    %6d x %s\n", n, kind.c_str());
  }
  if (!opt.keep) fs::remove_all(dir);
  if (missing) std::fprintf(stderr, "a worker did not finish its trials\n");
  return failures || missing ? 1 : 0;
}
