# kav for PowerShell: pwsh 7 on Linux, macOS and Windows, and Windows
# PowerShell 5.1. Dot-source it from $PROFILE:
#
#   . /usr/local/share/kav/kav.ps1            # or: . C:\Tools\kav\kav.ps1
#
# and then `kav WORD...` goes to a directory below the current one whose
# name contains WORD, asking which one when there are several. The search is
# kav_choose's; this file only finds it and changes the location, which a
# child process cannot do for the shell. Defines the function kav, its
# argument completer and the helpers _kav_finder, _kav_real_path, _kav_run
# and _kav_quote, nothing else. It keeps to the syntax that
# Windows PowerShell 5.1 knows too, and holds under Set-StrictMode -Version
# Latest. Cmdlets are called by their module's name, so that a user's alias
# or function of the same name (cd, Set-Location) is never the one run.

# The path that `path` names, symbolic links followed (a dotfile manager's
# link to the installed file, say).
function _kav_real_path([string] $path) {
  for ($hop = 0; $hop -lt 40; $hop++) {
    $item = Microsoft.PowerShell.Management\Get-Item -LiteralPath $path -Force -ErrorAction Ignore
    if ($null -eq $item -or [string] $item.LinkType -ne 'SymbolicLink') { break }
    $target = [string] @($item.Target)[0]
    if (-not [System.IO.Path]::IsPathRooted($target)) {
      $target = [System.IO.Path]::Combine([System.IO.Path]::GetDirectoryName($path), $target)
    }
    $path = $target
  }
  $path
}

# The path of kav_choose, or nothing: $env:KAV_CHOOSE, else beside this
# file (in the zip's folder on Windows; elsewhere in the install tree or
# the checkout it belongs to), else on PATH, as the other companions look.
function _kav_finder {
  if ($env:KAV_CHOOSE) { return $env:KAV_CHOOSE }
  $name = 'kav_choose'
  $beside = @()
  $file = $MyInvocation.MyCommand.ScriptBlock.File
  if ($file) { $here = [System.IO.Path]::GetDirectoryName((_kav_real_path $file)) }
  if ([System.Environment]::OSVersion.Platform -eq 'Win32NT') {
    $name = 'kav_choose.exe'
    if ($file) { $beside = @([System.IO.Path]::Combine($here, $name)) }
  } elseif ($file) {
    $beside = @([System.IO.Path]::Combine($here, '..', '..', 'bin', $name), [System.IO.Path]::Combine($here, '..', 'build', $name))
  }
  foreach ($path in $beside) {
    if ([System.IO.File]::Exists($path)) { return [System.IO.Path]::GetFullPath($path) }
  }
  $found = @(Microsoft.PowerShell.Core\Get-Command -Name $name -CommandType Application -TotalCount 1 -ErrorAction Ignore)
  if ($found.Count -gt 0) { return $found[0].Path }
}

# `word` quoted for a program's command line as Windows splits it, for
# Windows PowerShell 5.1, whose .NET takes the command line as one string:
# backslashes doubled where a quote follows, quotes escaped, the whole
# between quotes.
function _kav_quote([string] $word) {
  '"' + ($word -replace '(\\*)"', '$1$1\"' -replace '(\\+)$', '$1$1') + '"'
}

