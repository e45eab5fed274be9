// tarnwick uses no exceptions. The standard library's few throwing paths
// (allocation failure, a length beyond the maximum) end the process instead;
// defining them here also keeps the exception runtime, and the emergency
// pool its start-up code allocates, out of the binary.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char* what) {
  static constexpr char kPrefix[] = "tarnwick: fatal: ";
  (void)!write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  (void)!write(STDERR_FILENO, what, std::strlen(what));
  (void)!write(STDERR_FILENO, "\n", 1);
  std::abort();
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl58-cpp,cert-dcl50-cpp)
namespace std {
[[noreturn]] void __throw_bad_alloc() { fail("out of memory"); }
[[noreturn]] void __throw_bad_array_new_length() { fail("bad array new length"); }
[[noreturn]] void __throw_length_error(const char* what) { fail(what); }
[[noreturn]] void __throw_logic_error(const char* what) { fail(what); }
[[noreturn]] void __throw_out_of_range(const char* what) { fail(what); }
[[noreturn]] void __throw_out_of_range_fmt(const char* what, ...) { fail(what); }
[[noreturn]] void __throw_invalid_argument(const char* what) { fail(what); }
[[noreturn]] void __throw_bad_optional_access() { fail("bad optional access"); }
[[noreturn]] void __throw_bad_function_call() { fail("bad function call"); }
}  // namespace std
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,cert-dcl58-cpp,cert-dcl50-cpp)

// The allocation functions, so that a failed allocation ends the process
// without the exception runtime. A sanitizer build keeps its own.
#ifndef TARNWICK_SANITIZE
#include <new>

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  fail("out of memory");
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { std::free(block); }
#endif
