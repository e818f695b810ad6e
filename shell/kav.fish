# kav for fish. Add to ~/.config/fish/config.fish:
#
#   source /path/to/share/kav/kav.fish
#
# and then `kav NAME` goes to a directory below the current one whose name
# contains NAME, asking which one when there are several. Defines the
# function kav and the variable __kav_choose, nothing else.

set -g __kav_choose (builtin realpath (status dirname))/kav_choose.sh

function kav --description 'Go to a directory below this one by part of its name'
    if contains -- "$argv[1]" -h --help
        command sh -- $__kav_choose --help 3>&1
        return
    end
    # The helper finds the candidates and runs the picker; what it prints is
    # the directory to go to, relative to here. fish can hand it no other
    # descriptor for the picker's dialogue than standard error, which is the
    # terminal too.
    command sh -- $__kav_choose $argv 3>&2 | read -l -z target
    set -l kav_status $pipestatus[1]
    test $kav_status -eq 0; or return $kav_status
    test -n "$target"; or return 0
    # "./" keeps CDPATH out and a name such as "-" from meaning anything.
    builtin cd -- ./$target
end
