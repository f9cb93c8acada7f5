// The one exception family of the window layer and the programs built on it: a message text.
#pragma once
#include <stdexcept>
#include <string>

namespace winui {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Raised by the registry object for a value of the wrong type or a failed write.
class RegistryError : public Error {
 public:
  using Error::Error;
};

}  // namespace winui
