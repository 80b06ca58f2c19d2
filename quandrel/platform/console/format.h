#pragma once

#include <cstdarg>
#include <string>

// printf into a string, whatever its length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
