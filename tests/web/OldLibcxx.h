// Forced into the shared suites when they are built with an emscripten whose
// C++ library predates std::bit_cast (libc++ 13, Debian 12's emscripten):
// the compiler has had the builtin for long, the library only lacks its name.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To>
             && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From &from) noexcept
{
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
