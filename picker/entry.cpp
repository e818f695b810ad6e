#include "entry.h"

#include <cstdlib>
#include <cstring>

namespace kav {

Entry::~Entry() { std::free(bytes_); }

bool Entry::append(const char* bytes, std::size_t count) {
  if (count == 0) return true;
  if (count > capacity_ - size_) {
    if (count > static_cast<std::size_t>(-1) - size_) return false;
    const std::size_t needed = size_ + count;
    // Doubling keeps a long entry's growth linear; when doubling is more
    // than memory allows, the exact size may still fit.
    std::size_t wanted = capacity_ < 32 ? 64 : capacity_ * 2;
    if (wanted < needed || wanted < capacity_) wanted = needed;
    void* grown = std::realloc(bytes_, wanted);
    if (grown == nullptr && wanted > needed) {
      wanted = needed;
      grown = std::realloc(bytes_, wanted);
    }
    if (grown == nullptr) return false;
    bytes_ = static_cast<char*>(grown);
    capacity_ = wanted;
  }
  std::memcpy(bytes_ + size_, bytes, count);
  size_ += count;
  return true;
}

}  // namespace kav
