// The small text forms a host reads and shows: names compared ignoring case,
// Latin-1 messages shown as UTF-8, whole numbers typed into a field, and the
// lines of words of its option files. No state.
#pragma once

#include <cstdint>
#include <functional>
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
// The largest option files taken: far above any real one, so that an
// endless file (/dev/zero, a pipe) is refused rather than read for ever.
constexpr uint64_t LargestRangeFile = 1u << 20;
constexpr uint64_t LargestStrokeFile = 64u << 20;
constexpr uint64_t LargestKeyedFile = 16u << 20; // presets and preference stores

// Whether path names a regular file of at most limit bytes (links
// followed); false with one line "OPTION PATH: cannot read WHAT (reason)"
// when it is missing (unless missingIsFine), a directory, a device, a pipe
// or larger. option may be empty.
bool OptionFileTakeable(const std::string &option, const std::string &path, const char *what,
                        uint64_t limit, bool missingIsFine, std::string &error);
// Opens an option file for reading once OptionFileTakeable passes it; false
// with "PATH: cannot read WHAT (reason)" in error.
bool OpenOptionFile(const std::string &path, const char *what, uint64_t limit, std::ifstream &in,
                    std::string &error);
// Reads an option file of lines of blank-separated words, opened as
// OpenOptionFile does, blank lines skipped: each other line's words go to
// read, which answers false with why it refuses the line; false then with
// "PATH:LINE: why" in error.
using WordLineReader = std::function<bool(const std::vector<std::string> &words, std::string &why)>;
bool ReadWordLines(const std::string &path, const char *what, uint64_t limit,
                   const WordLineReader &read, std::string &error);

} // namespace hostkit
