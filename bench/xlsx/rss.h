// The process's resident memory for the benchmarks: the current size and
// the high-water mark since the last reset, from /proc/self/status. A reset
// hands freed heap back first, so the mark after it counts what the measured
// work itself holds on top of what was there before.
#pragma once

#include <malloc.h>

#include <fstream>
#include <string>
#include <string_view>

namespace bench_rss {

// "VmRSS" or "VmHWM" in MiB; 0 where the file cannot be read.
inline double status_mb(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0 && line.size() > field.size() && line[field.size()] == ':') {
      return std::stod(line.substr(field.size() + 1)) / 1024.0;  // the kernel writes kB
    }
  }
  return 0;
}

// Trims the heap and starts a new high-water mark at the current size.
inline void reset_peak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace bench_rss
