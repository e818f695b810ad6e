#ifndef KAV_FINDER_STARTUP_LINES_H_
#define KAV_FINDER_STARTUP_LINES_H_

#include <string>
#include <string_view>

namespace kav {

/// What kav_choose --startup prints for an install whose data folder (the
/// prefix's share) is `share`: for each shell, the line that loads kav
/// from its start-up file, each quoted as that shell reads it and guarded
/// by a test that the file is still there, so that after an uninstall a
/// new shell starts quietly. For fish, PowerShell and nushell it says the
/// folder from which each loads kav by itself, with no line at all, where
/// it reads that folder. Ends with a line feed.
std::string startup_lines(std::string_view share);

}  // namespace kav

#endif  // KAV_FINDER_STARTUP_LINES_H_
