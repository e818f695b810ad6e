#ifndef KAV_FINDER_POSIX_LISTER_H_
#define KAV_FINDER_POSIX_LISTER_H_

#include <string>
#include <string_view>
#include <vector>

#include "lister.h"

namespace kav {

/// The real tree below the current directory, on POSIX. Each directory is
/// opened relative to its parent (openat), so no path grows too long; the
/// parents of the level being listed stay open while their children are
/// listed one after another, so each is opened once per level. An entry's
/// type comes from the listing itself; only when the file system does not
/// say is it asked, of the entry itself and never of a link's target. A
/// file is never looked at beyond its name.
class PosixLister final : public Lister {
 public:
  PosixLister() = default;
  ~PosixLister() override;
  PosixLister(const PosixLister&) = delete;
  PosixLister& operator=(const PosixLister&) = delete;

  bool list(const std::vector<std::string_view>& path, EntrySink& sink) override;

 private:
  struct Open {
    std::string name;
    int fd;
  };

  std::vector<Open> parents_;  // the path to the last directory listed, opened
};

}  // namespace kav

#endif  // KAV_FINDER_POSIX_LISTER_H_