# Runs kav_choose with `words` exactly, in the file system's location (where
# the path it prints starts), with the console as its standard input and
# error, and returns what it printed on standard output, read as UTF-8.
# With `status`, its exit status goes into $LASTEXITCODE, also when Ctrl-C
# stops the function: kav_choose ends on Ctrl-C by itself, after removing
# its temporary directory, and is waited for here, where PowerShell would
# kill a native command it runs itself at once. The console's encoding is
# UTF-8 meanwhile, in which kav_choose.exe then writes the path and the
# picker shows the pages, and afterwards the user's again.
function _kav_run([string] $finder, [string[]] $words, [bool] $status) {
  $info = [System.Diagnostics.ProcessStartInfo]::new($finder)
  $info.UseShellExecute = $false
  $info.RedirectStandardOutput = $true
  $info.StandardOutputEncoding = [System.Text.UTF8Encoding]::new($false)
  $info.WorkingDirectory = (Microsoft.PowerShell.Management\Get-Location -PSProvider FileSystem).ProviderPath
  if ([System.Environment]::OSVersion.Platform -ne 'Win32NT') {
    # PowerShell leaves $env:PWD where it started: kav_choose is told where
    # it runs, as other shells tell it, so that it hands back a path
    # relative to here unless this directory was replaced meanwhile.
    $info.Environment['PWD'] = $info.WorkingDirectory
  }
  if ($null -ne $info.PSObject.Properties['ArgumentList']) {
    foreach ($word in $words) { $info.ArgumentList.Add($word) }
  } else {
    $info.Arguments = @(foreach ($word in $words) { _kav_quote $word }) -join ' '
  }
  $encoding = [Console]::OutputEncoding
  $process = $null
  try {
    [Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false)
    $process = [System.Diagnostics.Process]::Start($info)
    $process.StandardOutput.ReadToEnd()
  } finally {
    if ($null -ne $process) {
      $process.WaitForExit()
      if ($status) { $global:LASTEXITCODE = $process.ExitCode }
      $process.Dispose()
    }
    [Console]::OutputEncoding = $encoding
  }
}

# The words as kav hands them on to kav_choose. PowerShell takes a `--` of
# its own and hands on what follows it as plain words, while it marks an
# option typed as -x with its name (and never one that begins with --):
# $marked tells which word came marked. So a `--` goes back in before the
# first word that begins with a dash and came unmarked, such as the -x of
# `kav -- -x`, if it still stands among the options: after nothing but
# options and what follows each. $typed: the words are those of the
# command line as typed (as the completer sees them), where PowerShell's
# own `--` still stands, and ends the options. Options: whether an option
# may still follow.
function _kav_handed_on([string[]] $words, [object[]] $marked, [bool] $typed) {
  $handed = @()
  $options = $true
  $afterOption = $false
  for ($at = 0; $at -lt $words.Count; $at++) {
    $word = $words[$at]
    if ($typed -and $options -and $word -eq '--') {
      $handed += '--'
      $options = $false
      continue
    }
    $option = $word.StartsWith('--') -or [bool] $marked[$at]
    if ($options -and -not $option) {
      if ($word.StartsWith('-')) {
        $handed += '--'
        $options = $false
      } elseif (-not $afterOption) {
        $options = $false
      }
    }
    $afterOption = $option
    $handed += $word
  }
  return @{ Words = $handed; Options = $options }
}

function kav {
  # Each word as text, whatever PowerShell made of it.
  $words = @(foreach ($word in $args) { [string] $word })
  $finder = _kav_finder
  if (-not $finder) {
    if ([System.Environment]::OSVersion.Platform -eq 'Win32NT') {
      [Console]::Error.WriteLine('kav: cannot find kav_choose.exe: put it beside kav.ps1 or on PATH, or set KAV_CHOOSE to its path')
    } else {
      [Console]::Error.WriteLine('kav: cannot find kav_choose: put it on PATH or set KAV_CHOOSE to its path')
    }
    $global:LASTEXITCODE = 127
    return
  }
  $marked = @(for ($at = 0; $at -lt $words.Count; $at++) {
      $null -ne $args[$at] -and $null -ne $args[$at].PSObject.Properties['<CommandParameterName>']
    })
  $arguments = (_kav_handed_on $words $marked $false).Words
  $help = $arguments.Count -gt 0 -and @('-h', '--help', '--version') -contains $arguments[0]
  # kav_choose hands back the identity of the directory to go to and a line
  # feed before its path, relative to here or (on POSIX) absolute.
  $identity = -not $help
  # PowerShell's strings hold text alone, and on POSIX its file system
  # provider reads *, ? and \ in a path as a wildcard or a separator even
  # with -LiteralPath: kav_choose leaves such paths out, and says so.
  $target = _kav_run $finder (@('--pwsh') + @(if ($identity) { '--identity' }) + $arguments) $true
  if ($help) {
    if ($target) { return $target.TrimEnd("`r`n") -split "`r?`n" }
    return
  }
  if ($LASTEXITCODE -ne 0 -or -not $target) { return }
  $id = ''
  if ($identity) {
    $id, $target = $target -split "`n", 2
    if (-not $target) { return }
  }
  # Where kav_choose ran, in PowerShell's own words (a drive of the user's
  # stays that drive); -LiteralPath, so that [ and ] in a name are only
  # those characters.
  if (-not ($identity -and $target.StartsWith('/'))) {
    $here = (Microsoft.PowerShell.Management\Get-Location -PSProvider FileSystem).Path
    $separator = [string] [System.IO.Path]::DirectorySeparatorChar
    if (-not $here.EndsWith($separator)) { $here += $separator }
    $target = $here + $target
  }
  Microsoft.PowerShell.Management\Set-Location -LiteralPath $target
  if (-not $?) {
    $global:LASTEXITCODE = 1
    return
  }
  if (-not $identity) { return }
  # A link swapped in, or a directory renamed and replaced, since the
  # listing would have taken us elsewhere: then back (as Set-Location -
  # does, so that the way back stays as it was before kav), and say so.
  $null = _kav_run $finder @('--is-here', $id) $true
  if ($LASTEXITCODE -ne 0) {
    Microsoft.PowerShell.Management\Set-Location -Path '-' -ErrorAction Ignore
    $global:LASTEXITCODE = 1
  }
}

