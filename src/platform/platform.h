#pragma once

// Every call the core makes to the operating system. The rest of the core includes no system
// header: it names files by std::filesystem::path (made from our UTF-8 strings by Utf8Path), and
// it reports failures as errno values, which the Windows side maps its own errors onto.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvex::platform {

using TPath = std::filesystem::path;

// Our strings hold UTF-8; on Windows the path is then UTF-16, on POSIX the same bytes.
TPath Utf8Path(const std::string& utf8);
std::string Utf8Of(const TPath& path);

// Makes a name that is already free of folder separators and control characters one that the
// system keeps as it is: Windows drops dots and spaces at its end, refuses <>"|?* and opens a
// device for CON, NUL, COM1 and the like, with or without an extension. Nothing changes on POSIX.
void MakeFileNameKept(std::string& name);

// Which file a path or handle leads to: equal for a hard link or any other spelling of it.
struct TFileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const TFileId&) const = default;
};

// How OpenFile opens. Every file is binary: no byte is ever translated.
enum TOpenFlags : unsigned {
  ReadOnly = 0x0,
  WriteOnly = 0x1,
  ReadWrite = 0x2,
  Create = 0x4,        // made when missing
  MustCreate = 0x8,    // with Create: fails with EEXIST when there is anything of that name
  NoFollow = 0x10,     // a symbolic link (a reparse point on Windows) in its place: ELOOP
  NonBlocking = 0x20,  // a FIFO cannot hang the open; cleared again by TFile::SetBlocking
  OwnerOnly = 0x40,    // a new file is readable and writable by its owner only
  // Windows share modes, chosen at the open; POSIX takes a lock afterwards (TFile::TryLock).
  OthersMayRead = 0x80,  // others may open it to read only
  OthersNone = 0x100,    // nobody else may open it at all
};

enum class TLock { Shared, Exclusive };
enum class TLockResult { Locked, HeldElsewhere, NotSupported };

// An open file or folder. Move-only; closed at the end of its life.
class TFile {
 public:
  TFile() = default;
  TFile(TFile&& other) noexcept;
  TFile& operator=(TFile&& other) noexcept;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  ~TFile();

  bool IsOpen() const;

  // Reads from the current position (the start, after opening); 0 at the end, nothing on an
  // input/output error.
  std::optional<std::size_t> Read(std::uint8_t* data, std::size_t count);
  // Reads exactly `count` bytes at `offset`; the number read (less at the end of the file), or
  // nothing on an input/output error.
  std::optional<std::size_t> ReadAt(std::uint8_t* data, std::size_t count,
                                    std::uint64_t offset) const;
  // Writes all bytes at `offset`; false, with errno set, on any failure.
  bool WriteAt(const std::uint8_t* data, std::size_t count, std::uint64_t offset);

  bool IsRegular() const;
  std::optional<std::uint64_t> Size() const;
  std::optional<TFileId> Identity() const;
  bool Truncate(std::uint64_t size);
  // The data (and with `metadata` the size and names) on the disk. A folder's sync is a no-op on
  // Windows, where a folder's names are durable once the call that made them returns.
  bool Sync(bool metadata);
  // Undoes NonBlocking once the file is known to be a regular one.
  void SetBlocking();
  // POSIX: an advisory lock of ours, never waiting. Windows: the share mode of the open already
  // decided it, so Locked.
  TLockResult TryLock(TLock lock);
  // Closes now, so that a failing close (delayed write errors) can be reported.
  bool Close();

  // For the platform's own implementation.
#ifdef _WIN32
  using TNative = void*;
#else
  using TNative = int;
#endif
  TFile(TNative native, TPath path, bool folder);
  TNative Native() const {
    return native_;
  }
  const TPath& Path() const {
    return path_;
  }

 private:
#ifdef _WIN32
  TNative native_ = nullptr;
#else
  TNative native_ = -1;
#endif
  TPath path_;  // as opened; Windows opens files in a folder by it
  bool folder_ = false;
};

// Keeps other openers of ours off the file at `path` while it is replaced by ReplaceFile: POSIX
// holds our exclusive lock on it (never following a link in its place) in the TFile returned;
// Windows only tells, by an open with share mode 0, since a handle held there would stop the
// replacement itself. `heldElsewhere` is set when another holder has the file.
TFile HoldForReplace(const TPath& path, bool& heldElsewhere);

