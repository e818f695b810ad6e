# Completion for kav in fish: `kav WORD<Tab>` offers the names of the
# directories that `kav WORD` would list (with earlier words typed, those of
# `kav EARLIER... WORD`), shallowest first, as kav_choose finds them within
# the options typed before the words;
# `kav -<Tab>` offers the options. fish quotes each name itself as it puts
# it on the line. Installed in fish's vendor_completions.d,
# and loaded by kav.fish too, whose __kav_finder it uses to find kav_choose.
# Defines the function __kav_complete, nothing else.

function __kav_complete
    set -l earlier (commandline -opc)[2..-1]
    # Options come first ("-d N", "--depth N" and "--skip NAME" take the
    # word after them); the first word that is none, or a "--", ends them.
    set -l typed
    while builtin set -q earlier[1]
        switch $earlier[1]
            case --
                break
            case -d --depth --skip
                # The word is the option's value: nothing to offer.
                builtin set -q earlier[2]; or return
                set -a typed $earlier[1 2]
                set -e earlier[1 2]
            case '-?*'
                set -a typed $earlier[1]
                set -e earlier[1]
            case '*'
                break
        end
    end
    # Where an option can stand, a name that begins with "-" would be taken
    # for one, and a completion cannot put a "--" before it: none is offered
    # there, only after a "--".
    set -l options (builtin count $earlier)
    if builtin test "$earlier[1]" = --
        set -e earlier[1]
    end
    set -l current (commandline -ct | builtin string unescape 2>/dev/null; or commandline -ct)
    set -l finder
    if builtin functions -q __kav_finder
        set finder (__kav_finder)
    else
        set finder (command -s kav_choose)
    end
    builtin test -n "$finder"; or return
    # At most as many names as a completion listing can sensibly show.
    set -l names (command $finder --complete 100 $typed -- $earlier $current 2>/dev/null)
    if builtin test "$options" = 0
        builtin string match -v -- '-*' $names
    else
        builtin string match -- '*' $names
    end
end

complete -c kav -f
complete -c kav -s h -l help -d 'Show the usage'
complete -c kav -l version -d 'Show the version'
complete -c kav -s d -l depth -x -d 'Candidates at most N levels down'
complete -c kav -s x -l one-file-system -d 'Not into another file system'
complete -c kav -l skip -x -d 'Not into directories of this name'
complete -c kav -l no-skip -d 'Into every directory, node_modules too'
complete -c kav -a '(__kav_complete)'
