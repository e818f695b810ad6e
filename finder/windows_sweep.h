#ifndef KAV_FINDER_WINDOWS_SWEEP_H_
#define KAV_FINDER_WINDOWS_SWEEP_H_

// What runs ended before their clean-up (taskkill /f, a crash, a Ctrl-C
// that ended cmd) leave in %TMP%, and how a live run's folder is told from
// a dead one's:
//
//   TMP\.kav.0badf00d\            kav_choose.exe's own (windows_session.h):
//       kav_dirs_found.txt          held open by the live run from the
//       kav_dir_selected.txt        folder's first moment to its end
//   TMP\.kav.cmd.2345618\         kav.cmd's (cmd_call.h): the folder itself
//       kav_check.txt               held by the kav_choose.exe it runs
//       kav_chosen.txt              (windows_cmd_folder.h)
//
// A folder is removed only when no one holds what marks it live and it is
// past its first moments (kav_choose.exe's folder without a list yet, or
// kav.cmd's between its steps, when nothing holds it). Nothing is ever
// followed: every folder and file is opened as itself, and only a plain
// folder that holds nothing but the plain files a run of ours makes in it,
// each with its very name and one link, is removed with them; anything
// else (a symbolic link, a junction, a file of another name) stays, and
// with it the folder and all it holds.

#include <windows.h>

#include <string>
#include <vector>

namespace kav {

/// Removes from `temp` (an absolute path, without a trailing backslash)
/// the folders of dead runs, as above. Does nothing where it cannot look.
void remove_leftovers(const std::wstring& temp);

/// Removes this run's own folder `folder` (a full path), at its end, the
/// same way: it and its files `files` only as themselves. Returns false
/// when something still holds one of them, so that it is to be tried
/// again; true when it is gone, or when what stands there is no longer
/// what we made and is left alone.
bool remove_own_folder(const std::wstring& folder, const std::vector<const char*>& files);

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_SWEEP_H_
