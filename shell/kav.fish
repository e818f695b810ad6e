# kav for fish. Installed in fish's vendor_functions.d, fish loads it the
# first time `kav` is typed; from elsewhere, add to
# ~/.config/fish/config.fish:
#
#   source /path/to/share/kav/kav.fish
#
# and then `kav WORD...` goes to a directory below the current one whose
# name contains WORD, asking which one when there are several. kav_choose
# decides everything: this file only finds it, relays what it says and
# changes directory, which a child process cannot do for the shell. Sourced
# in an interactive shell it also loads kav's completion. Defines the
# functions kav, __kav_finder and __kav_cd and the variable __kav_home, and
# what the completion file defines, nothing else.

# Where this file really lies, links followed (conf.d, a dotfile manager),
# so that kav_choose is found beside it in an install tree or a checkout.
set -g __kav_home (builtin string replace -r '/[^/]*$' '' -- (builtin realpath -- (status filename)))

# fish's own cd, under a name of ours: going through it keeps `cd -` and
# prevd right after kav, whatever the user has made of cd.
if builtin test -f $__fish_data_dir/functions/cd.fish
    builtin string replace -r '^function cd ' 'function __kav_cd ' <$__fish_data_dir/functions/cd.fish | builtin source
end

# The path of kav_choose, or nothing: $KAV_CHOOSE, else in the install tree
# (from share/kav, or from fish's vendor_functions.d) or the checkout this
# file belongs to, else on PATH; the same order as kav_choose looks for the
# picker.
function __kav_finder
    if builtin test -n "$KAV_CHOOSE"
        builtin printf '%s\n' $KAV_CHOOSE
        return
    end
    for candidate in $__kav_home/../../bin/kav_choose $__kav_home/../../../bin/kav_choose $__kav_home/../build/kav_choose
        if builtin test -f $candidate -a -x $candidate
            builtin printf '%s\n' $candidate
            return
        end
    end
    if command -sq kav_choose
        command -s kav_choose
        return
    end
end

function kav --description 'Go to a directory below this one by part of its name'
    set -l finder (__kav_finder)
    if builtin test -n "$KAV_CHOOSE"
        # What KAV_CHOOSE names must be a program we can run; say which it is.
        set -l why
        if not builtin test -e "$KAV_CHOOSE"
            set why 'No such file or directory'
        else if builtin test -d "$KAV_CHOOSE"
            set why 'Is a directory'
        else if not builtin test -f "$KAV_CHOOSE" -a -x "$KAV_CHOOSE"
            set why 'Permission denied'
        end
        if builtin test -n "$why"
            builtin printf "kav: cannot run KAV_CHOOSE='%s': %s\n" "$KAV_CHOOSE" "$why" >&2
            return 127
        end
    end
    if builtin test -z "$finder"
        builtin printf '%s\n' 'kav: cannot find kav_choose: put it on PATH or set KAV_CHOOSE to its path' >&2
        return 127
    end
    # What kav_choose prints comes a line at a time, each after a sign of
    # what it is for: ">" a line for our standard output (the help), "="
    # the identity of the directory to go to, "@" its path, relative to
    # here or absolute. The picker's pages go to standard error, which is
    # the terminal too: while fish takes that output, it can pass
    # kav_choose no other descriptor.
    set -l said
    set -l kav_status
    if builtin test -t 0 -a -t 2
        set said (command $finder --shell fish $argv 3>&2)
        set kav_status $status
    else
        # A command substitution would read fish's own standard input and
        # write to its own standard error, not kav's: replies from a pipe
        # or a file, or a 2>/dev/null, would miss kav_choose. A pipe into
        # read runs it as kav was run. (At a terminal the substitution
        # stays: there a Ctrl-Z could stop a job that read waits for.)
        command $finder --shell fish $argv 3>&2 | builtin read -z said
        set kav_status $pipestatus[1]
        set said (builtin string split -- \n $said)
    end
    set -l id
    set -l target
    for line in $said
        switch $line
            case '>*'
                builtin printf '%s\n' (builtin string sub -s 2 -- $line)
            case '=*'
                set id (builtin string sub -s 2 -- $line)
            case '@*'
                set target (builtin string sub -s 2 -- $line)
        end
    end
    builtin test $kav_status -eq 0; or return $kav_status
    builtin test -n "$target"; or return 0
    # "./" keeps CDPATH out and a name such as "-" from meaning anything.
    set -l where ./$target
    if builtin string match -q -- '/*' $target
        set where $target
    end
    # Handlers of PWD wait until kav_choose has confirmed the directory;
    # they see the one fish is in by then.
    builtin block -l
    set -l before $PWD
    set -l way_back $dirprev
    set -l way_on $dirnext
    if builtin functions -q __kav_cd
        __kav_cd -- $where; or return
    else
        builtin cd -- $where; or return
    end
    # A link swapped in, or a directory renamed and replaced, since the
    # listing would have taken us elsewhere: then back, with the way back as
    # it was before kav, and say so.
    if builtin test -n "$id"; and not command $finder --is-here $id
        builtin cd -- $before 2>/dev/null
        set -g dirprev $way_back
        set -g dirnext $way_on
        return 1
    end
end

# Completion, where it is typed: from the checkout's shell/completion, or
# from where the install put it. (Loaded from vendor_functions.d, fish finds
# it in vendor_completions.d by itself.)
if status is-interactive
    for completion in $__kav_home/completion/kav.fish $__kav_home/../fish/vendor_completions.d/kav.fish
        if builtin test -f $completion
            builtin source $completion
            break
        end
    end
end
