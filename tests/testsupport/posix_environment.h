#pragma once
// setenv and unsetenv, which the tests use to set up the programs' environment, for Windows'
// C runtime, which has _putenv_s instead. Put ahead of every test file of the Windows build.
#ifdef _WIN32
#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "");
}
#endif