// Opens `path`; an unopened TFile, with errno set, on failure.
TFile OpenFile(const TPath& path, unsigned flags);
// Opens `name` inside an open folder: a rename of the folder or a link planted in its place
// afterwards does not redirect the open (on POSIX; Windows opens the folder's path + name).
TFile OpenFileIn(const TFile& folder, const std::string& name, unsigned flags);
// Opens a folder, to open files in or to sync.
TFile OpenFolder(const TPath& path);
// A new file with no name in `folder` (O_TMPFILE), or an unopened TFile with errno set;
// EOPNOTSUPP where the system or file system has no such files.
TFile CreateUnnamedFile(const TPath& folder);
// Gives a file made by CreateUnnamedFile the name `path`; 0 or an errno value (EEXIST when the
// name is taken).
int LinkUnnamedFile(const TFile& file, const TPath& path);

// Copies up to `count` bytes of `from` at `fromAt` into `to` at `toAt` without passing them
// through our memory; the number copied (0 at the end of `from`), or nothing with errno set.
// ENOSYS when the system cannot do it for these two files: copy them through a buffer instead.
std::optional<std::size_t> CopyInKernel(const TFile& from, std::uint64_t fromAt, TFile& to,
                                        std::uint64_t toAt, std::size_t count);

enum class TKind { Missing, Regular, Folder, SymbolicLink, Other };
struct TStatus {
  TKind kind = TKind::Missing;
  std::uint64_t size = 0;
};
// What is at `path`; with `followLinks` false a link is reported as SymbolicLink.
TStatus StatusOf(const TPath& path, bool followLinks);
// True when the file can be opened for reading by us.
bool CanRead(const TPath& path);

// Removes a file: 0, or an errno value (ENOENT when there is none).
int RemoveFile(const TPath& path);
// Whether a file removed (or moved) while we hold it open is gone from its folder at once, as on
// POSIX. On Windows it stays there, under a name of its own, until its last handle is closed.
#ifdef _WIN32
inline constexpr bool OpenFilesLeaveAtOnce = false;
#else
inline constexpr bool OpenFilesLeaveAtOnce = true;
#endif
// Puts `from` in the place of `to` in one step, replacing a file there (rename on POSIX,
// MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH on Windows): 0 or an errno
// value (EXDEV when they lie on different file systems).
int ReplaceFile(const TPath& from, const TPath& to);

// A folder only the user can reach: a folder, not a link, owned by the user, mode 0700 (on
// Windows: a folder that is not a reparse point, under the user's own profile's protection).
bool IsPrivateFolder(const TPath& folder);
// Creates `folder` private when it is missing; true when it is then private.
bool MakePrivateFolder(const TPath& folder);
// Limits an existing folder to its owner, where the system has such modes.
void MakeOwnerOnly(const TPath& folder);
// Creates a new folder `prefix` + six characters that no folder had; its path, or empty.
std::string MakeUniqueFolder(const std::string& prefixUtf8);

// The running program's own file, or empty when it cannot be told.
TPath ExecutablePath();
// Runs `program` with the arguments `args` (args[0] is the name it is given) in this program's
// place, on the same standard streams and environment. On POSIX this process becomes `program`
// and the call returns -1 only when it cannot be run (errno tells why); on Windows `program` runs
// as a child that is waited for, and the call returns its exit status, or -1 when it cannot be
// run.
int RunInPlace(const TPath& program, const std::vector<std::string>& args);
// The system's folder for temporary files, or empty when there is none.
TPath TemporaryFolder();
// The base of per-user caches: $XDG_CACHE_HOME, ~/.cache, /tmp on POSIX; %LOCALAPPDATA% or the
// temporary folder on Windows.
std::string UserCacheBase();
// The user's private runtime folder ($XDG_RUNTIME_DIR, when private), or empty.
std::string UserRuntimeFolder();
// A short, file-name-safe tag of the user running us (the user id on POSIX).
std::string UserTag();
// The free space of the disk holding `path` for us, or nothing when it cannot be told.
std::optional<std::uint64_t> FreeSpace(const TPath& path);

// The broken-down local time of `when`.
std::tm LocalTime(std::time_t when);

// Our process id, and whether a process of that id is gone.
long ProcessId();
bool ProcessIsGone(long pid);
// Ends the process at once, as a kill would, running nothing more.
[[noreturn]] void KillThisProcess();
// Sets an environment variable for this process and the programs it starts.
void SetEnvironment(const std::string& name, const std::string& value);

// Memory of `bytes` zero bytes from the system's pages; nullptr when there is none.
void* MapZeroedPages(std::size_t bytes);
void UnmapPages(void* block, std::size_t bytes);

