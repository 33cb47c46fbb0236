#pragma once
// Memory of one operation, measured in the benchmark's own process: the peak resident size is reset
// to the current one before the operation and read after it, so the difference is what the operation
// held at its height beyond what was there before.
#include <fstream>
#include <malloc.h>
#include <string>

namespace bench_memory {

// A line of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
inline double statusMb(const std::string &key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  return 0;
}

inline double residentMb() {
  ::malloc_trim(0); // what earlier rounds freed is given back first
  return statusMb("VmRSS");
}

// How far the resident size has risen at its height above where it stood when the meter was made.
class PeakMeter {
public:
  PeakMeter() : before_(residentMb()) { std::ofstream("/proc/self/clear_refs") << "5"; } // the peak starts again here
  double aboveMb() const { return statusMb("VmHWM") - before_; }

private:
  double before_;
};

// Runs `op` and returns how far the resident size rose above where it stood before.
template <class Op>
double peakAboveMb(Op &&op) {
  const PeakMeter meter;
  op();
  return meter.aboveMb();
}

} // namespace bench_memory
