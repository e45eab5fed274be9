#pragma once

#include <string_view>

namespace tarnwick::operations {

class Context;

// One operation of the command line. Implementations carry no state; the
// tables hold one constant object of each.
class Operation {
 public:
  virtual std::string_view GetName() const = 0;
  // 0 on success, 42 on a detected failure.
  virtual int Run(Context& context) const = 0;

 protected:
  constexpr Operation() = default;
  ~Operation() = default;
};

}  // namespace tarnwick::operations
