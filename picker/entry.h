#ifndef KAV_PICKER_ENTRY_H_
#define KAV_PICKER_ENTRY_H_

#include <cstddef>
#include <string_view>

namespace kav {

/// One entry of the list file, or one reply: a byte string of any length in
/// which every byte may occur, a NUL included. It is shown and written whole,
/// exactly as it was read.
///
/// Growing never throws: when memory runs out, append() says so and the
/// entry keeps what it had, so that the run can end with "out of memory"
/// rather than abort. Large entries grow in place where the allocator can,
/// so an entry costs about its own size and is never held twice.
class Entry {
 public:
  Entry() = default;
  ~Entry();
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  /// Appends `count` bytes. Returns false, leaving the entry unchanged, when
  /// the storage for them cannot be obtained.
  bool append(const char* bytes, std::size_t count);

  /// Empties the entry; the storage is kept for the next one.
  void clear() { size_ = 0; }

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace kav

#endif  // KAV_PICKER_ENTRY_H_
