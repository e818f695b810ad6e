# Completion for kav in fish: `kav WORD<Tab>` offers what kav_choose answers
# for the command as typed: the names of the directories that `kav WORD`
# would list, shallowest first, within the options typed before, or the
# options, with what each does, where an option may stand. fish quotes each
# name itself as it puts it on the line; a name that begins with "-" is
# offered only after a "--", since fish puts one word on the line. No file
# names. Installed in fish's vendor_completions.d, and loaded by kav.fish
# too, whose __kav_finder it uses to find kav_choose. Defines the function
# __kav_complete, nothing else.

function __kav_complete
    set -l finder
    if builtin functions -q __kav_finder
        set finder (__kav_finder)
    else
        set finder (command -s kav_choose)
    end
    builtin test -n "$finder"; or return
    command $finder --complete fish (commandline -cp | string collect) 2>/dev/null
end

complete -c kav -f -a '(__kav_complete)'
