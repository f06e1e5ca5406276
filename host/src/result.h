// A value or a failure text: every host command answers one or the other.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ozm {

struct Failure {
  std::string text;
};

template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure failure) : v_(std::move(failure)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const std::string& error() const { return std::get<1>(v_).text; }

 private:
  std::variant<T, Failure> v_;
};

// For operations that answer nothing on success.
struct Done {};

// The operating system's description of an error together with its number.
std::string os_error_text(int err);

}  // namespace ozm
