# kav for fish. Add to ~/.config/fish/config.fish:
#
#   source /path/to/share/kav/kav.fish
#
# and then `kav WORD...` goes to a directory below the current one whose
# name contains WORD, asking which one when there are several. The search is
# kav_choose's; this file only finds it and changes directory, which a child
# process cannot do for the shell. In an interactive shell it also loads
# kav's completion. Defines the functions kav, __kav_finder and __kav_cd and
# the variable __kav_home, and what the completion file defines, nothing
# else.

# Where this file really lies, links followed (conf.d, a dotfile manager),
# so that kav_choose is found beside it in an install tree or a checkout.
set -g __kav_home (builtin string replace -r '/[^/]*$' '' -- (builtin realpath -- (status filename)))

# fish's own cd, under a name of ours: going through it keeps `cd -` and
# prevd right after kav, whatever the user has made of cd.
if builtin test -f $__fish_data_dir/functions/cd.fish
    builtin string replace -r '^function cd ' 'function __kav_cd ' <$__fish_data_dir/functions/cd.fish | builtin source
end

# The path of kav_choose, or nothing: $KAV_CHOOSE, else in the install tree
# or the checkout this file belongs to, else on PATH; the same order as
# kav_choose looks for the picker.
function __kav_finder
    if builtin test -n "$KAV_CHOOSE"
        builtin printf '%s\n' $KAV_CHOOSE
        return
    end
    for candidate in $__kav_home/../../bin/kav_choose $__kav_home/../build/kav_choose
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
    if builtin contains -- "$argv[1]" -h --help --version
        command $finder $argv[1]
        return
    end
    # What kav_choose prints is the directory to go to, relative to here. The
    # picker's pages go to standard error, which is the terminal too: while
    # fish takes that output, it can pass kav_choose no other descriptor.
    set -l target
    set -l kav_status
    if builtin test -t 0 -a -t 2
        set target (command $finder --identity $argv 3>&2)
        set kav_status $status
    else
        # A command substitution would read fish's own standard input and
        # write to its own standard error, not kav's: replies from a pipe
        # or a file, or a 2>/dev/null, would miss kav_choose. A pipe into
        # read runs it as kav was run. (At a terminal the substitution
        # stays: there a Ctrl-Z could stop a job that read waits for.)
        command $finder --identity $argv 3>&2 | builtin read -z target
        set kav_status $pipestatus[1]
    end
    builtin test $kav_status -eq 0; or return $kav_status
    # The identity of the directory to go to, then its path, relative to
    # here or absolute, on lines of their own.
    set -l parts (builtin string split -- \n $target)
    builtin test -n "$parts[2]"; or return 0
    # "./" keeps CDPATH out and a name such as "-" from meaning anything.
    set -l where ./$parts[2]
    if builtin string match -q -- '/*' $parts[2]
        set where $parts[2]
    end
    set -l before $PWD
    if builtin functions -q __kav_cd
        __kav_cd -- $where; or return
    else
        builtin cd -- $where; or return
    end
    # A link swapped in, or a directory renamed and replaced, since the
    # listing would have taken us elsewhere: then back, and say so.
    if not command $finder --is-here $parts[1]
        builtin cd -- $before 2>/dev/null
        return 1
    end
end

# Completion, where it is typed: from the checkout's shell/completion, or
# from where the install put it.
if status is-interactive
    for completion in $__kav_home/completion/kav.fish $__kav_home/../fish/vendor_completions.d/kav.fish
        if builtin test -f $completion
            builtin source $completion
            break
        end
    end
end
