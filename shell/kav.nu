# kav for nushell 0.115 (tried with 0.115.1; nushell changes its syntax from
# one release to the next, so an older or a newer one may not read this
# file). Add to config.nu (`$nu.config-path`):
#
#   source /usr/local/share/kav/kav.nu
#
# and then `kav WORD...` goes to a directory below the current one whose
# name contains WORD, asking which one when there are several; `kav
# WORD<Tab>` offers the names that `kav WORD` would list. The search is
# kav_choose's; this file only finds it and changes directory, which a
# child process cannot do for the shell. For Linux and macOS. Defines the
# command kav and the module kav_nushell that holds it and its helpers,
# nothing else.

module kav_nushell {
  # Where this file really lies, links followed (a dotfile manager's link,
  # say), so that kav_choose is found beside it in an install tree or a
  # checkout.
  const home = (path self | path expand | path dirname)

  # The path of kav_choose, or "": $env.KAV_CHOOSE, else in the install
  # tree or the checkout this file belongs to, else on PATH.
  def finder [] {
    let chosen = ($env.KAV_CHOOSE? | default "")
    if $chosen != "" { return $chosen }
    for candidate in [($home | path join .. .. bin kav_choose) ($home | path join .. build kav_choose)] {
      if ($candidate | path exists) and (($candidate | path type) == file) {
        return ($candidate | path expand)
      }
    }
    # An alias or a command of that name is not it.
    let found = (which --all kav_choose | where type == external)
    if ($found | is-not-empty) { return ($found | first | get path) }
    ""
  }

  # A word of the command line as nushell reads it back, quotes taken off,
  # nothing evaluated; one that is still being typed may lack its closing
  # quote.
  def unquote [word: string] {
    if ($word | str starts-with '"') {
      try { $word | from nuon } catch { $word | str substring 1.. }
    } else if ($word | str starts-with "'") or ($word | str starts-with '`') {
      let inner = ($word | str substring 1..)
      if ($inner | str ends-with ($word | str substring 0..0)) { $inner | str substring 0..-2 } else { $inner }
    } else {
      $word
    }
  }

  # `name` as nushell reads it back as that text: bare where it can be
  # (an option's name too), else between double quotes, in which only \
  # and " are escaped.
  def quote [name: string] {
    if ($name =~ '^[\p{L}_][\p{L}\p{Nd}_.-]*$') or ($name =~ '^--?[a-z][a-z-]*$') { return $name }
    '"' + ($name | str replace --all '\' '\\' | str replace --all '"' '\"') + '"'
  }

  # kav WORD<Tab>: the names of the directories that `kav WORD` would list
  # (with earlier words typed, those of `kav EARLIER... WORD`), shallowest
  # first, as kav_choose finds them; kav -<Tab>: the options.
  def complete [context: string] {
    let tokens = (ast --flatten $context)
    let start = ($tokens | enumerate | where {|token| $token.item.content == kav } | last | get index? | default 0)
    mut typed = ($tokens | skip ($start + 1) | get content | each {|word| unquote $word })
    let current = if ($context =~ '\s$') or ($typed | is-empty) { "" } else { $typed | last }
    if not (($context =~ '\s$') or ($typed | is-empty)) { $typed = ($typed | drop 1) }
    let choose = (finder)
    if $choose == "" { return [] }
    # What is typed goes as it is: kav_choose takes the options before the
    # words (and a "--") as kav would, and offers option names where an
    # option may stand. At most as many names as a completion listing can
    # sensibly show.
    let names = try { run-external $choose "--utf-8" "--complete" "100" ...$typed $current | lines } catch { [] }
    {
      options: {sort: false, completion_algorithm: substring, case_sensitive: false}
      completions: ($names | each {|name| quote $name })
    }
  }

  # Go to a directory below this one by part of its name: `kav WORD...`;
  # `kav -h` for more. kav_choose's exit status is kav's: one that is not 0
  # ends kav at once, and nushell shows it as $env.LAST_EXIT_CODE.
  export def --env --wrapped kav [...words: string@complete] {
    let choose = (finder)
    if $choose == "" {
      error make --unspanned {msg: 'kav: cannot find kav_choose: put it on PATH or set KAV_CHOOSE to its path'}
    }
    if ($words | get 0? | default "") in [-h --help --version] {
      run-external $choose ($words | first)
    } else {
      # The picker's pages and replies go through the terminal (standard
      # error and input); standard output carries the path, relative to
      # here. nushell's strings hold text alone: kav_choose leaves out the
      # paths that are not UTF-8, and says so. Off Windows the identity of
      # the directory and a line feed come before the path, which is then
      # absolute where this directory was replaced meanwhile.
      let identity = $nu.os-info.name != "windows"
      let target = if $identity {
        run-external $choose "--utf-8" "--identity" ...$words | split row --number 2 "\n"
      } else {
        ["" (run-external $choose "--utf-8" ...$words)]
      }
      let path = ($target | get 1? | default "")
      if $path != "" {
        let before = $env.PWD
        let way_back = $env.OLDPWD?
        # %cd: nushell's own cd, whatever the user has made of that name,
        # and so `cd -` goes back; "./" keeps a name such as "-" or "~"
        # from meaning anything.
        %cd (if ($path | str starts-with "/") { $path } else { $"./($path)" })
        # A link swapped in, or a directory renamed and replaced, since the
        # listing would have taken us elsewhere: then back, with `cd -` as
        # it was, and kav_choose's status (it has said why).
        if $identity {
          try { run-external $choose "--is-here" ($target | first); null } catch {|failure|
            %cd $before
            if $way_back == null { hide-env OLDPWD } else { $env.OLDPWD = $way_back }
            $failure.raw
          }
        }
      }
    }
  }
}

use kav_nushell kav
