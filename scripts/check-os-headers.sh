#!/usr/bin/env bash
# Fails when a file outside src/platform includes a header of the operating system, or calls the
# system by a name that a library's header brings along (<cstdio>, <cstdlib>, Qt's): the programs
# call the system only through src/platform, so that they build for POSIX and Windows.
# Usage: scripts/check-os-headers.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
core=(src/archive src/colour src/demo src/imaging src/packs src/paste src/sound src/support src/text
  src/cli src/ui src/widgets apps)
system='(sys|netinet|arpa|linux|asm|bits)/[^>]*|(unistd|fcntl|signal|pwd|grp|dirent|dlfcn|poll'
system+='|termios|pthread|spawn|syslog|utime|sched|semaphore|libgen|io|direct|process|windows'
system+='|winbase|winnt|winsock2|ws2tcpip|shlobj|shellapi|fileapi|handleapi)\.h|csignal'
if found=$(git ls-files -- "${core[@]}" | grep -E '\.(cpp|h)$' |
  xargs grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($system)>"); then
  echo "These core files include a system header; call src/platform instead:" >&2
  echo "$found" >&2
  exit 1
fi
# The system's own calls, as a C library's or Windows' header declares them.
calls='stat|lstat|fstat|access|open|close|unlink|rename|fnmatch|setenv|unsetenv|putenv|_putenv'
calls+='|mkfifo|chmod|isatty|fileno|_fileno|_setmode|pipe|fork|execv|execvp|kill|realpath|getpid'
calls+='|CreateFileW|CreateFileA|GetFileAttributesW|MoveFileExW|DeleteFileW|PlaySoundW'
if found=$(git ls-files -- "${core[@]}" | grep -E '\.(cpp|h)$' |
  xargs grep -nE "(^|[^A-Za-z0-9_:.>])(::)?($calls)[[:space:]]*\(|\b(MAX_PATH|PATH_MAX)\b" |
  grep -vE '^[^:]+:[0-9]+:[[:space:]]*//'); then
  echo "These files call the system directly; call src/platform instead:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-os-headers: no core file outside src/platform includes a system header"
