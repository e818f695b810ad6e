# kav for nushell 0.115 (tried with 0.115.1; nushell changes its syntax from
# one release to the next, so an older or a newer one may not read this
# file). A module: add to config.nu (`$nu.config-path`)
#
#   use /usr/local/share/kav/kav.nu
#
# and then `kav WORD...` goes to a directory below the current one whose
# name contains WORD, asking which one when there are several; `kav
# WORD<Tab>` offers the names that `kav WORD` would list. kav_choose decides
# everything: this file only finds it, relays what it says and changes
# directory, which a child process cannot do for the shell.
#
# `use .../kav.nu`, `use .../kav.nu main`, `use .../kav.nu *` and `overlay
# use .../kav.nu` give the command kav and nothing else: the module kav
# exports it as main, as nushell wants a module's own command named, and
# nushell calls it kav (so `use .../kav.nu kav` finds no such export).
# `source .../kav.nu` gives kav too, as an alias, and leaves beside it a
# main that does nothing. The helpers stay in the module kav_nushell, which
# no form imports. An install puts in nushell's vendor autoload folder,
# whose files every new interactive nushell sources, a file that uses this
# one, so that only kav is defined there.

# The helpers, which the commands below use each inside its own body, so
# that a sourced file does not leave them.
module kav_nushell {
  # Where this file really lies, links followed (a dotfile manager's link,
  # say), so that kav_choose is found beside it in an install tree or a
  # checkout.
  const home = (path self | path expand | path dirname)

  # The path of kav_choose, or "": $env.KAV_CHOOSE, else in the install
  # tree (from share/kav) or the checkout this file belongs to, else on
  # PATH.
  export def finder [] {
    let chosen = ($env.KAV_CHOOSE? | default "")
    if $chosen != "" { return $chosen }
    let beside = [
      ($home | path join .. .. bin kav_choose)
      ($home | path join .. build kav_choose)
    ]
    for candidate in $beside {
      if ($candidate | path exists) and (($candidate | path type) == file) {
        return ($candidate | path expand)
      }
    }
    # An alias or a command of that name is not it.
    let found = (which --all kav_choose | where type == external)
    if ($found | is-not-empty) { return ($found | first | get path) }
    ""
  }

  # kav's own failure: its message, and a status as a program's would be,
  # which nushell shows as $env.LAST_EXIT_CODE and ends a pipeline with.
  export def fail [message: string, status: int] {
    with-env {KAV_FAILURE: $message} {
      ^$nu.current-exe --no-config-file --no-std-lib --commands $"print --stderr $env.KAV_FAILURE; exit ($status)"
    }
  }

  # kav WORD<Tab>: what kav_choose answers for the command as typed (which
  # is all that nushell hands over), each name as it goes on the line and
  # each option with what it does.
  export def complete [context: string] {
    let choose = (finder)
    if $choose == "" { return [] }
    let answer = try { run-external $choose "--complete" "nu" $context | default "" | lines } catch { [] }
    {
      options: {sort: false, completion_algorithm: substring, case_sensitive: false}
      completions: ($answer | each {|line|
        let fields = ($line | split row --number 2 "\t")
        {value: ($fields | first), description: ($fields | get 1? | default "")}
      })
    }
  }
}

# The completer, under a name that the alias at the end takes over, so that
# a sourced file does not leave it.
def kav [context: string] { use kav_nushell complete; complete $context }

# Go to a directory below this one whose name contains WORD, in any case.
#
# With several WORDs, the last is in the directory's own name and each
# earlier one, in the order given, in a directory above it. A WORD with
# slashes stands for names next to each other (crates/bevy_pbr), and a
# lone WORD that is a path (../x, ~, ..) is entered as cd enters it.
# Hidden directories and symbolic links are passed over unless -H and -L
# ask for them. One candidate is entered at once; several are shown ten
# at a time, the shallowest first: a digit and Enter goes there, Enter
# alone shows the next ten, q (or Ctrl-D, or Ctrl-C) stays; -1 goes to the
# first without a page. Options go anywhere before a --: `kav -h` tells
# them; `kav -- -x` looks for "-x". The status is kav_choose's: 0 gone
# there, 1 no candidate or you stayed, 2 a usage error, 127 a part of kav
# not found, 130 Ctrl-C; one that is not 0 ends kav, and nushell shows it
# as $env.LAST_EXIT_CODE.
export def --env --wrapped main [
  ...words: string@kav  # the words, and options anywhere before a --
] {
  use kav_nushell [finder fail]
  let choose = (finder)
  let variable = ($env.KAV_CHOOSE? | default "")
  if $variable != "" {
    # What KAV_CHOOSE names must be a program we can run; say which it is.
    let why = if not ($variable | path exists) {
      'No such file or directory'
    } else if ($variable | path type) == dir {
      'Is a directory'
    } else if ($variable | path type) != file or (ls --long $variable | get 0.mode | str contains 'x') == false {
      'Permission denied'
    } else {
      ''
    }
    if $why != '' { fail $"kav: cannot run KAV_CHOOSE='($variable)': ($why)" 127; return }
  }
  if $choose == "" {
    fail 'kav: cannot find kav_choose: put it on PATH or set KAV_CHOOSE to its path' 127
    return
  }
  # The picker's pages and replies go through the terminal (standard
  # error and input). What kav_choose prints on its own standard output
  # comes a line at a time, each after a sign of what it is for: ">" a
  # line of kav's own output (the help), "=" the identity of the
  # directory to go to (none on Windows), "@" its path, relative to here
  # or absolute. nushell's strings hold text alone: kav_choose leaves out
  # the paths that are not UTF-8, and says so.
  # A status that is not 0 raises nushell's error here (through a pipe
  # the status would be lost).
  let out = (run-external $choose "--shell" "nu" ...$words)
  let said = ($out | default "" | lines)
  let shown = ($said | where {|line| $line starts-with ">" } | each {|line| $line | str substring 1.. })
  let identity = ($said | where {|line| $line starts-with "=" } | each {|line| $line | str substring 1.. } | get 0? | default "")
  let path = ($said | where {|line| $line starts-with "@" } | each {|line| $line | str substring 1.. } | get 0? | default "")
  if $path == "" {
    if ($shown | is-not-empty) { return ($shown | str join "\n") }
    return
  }
  let before = $env.PWD
  let way_back = $env.OLDPWD?
  # %cd: nushell's own cd, whatever the user has made of that name, and
  # so `cd -` goes back; "./" keeps a name such as "-" or "~" from meaning
  # anything. nushell's hooks on PWD run at the prompt, after kav has
  # confirmed the directory.
  %cd (if ($path | str starts-with "/") { $path } else { $"./($path)" })
  # A link swapped in, or a directory renamed and replaced, since the
  # listing would have taken us elsewhere: then back, with `cd -` as it
  # was, and kav_choose's status (it has said why).
  if $identity != "" {
    try { run-external $choose "--is-here" $identity; null } catch {|failure|
      %cd $before
      if $way_back == null { hide-env OLDPWD } else { $env.OLDPWD = $way_back }
      $failure.raw
    }
  }
}

# Sourced, the file leaves its names as they are written here, and
# nushell runs a script's main when the script ends: that would be kav
# again, with the script's arguments, so main does nothing then.

# The command kav (main, as this file writes it), whose help follows.
alias kav = main
# Nothing: kav.nu, sourced, leaves this in place of its command.
alias main = do {|...arguments| }
