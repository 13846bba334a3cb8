/*
 * Runs the pattern matcher template on bytes, folding ASCII case only when asked to.
 */
#include "support/name_pattern.h"

namespace tarvex {

bool NamePatternMatches(std::string_view pattern, std::string_view name, bool ignoreCase) {
  if (ignoreCase) return PatternMatches(pattern, name, FoldAscii);
  return PatternMatches(pattern, name, [](char c) { return c; });
}

}  // namespace tarvex
