// Sets or clears an environment variable for one scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class EnvVar {
public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // Copied because setenv or unsetenv may invalidate the pointer getenv returned. Left without a
    // value if the variable was unset, so the destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

private:
  // Held as a pointer, so the name must outlive the object.
  const char* name_;
  std::optional<std::string> old_;
};
