#ifndef KAV_TESTS_LOCALE_SCOPE_H_
#define KAV_TESTS_LOCALE_SCOPE_H_

#include <clocale>
#include <string>

namespace kavtest {

/// Sets the C library's locale for as long as it lives, and puts the one
/// before it back. `ok()` says whether the locale exists on this machine.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : before_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_ALL, before_.c_str()); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string before_;
  bool ok_ = false;
};

}  // namespace kavtest

#endif  // KAV_TESTS_LOCALE_SCOPE_H_
