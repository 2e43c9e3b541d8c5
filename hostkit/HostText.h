// The small text forms a host reads and shows: names compared ignoring case,
// Latin-1 messages shown as UTF-8, whole numbers typed into a field, and the
// lines of words of its option files. No state.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace hostkit {

// Texts equal when ASCII letters are compared ignoring case.
bool SameIgnoringCase(const std::string &a, const std::string &b);

// Latin-1 (the plug-in's message bytes) to UTF-8 for display.
std::string Latin1ToUtf8(const std::string &latin1);

// A whole text as a 32-bit integer / a finite real, in the "C" form whatever
// the locale; false for anything else ("", "12x", "inf", out of range).
bool IntegerText(const std::string &text, int32_t &value);
bool RealText(const std::string &text, double &value);

// The blank-separated words of one line.
std::vector<std::string> Words(const std::string &line);
// Opens an option file for reading; false with "PATH: cannot read WHAT
// (reason)" in error, the reason from errno or a directory.
bool OpenOptionFile(const std::string &path, const char *what, std::ifstream &in,
                    std::string &error);

} // namespace hostkit
