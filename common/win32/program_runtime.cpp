// The C++ runtime's failure paths as the shipped programs need them.
//
// The programs are built without exceptions, so a failure the C++ library
// would throw (a string grown past its maximum, an index out of range, memory
// exhausted) can only end the program. The library's own versions throw all
// the same, which links the exception machinery, the unwinder, the threads
// library it locks with and the demangler of the verbose terminate handler:
// more than half of a program. These replacements end the program at once,
// as the uncaught exception would have, and weigh nothing. Allocation that
// may fail is asked for with std::nothrow and checked, as before.
//
// Linked into the programs only; the tests keep the library's versions.

#include <bits/functexcept.h>  // the helpers as the library's headers declare them

#include <cstdlib>
#include <new>
#include <string>

namespace std {

void __throw_bad_exception() { abort(); }
void __throw_bad_alloc() { abort(); }
void __throw_bad_array_new_length() { abort(); }
void __throw_bad_cast() { abort(); }
void __throw_bad_typeid() { abort(); }
void __throw_logic_error(const char*) { abort(); }
void __throw_domain_error(const char*) { abort(); }
void __throw_invalid_argument(const char*) { abort(); }
void __throw_length_error(const char*) { abort(); }
void __throw_out_of_range(const char*) { abort(); }
void __throw_out_of_range_fmt(const char*, ...) { abort(); }
void __throw_runtime_error(const char*) { abort(); }
void __throw_range_error(const char*) { abort(); }
void __throw_overflow_error(const char*) { abort(); }
void __throw_underflow_error(const char*) { abort(); }
void __throw_bad_function_call() { abort(); }

}  // namespace std

// The library's own instantiations of the strings are built with exceptions
// and so need their machinery; these, built without, take their place.
template class std::basic_string<char>;
template class std::basic_string<wchar_t>;

// A call of a pure virtual function, or of a deleted one, is a fault of the
// program: end it without the terminate handler.
extern "C" void __cxa_pure_virtual() { std::abort(); }
extern "C" void __cxa_deleted_virtual() { std::abort(); }

// Global allocation without a new-handler (the programs install none): the
// throwing forms end the program where the library's would throw bad_alloc.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    std::abort();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
