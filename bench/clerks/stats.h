#pragma once

// Latencies of one kind of operation, and what they add up to.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velorin::clerks {

// The operations of a clerk's day, in the order the day runs them, then the connection watch.
enum Op { Login, Search, Open, Save, Docs, Ping, kDayOps = Ping, kOps };
inline const char* opName(int op) {
  static const char* const names[kOps] = {"login", "search", "open", "save", "docs", "ping"};
  return names[op];
}

struct OpStats {
  std::vector<std::uint32_t> micros;  // one per successful operation
  std::uint64_t errors = 0;
  std::map<std::string, std::uint64_t> errorTexts;  // the server's text → how often

  void add(const OpStats& o) {
    m_sorted = false;
    micros.insert(micros.end(), o.micros.begin(), o.micros.end());
    errors += o.errors;
    for (const auto& [text, n] : o.errorTexts) errorTexts[text] += n;
  }
  void fail(const std::string& text) {
    ++errors;
    if (errorTexts.size() < 16 || errorTexts.count(text)) ++errorTexts[text];
  }
  // The q-quantile in milliseconds (nearest rank); 0 with no sample.
  double quantileMs(double q) {
    if (micros.empty()) return 0;
    if (!m_sorted) {
      std::sort(micros.begin(), micros.end());
      m_sorted = true;
    }
    auto rank = static_cast<std::size_t>(q * static_cast<double>(micros.size()));
    rank = std::min(rank, micros.size() - 1);
    return micros[rank] / 1000.0;
  }

 private:
  bool m_sorted = false;
};

}  // namespace velorin::clerks