# kav WORD<Tab>: the names of the directories that `kav WORD` would list
# (with earlier words typed, those of `kav EARLIER... WORD`), shallowest
# first, as kav_choose finds them, each quoted as PowerShell reads it back;
# kav -<Tab>: the options.
Microsoft.PowerShell.Core\Register-ArgumentCompleter -Native -CommandName kav -ScriptBlock {
  param($wordToComplete, $commandAst, $cursorPosition)
  # What is typed before the word, as kav would hand it on.
  $typed = @()
  $marked = @()
  foreach ($element in @($commandAst.CommandElements | Microsoft.PowerShell.Utility\Select-Object -Skip 1)) {
    if ($element.Extent.EndOffset -ge $cursorPosition -and $wordToComplete -ne '') { break }
    $word = $element.Extent.Text
    if ($element -is [System.Management.Automation.Language.StringConstantExpressionAst] -or
      $element -is [System.Management.Automation.Language.ExpandableStringExpressionAst]) {
      $word = [string] $element.Value
    }
    $typed += $word
    $marked += $element -is [System.Management.Automation.Language.CommandParameterAst]
  }
  $handed = _kav_handed_on $typed $marked $true
  $earlier = $handed.Words
  $options = $handed.Options
  # The word as typed so far, without the quote it may begin with.
  $current = [string] $wordToComplete
  if ($current -match "^['\u2018-\u201B]") {
    $current = $current.Substring(1) -replace "(['\u2018-\u201B])['\u2018-\u201B]", '$1'
    $current = $current -replace "['\u2018-\u201B]$", ''
  } elseif ($current.StartsWith('"')) {
    $current = $current.Substring(1) -replace '"$', ''
  }
  $finder = _kav_finder
  if (-not $finder) { return }
  # kav_choose offers option names where an option may stand, and names of
  # directories elsewhere; at most as many as a listing can sensibly show.
  $names = @((_kav_run $finder (@('--pwsh', '--complete', '100') + $earlier + @($current)) $false) -split "`r?`n" |
      Microsoft.PowerShell.Core\Where-Object { $_ -ne '' })
  if ($options -and $current.StartsWith('-')) {
    foreach ($option in $names) {
      [System.Management.Automation.CompletionResult]::new($option, $option, 'ParameterName', $option)
    }
    return
  }
  foreach ($name in $names) {
    # Bare only where PowerShell reads it back as that text: no number, no
    # variable, no operator.
    $text = $name
    if ($name -notmatch '^[\p{L}_][\p{L}\p{Nd}_.-]*$') {
      $text = "'" + ($name -replace "['\u2018-\u201B]", '$0$0') + "'"
    }
    [System.Management.Automation.CompletionResult]::new($text, $name, 'ParameterValue', $name)
  }
}
