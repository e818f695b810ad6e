#ifndef KAV_FINDER_REPLY_GATE_H_
#define KAV_FINDER_REPLY_GATE_H_

#include <cstddef>
#include <string_view>

namespace kav {

// Where the list file cannot stream (Windows has no named pipe that can
// stand in a folder under its name), the picker reads a plain file that
// grows while the walk goes on, and gets its replies through a pipe from
// us. It must never read an entry half written, nor find the file's end
// before the walk has ended: it would take the first as whole and the
// second as the end of the list. So it starts once its first page is
// whole in the file, and each empty reply, which asks for the next page,
// is held until that page is whole too (or the walk has ended):
//
//   entries whole:  12                 25            (walk ends)
//   replies:        "" held ....... "" goes, page 2 shown
//                                   "" held ................ goes
//
// Every other reply goes at once and changes no page: a digit ends the
// picker, and so does q; anything else gets the help text. The picker
// reads the pipe in text mode, so a reply that ends in CR LF is empty when
// it is nothing else, and Ctrl-Z (byte 26) ends the replies there.

/// Decides, reply by reply, what the picker may be handed when.
class ReplyGate {
 public:
  /// How many entries must be whole in the list file before the picker is
  /// started: its first page.
  static std::size_t entries_to_start();

  /// For the reply `line` (with its line feed, if it has one) that comes
  /// next: how many entries must be whole in the list file before it is
  /// handed on, unless the walk has ended; 0 when it may go at once.
  std::size_t entries_before(std::string_view line);

 private:
  std::size_t pages_asked_ = 1;  // the pages the picker has been let read
};

/// Where the replies end for a picker that reads them in text mode: at the
/// first Ctrl-Z in `bytes`, or npos.
std::size_t end_of_replies(std::string_view bytes);

}  // namespace kav

#endif  // KAV_FINDER_REPLY_GATE_H_
