#!/usr/bin/env bash
# Fails when a file of the core outside src/platform includes a header of the operating system:
# the core calls the system only through src/platform, so that it builds for POSIX and Windows.
# Usage: scripts/check-os-headers.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
core=(src/archive src/colour src/demo src/imaging src/packs src/paste src/sound src/support src/text)
system='(sys|netinet|arpa|linux|asm|bits)/[^>]*|(unistd|fcntl|signal|pwd|grp|dirent|dlfcn|poll'
system+='|termios|pthread|spawn|syslog|utime|sched|semaphore|libgen|io|direct|process|windows'
system+='|winbase|winnt|winsock2|ws2tcpip|shlobj|shellapi|fileapi|handleapi)\.h|csignal'
if found=$(git ls-files -- "${core[@]}" | grep -E '\.(cpp|h)$' |
  xargs grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($system)>"); then
  echo "These core files include a system header; call src/platform instead:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-os-headers: no core file outside src/platform includes a system header"