// The program's arguments after its name, as UTF-8. On Windows they are read from the UTF-16
// command line (argv holds them in the ANSI code page, which loses what it cannot spell); on
// POSIX they are argv's own bytes.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Makes standard input and output pass every byte unchanged ("-" as a file): Windows' C runtime
// would otherwise turn \n into \r\n and stop reading at a Ctrl+Z. Nothing to do on POSIX.
void UseBinaryStandardStreams();

// True when standard error is a terminal (a console window on Windows).
bool StandardErrorIsTerminal();
// True when everything written to standard output has reached it: some file systems report a
// failed write only when a handle of the file is closed.
bool StandardOutputWritten();

// Ctrl+C while it lives sets a flag instead of ending the process (SIGINT on POSIX, the console's
// control handler on Windows). One at a time.
class TInterruptHook {
 public:
  TInterruptHook();
  TInterruptHook(const TInterruptHook&) = delete;
  TInterruptHook& operator=(const TInterruptHook&) = delete;
  ~TInterruptHook();
  // True when Ctrl+C came since the hook was made or last asked; asking clears it.
  static bool TakeInterrupt();
};

// Files put in the place of others. A writer makes its new file beside the one it replaces, in
// the same open folder, and gives it the old one's permissions.

// The permission bits, owner and group of a file, where the system has them (not on Windows).
struct TPermissions {
  std::uint32_t mode = 0;  // the bits of 07777
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};
std::optional<TPermissions> PermissionsOf(const TFile& file);
// Gives `file` the mode of `permissions`, and their owner and group where we may; false when the
// mode could not be set. Nothing to do on Windows.
bool GivePermissions(TFile& file, const TPermissions& permissions);

// What is at `name` inside an open folder, never following a link; its permissions with it.
// errno tells why when the kind is Missing.
struct TFolderEntry {
  TKind kind = TKind::Missing;
  std::optional<TPermissions> permissions;
};
TFolderEntry StatusIn(const TFile& folder, const std::string& name);
// ReplaceFile and RemoveFile for names inside an open folder.
int ReplaceFileIn(const TFile& folder, const std::string& from, const std::string& to);
int RemoveFileIn(const TFile& folder, const std::string& name);
// The names in an open folder; empty when they cannot be read.
std::vector<std::string> NamesIn(const TFile& folder);

// Who may have written a file, and where it really lies.

// What the system says about the owner and the names of an open file. On POSIX it is the open
// file's own status (fstat), so that a file put in the place of the name afterwards changes
// nothing. On Windows ownership and access lists are not looked at: `owner` is 0 for every file
// and RunningUser() is 0, `othersMayWrite` is false; what is told there is only whether it is a
// regular file, not a reparse point (which an open with NoFollow refuses already), and how many
// names (hard links) it has.
struct TFileOwnership {
  bool regular = false;
  std::uint64_t names = 0;      // its hard links
  bool othersMayWrite = false;  // its group or every user may write it (the mode's bits)
  std::uint64_t owner = 0;      // the owning user's id
};
std::optional<TFileOwnership> OwnershipOf(const TFile& file);
// The user we run as (the effective user id); 0 on Windows.
std::uint64_t RunningUser();
// The user who may write any file (root on POSIX); every file's owner on Windows is this one.
inline constexpr std::uint64_t AllPowerfulUser = 0;

// The path of an open file with every symbolic link on the way resolved (POSIX: the kernel's
// name for the descriptor, else realpath of `opened` when it still leads to the same file;
// Windows: GetFinalPathNameByHandleW without its \\?\ prefix). Empty when it cannot be told.
// A file of several hard links yields one of its names, normally the one it was opened by.
TPath FinalPathOf(const TFile& file, const TPath& opened);

#ifdef _WIN32
// The system's own playback of wave files (winmm), for a window without a sound module of Qt's:
// whether the system has a wave output at all.
bool HasWaveOutput();
// Plays a RIFF wave file held in memory in the background, stopping the one playing before;
// false when the system refuses it. The bytes are kept until the sound ends or is stopped.
bool PlayWaveInBackground(std::vector<std::uint8_t> wave);
void StopWave();
#endif

// Renames `from` to `to` only when nothing has that name: 0 or an errno value (EEXIST when the
// name is taken). A link in the place of `from` is renamed itself.
int RenameNoReplace(const TPath& from, const TPath& to);
// The same for two names inside an open folder, which the rename reaches without looking up
// the folder's path again.
int RenameNoReplaceIn(const TFile& folder, const std::string& from, const std::string& to);

}  // namespace tarvex::platform
