#ifndef KAV_FINDER_WINDOWS_LISTER_H_
#define KAV_FINDER_WINDOWS_LISTER_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "lister.h"

namespace kav {

/// The real tree below the current directory, on Windows. Each directory is
/// opened relative to its parent, as a handle, so no path grows too long
/// and none is looked up from the top again; the parents of the level being
/// listed stay open while their children are listed one after another. A
/// directory's entries are asked for with their basic information only, so
/// short 8.3 names never appear. Reparse points (symbolic links, junctions)
/// are passed over, and so are directories with the hidden or the system
/// attribute. Names are handed on in UTF-8.
class WindowsLister final : public Lister {
 public:
  /// Lists below `top`, an absolute path such as C:\work or \\host\share.
  explicit WindowsLister(const std::wstring& top);
  ~WindowsLister() override;
  WindowsLister(const WindowsLister&) = delete;
  WindowsLister& operator=(const WindowsLister&) = delete;

  bool list(const std::vector<std::string_view>& path, EntrySink& sink) override;

 private:
  struct Open {
    std::string name;
    HANDLE handle;
  };
  HANDLE open_below(HANDLE parent, std::string_view name);

  std::wstring top_;           // as the native API names it: \??\C:\work
  std::vector<Open> parents_;  // the path to the last directory listed, opened
  std::vector<char> buffer_;
};

/// The current directory, as WindowsLister takes it; empty when it cannot
/// be had.
std::wstring current_directory();

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_LISTER_H_
