#pragma once
// Standard error of one call, captured and split into lines.
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pruebas {

template <class F>
std::vector<std::string> avisos_de(F&& f) {
  ::testing::internal::CaptureStderr();
  f();
  const std::string s = ::testing::internal::GetCapturedStderr();
  std::vector<std::string> r;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find('\n', i);
    if (j == std::string::npos) j = s.size();
    r.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return r;
}

}  // namespace pruebas
