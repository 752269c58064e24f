// This machine's C library headers stand in for the macOS SDK's in the syntax
// check of the macOS shell. From glibc 2.41 they declare the binary128 type
// (__float128) for every clang, which has none on a macOS target; here they
// take the compiler for one without it, as the SDK's headers do.
#pragma once

#include <features.h>

#pragma push_macro("__glibc_clang_prereq")
#undef __glibc_clang_prereq
#define __glibc_clang_prereq(major, minor) 0
#include_next <bits/floatn.h>
#pragma pop_macro("__glibc_clang_prereq")
