// Converts printed texts to the terminal's encoding, decided once per run
// from the locale of the environment (LC_ALL, LC_CTYPE, LANG) or the Windows
// console's output code page. The process locale itself is not changed.
#include "tools/TerminalText.h"

#include "hostkit/HostSession.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace solvanetool {

namespace {

#if !defined(_WIN32)
bool ContainsIgnoringCase(const char *text, const char *part) {
  const size_t length = std::strlen(part);
  for (; *text != '\0'; ++text) {
    size_t k = 0;
    while (k < length && text[k] != '\0' && (text[k] | 0x20) == (part[k] | 0x20))
      ++k;
    if (k == length) return true;
  }
  return false;
}
#endif

bool DecideLatin1Terminal() {
#if defined(_WIN32)
  const UINT page = GetConsoleOutputCP();
  return page == 1252 || page == 28591 || page == 28605;
#else
  // The first of these that is set names the locale, as setlocale would.
  for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char *value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return ContainsIgnoringCase(value, "8859-1") || ContainsIgnoringCase(value, "88591") ||
           ContainsIgnoringCase(value, "8859-15") || ContainsIgnoringCase(value, "885915") ||
           (std::strchr(value, '.') == nullptr && std::strchr(value, '_') != nullptr &&
            ContainsIgnoringCase(value, "@euro"));
  }
  return false;
#endif
}

bool Latin1Terminal() {
  static const bool latin1 = DecideLatin1Terminal();
  return latin1;
}

// UTF-8 to Latin-1: code points above 0xFF, and bytes that are not UTF-8,
// become '?'.
std::string Utf8ToLatin1(const std::string &utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += char(lead);
      ++i;
      continue;
    }
    size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    unsigned long point = lead & (0x3F >> extra);
    size_t k = 1;
    for (; k <= extra && i + k < utf8.size(); ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) break;
      point = (point << 6) | (next & 0x3F);
    }
    const bool whole = extra > 0 && k == extra + 1;
    out += whole && point <= 0xFF ? char(point) : '?';
    i += whole ? extra + 1 : 1;
  }
  return out;
}

} // namespace

std::string LatinForTerminal(const std::string &latin1) {
  return Latin1Terminal() ? latin1 : hostkit::Latin1ToUtf8(latin1);
}

std::string Utf8ForTerminal(const std::string &utf8) {
  return Latin1Terminal() ? Utf8ToLatin1(utf8) : utf8;
}

} // namespace solvanetool
