// Win32 names (resources, registry keys and values) and .x template names match without
// regard to ASCII case. Other bytes match only themselves, whatever the locale.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

inline char UpperAscii(uint32_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

inline bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(static_cast<unsigned char>(a[i])) != UpperAscii(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Orders names so that exactly those EqualNoCase matches are equivalent, for maps keyed by name.
struct LessNoCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return UpperAscii(static_cast<unsigned char>(x)) < UpperAscii(static_cast<unsigned char>(y));
    });
  }
};
