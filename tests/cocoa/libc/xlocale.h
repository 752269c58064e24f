// This machine's C library headers stand in for the macOS SDK's in the checks
// of what goes into the macOS app. On a Mac, libc++ takes the locale API from
// <xlocale.h>, with a few functions of Apple's that take a locale as their last
// or second argument; glibc has the locale type and most of them, and this
// names the rest as Apple's libc declares them. Declarations only: nothing here
// is linked or run.
#pragma once

#include <ctype.h>
#include <locale.h>
#include <stddef.h>

// glibc writes these as macros that read its own locale structure; libc++
// passes them the null locale that stands for the C locale on a Mac, which is
// not a pointer glibc can read. As functions they take it as Apple's do.
#undef isdigit_l
#undef isxdigit_l

#ifdef __cplusplus
extern "C" {
#endif
int snprintf_l(char* buffer, size_t size, locale_t locale, const char* format, ...);
int asprintf_l(char** buffer, locale_t locale, const char* format, ...);
int sscanf_l(const char* text, locale_t locale, const char* format, ...);
#ifdef __cplusplus
}
#endif
