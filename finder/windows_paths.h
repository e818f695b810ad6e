#ifndef KAV_FINDER_WINDOWS_PATHS_H_
#define KAV_FINDER_WINDOWS_PATHS_H_

// Where a handle really leads, on Windows: the chosen directory's identity
// for kav.cmd and kav.ps1 to confirm after they enter it (as posix_paths.h
// gives it on POSIX), and the test that a folder or file opened by a name
// is that very thing, which the sweep of leftovers needs too.
//
// Windows opens a reparse point as itself when asked, and says so in its
// attributes; Wine follows a symbolic link whatever it is asked, and tells
// only by the final path, which is then the target's. A name opened is
// taken for itself only when both say so.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "lister.h"
#include "run_choose.h"

namespace kav {

/// The system's own path of what `handle` is open on (`\\?\C:\...`, long
/// names); empty when it cannot say.
std::wstring final_path(HANDLE handle);

/// Whether `handle`, opened as `name` in the folder whose final path is
/// `folder`, is that very thing: not a reparse point, a directory or a
/// file as `directory` says (a file of one link), and its final path that
/// of the folder and the name. Where the system can say no final path
/// (`folder` empty: a network file system may not), the attributes alone
/// decide, which Windows, opening a reparse point as itself, makes true.
bool opened_as_itself(HANDLE handle, const std::wstring& folder, std::wstring_view name, bool directory);

/// A handle of the directory `path` for windows_destination(), opened
/// before the walk; INVALID_HANDLE_VALUE when it cannot be had.
HANDLE open_start(const std::wstring& path);

/// ChoosePlatform::destination() on Windows. The chosen path `chosen`
/// (names joined by backslashes, in the code page `code_page`) is opened
/// name by name from `start`, each name as itself; the last must be one of
/// the directories `listed` (listed_identity(), when that is not empty),
/// and its identity is its volume's serial number and its file ID. The path stays
/// as it is, relative. From `start`, not from the current directory's
/// path: under Wine the current directory can be renamed and another put
/// in its place, which its path would lead into; kav.cmd's cd then does,
/// and the identity tells. Returns false, with `*error` saying why, when a
/// name no longer leads there.
bool windows_destination(HANDLE start, unsigned code_page, std::string_view chosen,
                         const std::vector<DirectoryId>& listed, Destination* to, std::string* error);

/// ChoosePlatform::is_here() on Windows: whether the current directory,
/// as the caller entered it (through any link), has the identity
/// `identity`.
Here windows_is_here(std::string_view identity);

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_PATHS_H_
