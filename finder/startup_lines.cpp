#include "startup_lines.h"

#include "shell_words.h"

namespace kav {

namespace {

// A shell's part: who it is for, the start-up file, and the line.
void add(std::string& text, std::string_view who, std::string_view line) {
  text += "  ";
  text.append(who);
  text += ":\n    ";
  text.append(line);
  text += '\n';
}

}  // namespace

std::string startup_lines(std::string_view share) {
  const std::string kav = std::string(share) + "/kav/";
  const std::string sh = shell_word(Shell::bash, kav + "kav.sh");
  const std::string fish = shell_word(Shell::fish, kav + "kav.fish");
  const std::string module = shell_word(Shell::pwsh, std::string(share) + "/powershell/Modules/kav/kav.psd1");
  const std::string nu = shell_word(Shell::nu, kav + "kav.nu");
  std::string text = "To have the kav command, add its line to your shell's start-up file:\n";
  add(text, "bash, in ~/.bashrc", "[ -f " + sh + " ] && source " + sh);
  add(text, "zsh, in ~/.zshrc", "[ -f " + sh + " ] && source " + sh);
  add(text,
      "fish, in ~/.config/fish/config.fish, unless fish reads " + std::string(share) +
          "/fish/vendor_functions.d",
      "test -f " + fish + "; and source " + fish);
  add(text,
      "PowerShell, in $PROFILE, unless $env:PSModulePath holds " + std::string(share) + "/powershell/Modules",
      "if (Test-Path -LiteralPath " + module + ") { Import-Module " + module + " }");
  // nushell reads a module while it parses: the test is one it can make
  // then, and null uses nothing.
  add(text,
      "nushell, in $nu.config-path, unless $nu.vendor-autoload-dirs holds " + std::string(share) +
          "/nushell/vendor/autoload",
      "use (if (" + nu + " | path exists) { " + nu + " } else { null })");
  return text;
}

}  // namespace kav
