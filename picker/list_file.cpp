#include "list_file.h"

namespace kav {

std::istream* DiskListFile::open() {
#ifdef _WIN32
  list_.open(kListName, std::ios::in);
#else
  list_.open(kListName, std::ios::in | std::ios::binary);
#endif
  return list_.is_open() ? &list_ : nullptr;
}

void DiskListFile::close() { list_.close(); }

}  // namespace kav
