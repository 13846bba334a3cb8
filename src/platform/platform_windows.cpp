/*
 * Carries out file, folder, process, console and sound operations through Win32 calls, taking
 * names as UTF-8 and widening them just before use. A TFile owns one kernel handle, with nullptr
 * for none; OpenHandle turns the open flags into such a handle, and the functions ending in "In"
 * join a name to the folder's stored path. Many failures go through ErrnoOf, so callers see POSIX
 * error numbers, in errno or as a returned int where 0 is success. Operations with no counterpart
 * here give a fixed answer. The wave being played and the interrupt flag are shared by the whole
 * process.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>
#include <process.h>
#include <shellapi.h>
// windows.h makes it a macro for ReplaceFileW, which would rename our function of that name.
#undef ReplaceFile

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tarvex::platform {

namespace {

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    // Another program has the file open: the reason a user reads as "it is in use".
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

// Must run straight after the failing call, since another API call may overwrite the thread's last
// error.
void SetErrnoFromLastError() {
  errno = ErrnoOf(::GetLastError());
}

// INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would pass
// for a link.
bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return info;
}

}  // namespace

// Goes through char8_t because a path built from a plain char string would be read in the active
// code page, not as UTF-8.
TPath Utf8Path(const std::string& utf8) {
  return TPath(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const TPath& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Changes a name so that Windows stores it as given: forbidden characters, trailing dots and
// spaces, and device names are dealt with in turn. For example, "a?. " becomes "a___".
void MakeFileNameKept(std::string& name) {
  for (char& c : name) {
    if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) c = '_';
  }
  // Win32 drops dots and spaces at the end of a name, so "a." would land on "a". Only the run at
  // the end is replaced; inner dots stay.
  for (auto end = name.rbegin(); end != name.rend() && (*end == '.' || *end == ' '); ++end) {
    *end = '_';
  }
  // A device name counts with any extension, in any case and with blanks before the dot, so the
  // test is made on the bare upper-case stem: "nul.txt" gives "NUL" and becomes "_nul.txt".
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  // The cast to unsigned char matters: toupper is undefined for the negative values that UTF-8
  // bytes have in a signed char.
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool numbered = stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9' &&
                        (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0);
  if (numbered || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") {
    name = "_" + name;
  }
}

// Takes ownership of the handle. CreateFileW reports failure as INVALID_HANDLE_VALUE, which is
// stored as nullptr so that one test tells an open file from a closed one.
TFile::TFile(TNative native, TPath path, bool folder)
    : native_(native == INVALID_HANDLE_VALUE ? nullptr : native),
      path_(std::move(path)),
      folder_(folder) {}

TFile::TFile(TFile&& other) noexcept
    : native_(std::exchange(other.native_, nullptr)),
      path_(std::move(other.path_)),
      folder_(other.folder_) {}

// Closes the handle held so far before taking the other's. Without the self test, a self-move
// would leave the object holding a closed handle.
TFile& TFile::operator=(TFile&& other) noexcept {
  if (this != &other) {
    if (native_ != nullptr) ::CloseHandle(native_);
    native_ = std::exchange(other.native_, nullptr);
    path_ = std::move(other.path_);
    folder_ = other.folder_;
  }
  return *this;
}

TFile::~TFile() {
  if (native_ != nullptr) ::CloseHandle(native_);
}

bool TFile::IsOpen() const {
  return native_ != nullptr;
}

// The member is cleared before the close, so the destructor can't close the handle a second time
// even if this close fails. Returns false when nothing was open.
bool TFile::Close() {
  HANDLE handle = std::exchange(native_, nullptr);
  return handle != nullptr && ::CloseHandle(handle) != 0;
}

// Reads from the current position, at most 1 GiB a call because ReadFile counts in a DWORD, so
// fewer bytes than asked for are normal. Zero means the end, and nullopt an error with errno set.
std::optional<std::size_t> TFile::Read(std::uint8_t* data, std::size_t count) {
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  DWORD got = 0;
  if (!::ReadFile(native_, data, ask, &got, nullptr)) {
    // A pipe whose writer has closed its end fails with ERROR_BROKEN_PIPE; for a reader that is
    // simply the end of the input.
    if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) return 0;
    SetErrnoFromLastError();
    return std::nullopt;
  }
  return got;
}

// Loops until count bytes are in or the file ends, so a smaller total means the end was reached.
// An error midway gives nullopt, even if some bytes are already in data. On these synchronous
// handles a read at an offset also moves the position that Read goes on from.
std::optional<std::size_t> TFile::ReadAt(std::uint8_t* data, std::size_t count,
                                         std::uint64_t offset) const {
  std::size_t total = 0;
  while (total < count) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    OVERLAPPED at{};
    // The offset travels as two 32-bit halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - total, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(native_, data + total, ask, &got, &at)) {
      // With an explicit offset, reading at or past the end fails with this error instead of
      // succeeding with zero bytes.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      SetErrnoFromLastError();
      return std::nullopt;
    }
    if (got == 0) break;
    total += got;
    offset += got;
  }
  return total;
}

// Returns true only once every byte is written. After a failure, the earlier part of the data may
// already be in the file.
bool TFile::WriteAt(const std::uint8_t* data, std::size_t count, std::uint64_t offset) {
  while (count > 0) {
    // Compares by subtracting count from the limit, since offset + count could wrap around.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - count) {
      errno = EFBIG;
      return false;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(native_, data, ask, &put, &at)) {
      SetErrnoFromLastError();
      return false;
    }
    // Without this stop, a write that succeeds with zero bytes would repeat forever.
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    data += put;
    count -= put;
    offset += put;
  }
  return true;
}

// The handle type rules out pipes and consoles, and the attributes then rule out folders.
bool TFile::IsRegular() const {
  if (folder_ || ::GetFileType(native_) != FILE_TYPE_DISK) return false;
  const auto info = InformationOf(native_);
  return info && !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::uint64_t> TFile::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(native_, &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

// The volume serial number and the file index together name the file, not the path, so two hard
// links to one file give equal identities. Compare them while both files are open.
std::optional<TFileId> TFile::Identity() const {
  const auto info = InformationOf(native_);
  if (!info) return std::nullopt;
  return TFileId{info->dwVolumeSerialNumber,
                 (static_cast<std::uint64_t>(info->nFileIndexHigh) << 32) | info->nFileIndexLow};
}

// Sets the end of the file directly, without using or moving the file position. A size beyond the
// present end makes the file longer.
bool TFile::Truncate(std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(native_, FileEndOfFileInfo, &end, sizeof end) != 0;
}

// FlushFileBuffers needs write access, which OpenFolder doesn't ask for, so folders report success
// without a flush. The argument makes no difference: files get the full flush either way.
bool TFile::Sync(bool) {
  if (folder_) return true;
  return ::FlushFileBuffers(native_) != 0;
}

// Nothing to switch: OpenHandle doesn't ask for overlapped handles, so reads and writes already
// wait.
void TFile::SetBlocking() {}

// Takes no lock and reports success. What keeps other programs out is the share mode that
// OpenHandle sets from OthersNone or OthersMayRead.
TLockResult TFile::TryLock(TLock) {
  return TLockResult::Locked;
}

namespace {

// Translates the open flags for CreateFileW; on failure it sets errno and returns
// INVALID_HANDLE_VALUE. ReadWrite wins over WriteOnly, and with neither the file is opened for
// reading.
HANDLE OpenHandle(const TPath& path, unsigned flags) {
  DWORD access = GENERIC_READ;
  if (flags & ReadWrite) {
    access = GENERIC_READ | GENERIC_WRITE;
  } else if (flags & WriteOnly) {
    access = GENERIC_WRITE;
  }
  // Sharing deletion by default lets RemoveFile work on a file that is open here; its request for
  // DELETE access would otherwise end in a sharing violation.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (flags & OthersNone) {
    share = 0;
  } else if (flags & OthersMayRead) {
    share = FILE_SHARE_READ;
  }
  DWORD disposition = OPEN_EXISTING;
  // CREATE_NEW fails if the name exists, which reaches the caller as EEXIST. MustCreate without
  // Create has no effect, and none of these dispositions empties an existing file.
  if ((flags & Create) && (flags & MustCreate)) {
    disposition = CREATE_NEW;
  } else if (flags & Create) {
    disposition = OPEN_ALWAYS;
  }
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (flags & NoFollow) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE handle =
      ::CreateFileW(path.c_str(), access, share, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return INVALID_HANDLE_VALUE;
  }
  // The flag above makes CreateFileW open a link itself rather than its target. Asking the open
  // handle, not the path, ties the answer to the very object that was opened; a link is then
  // refused with ELOOP.
  if (flags & NoFollow) {
    const auto info = InformationOf(handle);
    if (info && IsReparsePoint(info->dwFileAttributes)) {
      ::CloseHandle(handle);
      errno = ELOOP;
      return INVALID_HANDLE_VALUE;
    }
  }
  return handle;
}

}  // namespace

TFile OpenFile(const TPath& path, unsigned flags) {
  return TFile(OpenHandle(path, flags), path, false);
}

// Tells whether another handle has the file open, by asking for it with no sharing at all. The
// probe is closed at once, as keeping it would block the replacement itself. The TFile returned is
// never open; the answer is in heldElsewhere, which stays false for other failures such as a
// missing file.
TFile HoldForReplace(const TPath& path, bool& heldElsewhere) {
  heldElsewhere = false;
  HANDLE probe = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
  } else {
    heldElsewhere = ::GetLastError() == ERROR_SHARING_VIOLATION;
  }
  return TFile(INVALID_HANDLE_VALUE, path, false);
}

// The name must be relative, since joining an absolute path would discard the folder's.
TFile OpenFileIn(const TFile& folder, const std::string& name, unsigned flags) {
  const TPath path = folder.Path() / Utf8Path(name);
  return TFile(OpenHandle(path, flags), path, false);
}

// An empty path stands for the current folder. FILE_FLAG_BACKUP_SEMANTICS is required to open a
// folder but lets plain files through too, hence the attribute test, which turns them away with
// ENOTDIR.
TFile OpenFolder(const TPath& path) {
  const TPath shown = path.empty() ? TPath(L".") : path;
  HANDLE handle = ::CreateFileW(shown.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
  } else if (const auto info = InformationOf(handle);
             !info || !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    errno = ENOTDIR;
  }
  return TFile(handle, shown, true);
}

// Always comes back closed with EOPNOTSUPP, so callers need a way that uses a named file.
TFile CreateUnnamedFile(const TPath& folder) {
  errno = EOPNOTSUPP;
  return TFile(INVALID_HANDLE_VALUE, folder, false);
}

int LinkUnnamedFile(const TFile&, const TPath&) {
  return EOPNOTSUPP;
}

// A path that can't be examined gives a default TStatus. The attributes describe a link, not its
// target, and a link to a folder also carries the directory bit; so the link test comes first when
// links aren't followed, and the folder test comes before the one that opens a target.
TStatus StatusOf(const TPath& path, bool followLinks) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
  TStatus status;
  status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (!followLinks && IsReparsePoint(data.dwFileAttributes)) {
    status.kind = TKind::SymbolicLink;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = TKind::Folder;
  } else if (IsReparsePoint(data.dwFileAttributes)) {
    // The size above is the link's; the target's comes from an open of it.
    TFile target = OpenFile(path, ReadOnly);
    const auto size = target.IsOpen() ? target.Size() : std::nullopt;
    if (!size) return {};
    status.kind = TKind::Regular;
    status.size = *size;
  } else {
    status.kind = TKind::Regular;
  }
  return status;
}

std::optional<std::size_t> CopyInKernel(const TFile&, std::uint64_t, TFile&, std::uint64_t,
                                        std::size_t) {
  errno = ENOSYS;
  return std::nullopt;
}

// Really opens the file, so one that another program holds without sharing counts as unreadable
// too.
bool CanRead(const TPath& path) {
  return OpenFile(path, ReadOnly).IsOpen();
}

// Returns 0 or an errno value. The path is opened without following links, so removing a link
// leaves its target alone, and both the move and the removal act on this one handle.
int RemoveFile(const TPath& path) {
  HANDLE handle =
      ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoOf(::GetLastError());
  // A removed file that is still open elsewhere keeps its name until the last handle is closed,
  // and nothing new can be made under it meanwhile; a POSIX removal frees the name at once. So
  // the name is moved aside first, beside it in the same folder, and the file is removed there.
  std::random_device seed;
  const std::wstring aside =
      path.wstring() + L".removed-" + std::to_wstring(seed()) + std::to_wstring(::GetTickCount64());
  // FILE_RENAME_INFO wants the length in bytes without a terminator: 10 characters make 20. The
  // struct already includes one character of the name, so the zeroed buffer still ends in a null.
  const std::size_t nameBytes = aside.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> rename(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(rename.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(aside.begin(), aside.end(), info->FileName);
  // Should the move fail, the removal below still happens, only with the name kept a while.
  ::SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(rename.size()));
  // This only marks the file; it goes away when the last handle to it is closed.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  const bool removed = ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                                    sizeof disposition) != 0;
  // Read before CloseHandle, which could overwrite it.
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  return removed ? 0 : ErrnoOf(error);
}

// Overwrites an existing target and returns only after the move has reached the disk. Copying
// isn't allowed, so paths on two volumes fail with EXDEV.
int ReplaceFile(const TPath& from, const TPath& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : ErrnoOf(::GetLastError());
}

bool IsPrivateFolder(const TPath& folder) {
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !IsReparsePoint(attributes);
}

// A folder that already exists is accepted, but ERROR_ALREADY_EXISTS also comes up for a file or
// link of that name, so the result is checked afterwards.
bool MakePrivateFolder(const TPath& folder) {
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  return IsPrivateFolder(folder);
}

void MakeOwnerOnly(const TPath&) {}

// Adds six random characters to the prefix and lets CreateDirectoryW decide whether the name is
// free, so two processes can't both get the same folder. A taken name leads to another try, up to
// 100; any other error gives an empty string at once.
std::string MakeUniqueFolder(const std::string& prefixUtf8) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937_64 pick(seed() ^ ::GetTickCount64() ^ ::GetCurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefixUtf8;
    // sizeof counts the terminating null, so 37 - 1 leaves the 36 usable characters.
    for (int i = 0; i < 6; ++i) name.push_back(letters[pick() % (sizeof letters - 1)]);
    if (::CreateDirectoryW(Utf8Path(name).c_str(), nullptr)) return name;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// The first size tried for a path the system fills in; the buffer grows until the path fits, so
// paths of any length (over 260 characters, with the long-path manifest) come back whole.
constexpr std::size_t FirstPathBuffer = 512;

TPath ExecutablePath() {
  std::wstring path(FirstPathBuffer, L'\0');
  for (;;) {
    const DWORD got = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got == 0) return {};
    // A path that was cut off returns the full buffer size, so only a smaller count proves it
    // whole. Otherwise the buffer doubles: 512, 1024 and so on.
    if (got < path.size()) {
      path.resize(got);
      return TPath(path);
    }
    path.resize(path.size() * 2);
  }
}

namespace {

// One argument as the C runtime's command-line parser reads it back: quoted when it holds
// blanks or quotes, with the backslashes before a quote (or the closing one) doubled.
std::wstring QuotedArgument(const std::wstring& arg) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: one backslash and a quote become three
    // backslashes and a quote, while those in C:\my dir stay single.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

}  // namespace

// Starts the program and waits, returning its exit status, or -1 if that is negative or the start
// failed. The runtime joins the arguments with blanks and adds no quotes, so each is quoted
// beforehand. args is the whole argv, with the program's own name first.
int RunInPlace(const TPath& program, const std::vector<std::string>& args) {
  std::vector<std::wstring> quoted;
  quoted.reserve(args.size());
  for (const std::string& arg : args) quoted.push_back(QuotedArgument(Utf8Path(arg).wstring()));
  // These point into the strings of quoted, which must stay unchanged until the call returns.
  std::vector<const wchar_t*> argv;
  for (const std::wstring& arg : quoted) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  const intptr_t status = ::_wspawnv(_P_WAIT, program.c_str(), argv.data());
  return status < 0 ? -1 : static_cast<int>(status);
}

TPath TemporaryFolder() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) return {};
  return folder;
}

namespace {

std::string EnvironmentUtf8(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  if (value == nullptr || *value == L'\0') return {};
  return Utf8Of(TPath(value));
}

}  // namespace

std::string UserCacheBase() {
  std::string base = EnvironmentUtf8(L"LOCALAPPDATA");
  if (!base.empty()) return base;
  return Utf8Of(TemporaryFolder());
}

std::string UserRuntimeFolder() {
  return {};
}

// Makes an ASCII tag from the account name, replacing each other UTF-8 byte with "_", so "a.é"
// becomes "a___". Different names can therefore share a tag.
std::string UserTag() {
  wchar_t name[256 + 1];
  DWORD length = sizeof name / sizeof name[0];
  // On success the length includes the terminator, so 1 means an empty name.
  if (!::GetUserNameW(name, &length) || length <= 1) return "user";
  std::string tag;
  for (const char c : Utf8Of(TPath(std::wstring(name, length - 1)))) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    tag.push_back(safe ? c : '_');
  }
  return tag;
}

// Reports what this user may use, which a quota can make less than the free space. The library
// marks an unknown value with -1.
std::optional<std::uint64_t> FreeSpace(const TPath& path) {
  std::error_code error;
  auto info = std::filesystem::space(path, error);
  if (error || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
  return info.available;
}

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  ::localtime_s(&local, &when);
  return local;
}

long ProcessId() {
  return static_cast<long>(::GetCurrentProcessId());
}

// An unknown id makes OpenProcess fail with ERROR_INVALID_PARAMETER; other failures, such as
// denied access, mean the process exists. One that has ended can still be opened while somebody
// holds a handle to it, so a wait of zero time tells whether it has exited.
bool ProcessIsGone(long pid) {
  if (pid <= 0) return true;
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const bool gone = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return gone;
}

void KillThisProcess() {
  ::TerminateProcess(::GetCurrentProcess(), 137);
  std::_Exit(137);
}

// An empty value removes the variable. The runtime's own copy, which _wgetenv reads, is updated as
// well.
void SetEnvironment(const std::string& name, const std::string& value) {
  ::_wputenv_s(Utf8Path(name).c_str(), Utf8Path(value).c_str());
}

// Fresh pages from the system are already zero. Returns nullptr on failure; the block must go back
// through UnmapPages, not free.
void* MapZeroedPages(std::size_t bytes) {
  return ::VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

// MEM_RELEASE demands a size of 0 and the exact address MapZeroedPages returned, so the given size
// goes unused.
void UnmapPages(void* block, std::size_t) {
  ::VirtualFree(block, 0, MEM_RELEASE);
}

// argv arrives in the active code page and may have lost characters, so the wide command line is
// parsed again. The program's name is left out, also in the fallback, where the minimum copes with
// an argc of 0.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8Of(TPath(wide[i])));
  ::LocalFree(wide);
  return args;
}

// Text mode would write "\n" as "\r\n" and take Rl+Z as the end of input, damaging binary data.
// Call it before anything is read or written.
void UseBinaryStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

namespace {

// The wave playing: PlaySoundW reads it from our memory while it plays.
std::mutex g_waveLock;
std::vector<std::uint8_t> g_wave;

}  // namespace

bool HasWaveOutput() {
  return ::waveOutGetNumDevs() > 0;
}

// The old sound is stopped before g_wave changes, because asynchronous playing still reads from
// that buffer. The new data is moved there so that it outlives this call. An empty wave just stops
// the old one and returns false.
bool PlayWaveInBackground(std::vector<std::uint8_t> wave) {
  const std::lock_guard<std::mutex> hold(g_waveLock);
  ::PlaySoundW(nullptr, nullptr, 0);
  g_wave = std::move(wave);
  if (g_wave.empty()) return false;
  const bool started = ::PlaySoundW(reinterpret_cast<LPCWSTR>(g_wave.data()), nullptr,
                                    SND_MEMORY | SND_ASYNC | SND_NODEFAULT) != FALSE;
  if (!started) g_wave.clear();
  return started;
}

void StopWave() {
  const std::lock_guard<std::mutex> hold(g_waveLock);
  ::PlaySoundW(nullptr, nullptr, 0);
  g_wave.clear();
}

bool StandardErrorIsTerminal() {
  return ::_isatty(::_fileno(stderr)) != 0;
}

// The flush brings out errors still waiting in the buffer, and ferror reports those of earlier
// writes.
bool StandardOutputWritten() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

namespace {

std::atomic<bool> g_interrupted{false};

// Runs on a thread the system makes, hence the atomic flag. TRUE keeps the default handler from
// ending the process; other events, such as closing the console, are passed on.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  g_interrupted = true;
  return TRUE;
}

}  // namespace

// The flag is cleared before the handler goes in, so an interrupt arriving right after isn't lost.
TInterruptHook::TInterruptHook() {
  g_interrupted = false;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

TInterruptHook::~TInterruptHook() {
  ::SetConsoleCtrlHandler(OnControl, FALSE);
}

// Reads and clears in one step, so each interrupt is reported once; several before a call count as
// one.
bool TInterruptHook::TakeInterrupt() {
  return g_interrupted.exchange(false);
}

std::optional<TPermissions> PermissionsOf(const TFile&) {
  return std::nullopt;
}

bool GivePermissions(TFile&, const TPermissions&) {
  return true;
}

// Never follows a link and leaves the size unset. On failure the entry is a default one, with
// errno set.
TFolderEntry StatusIn(const TFile& folder, const std::string& name) {
  const TPath path = folder.Path() / Utf8Path(name);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetErrnoFromLastError();
    return {};
  }
  TFolderEntry entry;
  if (IsReparsePoint(attributes)) {
    entry.kind = TKind::SymbolicLink;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    entry.kind = TKind::Folder;
  } else {
    // A device name (NUL, COM1, ...) has no attributes of a file on the disk.
    HANDLE probe =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // The probe asks for no access to the data, so files locked by others can still be examined.
    // If it can't be opened, the name counts as a regular file.
    const bool disk = probe != INVALID_HANDLE_VALUE && ::GetFileType(probe) == FILE_TYPE_DISK;
    if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
    entry.kind = disk || probe == INVALID_HANDLE_VALUE ? TKind::Regular : TKind::Other;
  }
  return entry;
}

int ReplaceFileIn(const TFile& folder, const std::string& from, const std::string& to) {
  return ReplaceFile(folder.Path() / Utf8Path(from), folder.Path() / Utf8Path(to));
}

int RemoveFileIn(const TFile& folder, const std::string& name) {
  return RemoveFile(folder.Path() / Utf8Path(name));
}

std::vector<std::string> NamesIn(const TFile& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder.Path(), error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(Utf8Of(it->path().filename()));
  }
  return names;
}

// Who may have written a file, and where it really lies.

std::optional<TFileOwnership> OwnershipOf(const TFile& file) {
  const auto info = InformationOf(file.Native());
  if (!info) return std::nullopt;
  TFileOwnership ownership;
  ownership.regular = file.IsRegular() && !IsReparsePoint(info->dwFileAttributes);
  ownership.names = info->nNumberOfLinks;
  return ownership;
}

// A fixed value; no account is looked up.
std::uint64_t RunningUser() {
  return AllPowerfulUser;
}

TPath FinalPathOf(const TFile& file, const TPath&) {
  std::wstring path(FirstPathBuffer, L'\0');
  for (;;) {
    const DWORD got =
        ::GetFinalPathNameByHandleW(file.Native(), path.data(), static_cast<DWORD>(path.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (got == 0) return {};
    if (got < path.size()) {
      path.resize(got);
      break;
    }
    // When the buffer is too small, the call returns the size it needs, so one more round is
    // normally enough.
    path.resize(got + 1);
  }
  // The network form is tested first because the shorter prefix matches it too:
  // \\?\UNC\server\share becomes \\server\share, and \\?\C:\a becomes C:\a.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return TPath(L"\\\\" + path.substr(8));
  if (path.rfind(L"\\\\?\\", 0) == 0) return TPath(path.substr(4));
  return TPath(path);
}

// With no replace flag an existing target makes the move itself fail, with EEXIST, so no separate
// check is needed beforehand.
int RenameNoReplace(const TPath& from, const TPath& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)
             ? 0
             : ErrnoOf(::GetLastError());
}

int RenameNoReplaceIn(const TFile& folder, const std::string& from, const std::string& to) {
  return RenameNoReplace(folder.Path() / Utf8Path(from), folder.Path() / Utf8Path(to));
}

}  // namespace tarvex::platform
