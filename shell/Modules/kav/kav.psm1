# kav for PowerShell: pwsh 7 on Linux, macOS and Windows, and Windows
# PowerShell 5.1. A module: in a folder of $env:PSModulePath it loads itself
# the first time `kav` is typed; elsewhere, `Import-Module` it (with its
# folder's path) from $PROFILE.
#
# `kav WORD...` goes to a directory below the current one whose name
# contains WORD, asking which one when there are several. kav_choose
# decides everything: this module only finds it, relays what it says and
# changes the location, which a child process cannot do for the shell.
# kav is an advanced function, for PowerShell's own failure: after one, $?
# is False and && stops, as after a program's. Exports the function kav and
# registers its argument completer, nothing else. It keeps to the syntax that Windows PowerShell 5.1 knows too, and
# holds under Set-StrictMode -Version Latest. Cmdlets are called by their
# module's name, so that a user's alias or function of the same name (cd,
# Set-Location) is never the one run.

# The path that `path` names, symbolic links followed (a dotfile manager's
# link to the installed folder, say), where .NET can tell (pwsh 7).
function _kav_real_path([string] $path) {
  $method = [System.IO.File].GetMethod('ResolveLinkTarget', [type[]] @([string], [bool]))
  if ($null -eq $method) { return $path }
  $target = $method.Invoke($null, @($path, $true))
  if ($null -eq $target) { return $path }
  $target.FullName
}

# This module's folder, where it really lies.
$script:kav_home = [System.IO.Path]::GetDirectoryName((_kav_real_path $PSCommandPath))
$script:kav_windows = [System.Environment]::OSVersion.Platform -eq 'Win32NT'

# The path of kav_choose, or nothing: $env:KAV_CHOOSE, else beside this
# module (the zip's folder on Windows, whose Modules\kav it is; elsewhere
# the install tree's bin, from share/powershell/Modules/kav, or the
# checkout's build), else on PATH, as the other companions look.
function _kav_finder {
  if ($env:KAV_CHOOSE) { return $env:KAV_CHOOSE }
  $name = 'kav_choose'
  $beside = @([System.IO.Path]::Combine($script:kav_home, '..', '..', '..', '..', 'bin', $name),
    [System.IO.Path]::Combine($script:kav_home, '..', '..', '..', 'build', $name))
  if ($script:kav_windows) {
    $name = 'kav_choose.exe'
    $beside = @([System.IO.Path]::Combine($script:kav_home, '..', '..', $name))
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
# error, and returns what it printed on standard output, read as UTF-8, and
# its exit status. With `status`, that status goes into $LASTEXITCODE, also
# when Ctrl-C stops the function: kav_choose ends on Ctrl-C by itself, after
# removing its temporary directory, and is waited for here, where
# PowerShell would kill a native command it runs itself at once. The
# console's encoding is UTF-8 meanwhile, in which kav_choose.exe then writes
# and the picker shows the pages, and afterwards the user's again.
function _kav_run([string] $finder, [string[]] $words, [bool] $status) {
  $info = [System.Diagnostics.ProcessStartInfo]::new($finder)
  $info.UseShellExecute = $false
  $info.RedirectStandardOutput = $true
  $info.StandardOutputEncoding = [System.Text.UTF8Encoding]::new($false)
  $info.WorkingDirectory = (Microsoft.PowerShell.Management\Get-Location -PSProvider FileSystem).ProviderPath
  if (-not $script:kav_windows) {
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
    $output = $process.StandardOutput.ReadToEnd()
    $process.WaitForExit()
    @{ Output = $output; Status = $process.ExitCode }
  } finally {
    if ($null -ne $process) {
      $process.WaitForExit()
      if ($status) { $global:LASTEXITCODE = $process.ExitCode }
      $process.Dispose()
    }
    [Console]::OutputEncoding = $encoding
  }
}

# What kav_choose said, a line at a time, each after a sign of what it is
# for: ">" a line of kav's own output (the help), "!" a message for the
# error stream, "=" the identity of the directory to go to (none for a
# lone path on Windows), "@" its path, relative to here or absolute.
function _kav_said([string] $output) {
  $said = @{ Shown = @(); Messages = @(); Identity = ''; Path = $null }
  foreach ($line in ($output -split "`r?`n")) {
    if ($line.Length -eq 0) { continue }
    $text = $line.Substring(1)
    switch -CaseSensitive ($line.Substring(0, 1)) {
      '>' { $said.Shown += $text }
      '!' { $said.Messages += $text }
      '=' { $said.Identity = $text }
      '@' { $said.Path = $text }
    }
  }
  $said
}

# The words as typed. PowerShell takes a `--` of its own, and one of its
# common parameters for a letter such as -d (-Debug) or -v (-Verbose),
# and hands on the rest: the command's syntax tree, where kav was called,
# tells where they stood, and they go back in, a `--` as kav_choose reads
# it. A parameter of PowerShell's own that was typed whole (-Verbose,
# -ErrorAction Stop) stays PowerShell's.
function _kav_typed([string[]] $words, $where, [System.Management.Automation.InvocationInfo] $invocation) {
  if ($null -eq $where -or $null -eq $invocation) { return $words }
  $tokens = $null
  $errors = $null
  $tree = [System.Management.Automation.Language.Parser]::ParseInput($where.Text, [ref] $tokens, [ref] $errors)
  $line = $invocation.ScriptLineNumber - $where.StartLineNumber + 1
  $column = $invocation.OffsetInLine
  if ($line -eq 1) { $column -= $where.StartColumnNumber - 1 }
  $command = $tree.Find({
      param($node)
      $node -is [System.Management.Automation.Language.CommandAst] -and
      $node.Extent.StartLineNumber -eq $line -and $node.Extent.StartColumnNumber -eq $column
    }, $true)
  if ($null -eq $command) { return $words }
  $elements = @($command.CommandElements)
  foreach ($element in $elements) {
    # A splatted array hands on as many words as it holds: no telling.
    if ($element -is [System.Management.Automation.Language.VariableExpressionAst] -and $element.Splatted) {
      return $words
    }
  }
  $typed = @()
  $at = 0
  for ($index = 1; $index -lt $elements.Count; $index++) {
    $element = $elements[$index]
    $next = $null
    if ($at -lt $words.Count) { $next = $words[$at] }
    if ($element -is [System.Management.Automation.Language.CommandParameterAst]) {
      $text = $element.Extent.Text
      if ($text -eq '--' -or ($next -cne $text -and $element.ParameterName.Length -eq 1)) {
        # Taken by PowerShell: PowerShell's `--` never reaches a command.
        $typed += $text
      } elseif ($next -ceq $text) {
        $typed += $next
        $at++
      } elseif ($null -eq $element.Argument -and $index + 1 -lt $elements.Count) {
        # PowerShell's own, and the value it took, if any.
        $value = $elements[$index + 1]
        if ($value -is [System.Management.Automation.Language.StringConstantExpressionAst] -and $value.Value -cne $next) {
          $index++
        }
      }
    } elseif ($at -lt $words.Count) {
      $typed += $next
      $at++
    }
  }
  for (; $at -lt $words.Count; $at++) { $typed += $words[$at] }
  $typed
}

# Whether the file at `path` may be run: on POSIX, whether a mode bit
# says so, where this .NET tells the mode.
function _kav_runnable([string] $path) {
  if ($script:kav_windows) { return $true }
  $mode = [System.IO.File].GetMethod('GetUnixFileMode', [type[]] @([string]))
  if ($null -eq $mode) { return $true }
  $run = [System.IO.UnixFileMode]'UserExecute, GroupExecute, OtherExecute'
  ($mode.Invoke($null, @($path)) -band $run) -ne 0
}

function _kav_error([string] $message) {
  $exception = [System.Exception]::new($message)
  [System.Management.Automation.ErrorRecord]::new($exception, 'kav', [System.Management.Automation.ErrorCategory]::NotSpecified, $null)
}

# LocationChangedAction, as PowerShell would run it for a change from
# `before` to here; false when this PowerShell cannot be asked so.
function _kav_location_changed($action, $state, $before) {
  $flags = [System.Reflection.BindingFlags]'NonPublic, Public, Instance'
  $kinds = [type[]] @([System.Management.Automation.SessionState], [System.Management.Automation.PathInfo],
    [System.Management.Automation.PathInfo])
  $make = [System.Management.Automation.LocationChangedEventArgs].GetConstructor($flags, $null, $kinds, $null)
  if ($null -eq $make) { return $false }
  if ($null -ne $action) {
    $parts = [object[]] @($state, $before.PSObject.BaseObject, $state.Path.CurrentLocation)
    $action.Invoke([runspace]::DefaultRunspace, $make.Invoke($parts))
  }
  $true
}

function kav {
  <#
  .SYNOPSIS
  Go to a directory below this one whose name contains WORD, in any case.

  .DESCRIPTION
  kav WORD goes to a directory below the current one whose name contains
  WORD, in any case. With several WORDs, the last is in the directory's own
  name and each earlier one, in the order given, in a directory above it. A
  WORD with slashes stands for names next to each other (crates/bevy_pbr),
  and a lone WORD that is a path (../x, ./x, /x, ~, ., ..) is entered as
  Set-Location would enter it. Without WORD, every directory below is a
  candidate. Hidden directories and symbolic links are passed over unless
  -H and -L ask for them; a search that finds nothing says when they hold a
  match.

  One candidate is entered at once. Several are shown ten at a time, the
  shallowest first; at the * prompt, a digit and Enter goes to the directory
  shown under it, Enter alone shows the next ten, and q (or Ctrl-D, or
  Ctrl-C) stays.

  Options may stand anywhere before a --, and kav -h lists them all: -d N
  looks N levels down at most, -x stays on this file system, -H goes into
  hidden directories, -L follows symbolic links (each directory once), -1
  goes to the first candidate without a page, --skip NAME does not go into
  directories named NAME, --no-skip goes into node_modules too, and -- ends
  the options, so that kav -- -x looks for "-x". $env:KAV_OPTIONS
  holds options taken before those typed. Tab completes the names kav would
  list, and the options from a --; after a single dash it is PowerShell's
  own. A word that begins with a dash and is the start of one of
  PowerShell's own parameters (-e, -o, -i, -w, -p) goes after a --.

  The status is in $LASTEXITCODE: 0 gone there, 1 no candidate or you
  stayed, 2 a usage error, 127 a part of kav not found, 130 Ctrl-C. When it
  is not 0, $? is False (so && stops), and what kav says is on the error
  stream (2>$null, 2>&1).

  .PARAMETER Words
  The words to look for, and options anywhere before a --.

  .EXAMPLE
  kav src
  Goes to the directory named src below here, or asks which one.

  .EXAMPLE
  kav parser src
  Goes to a src that lies below a parser.

  .EXAMPLE
  kav -d 2 -- -x
  Looks two levels down at most for a name that holds "-x".

  .LINK
  kav -h

  .LINK
  man kav
  #>
  [CmdletBinding(PositionalBinding = $false)]
  param(
    [Parameter(ValueFromRemainingArguments = $true, DontShow = $true)]
    [string[]] $Words
  )
  if ($null -eq $Words) { $Words = @() }
  # Where kav was called: the statement, as the call stack holds it.
  $frames = @(Microsoft.PowerShell.Utility\Get-PSCallStack)
  $where = $null
  if ($frames.Count -gt 1) { $where = $frames[1].Position }
  $typed = @(_kav_typed $Words $where $MyInvocation)
  $finder = _kav_finder
  $why = ''
  if ($env:KAV_CHOOSE) {
    # What KAV_CHOOSE names must be a program we can run; say which it is.
    if ([System.IO.Directory]::Exists($env:KAV_CHOOSE)) {
      $why = 'Is a directory'
    } elseif (-not [System.IO.File]::Exists($env:KAV_CHOOSE)) {
      $why = 'No such file or directory'
    } elseif (-not (_kav_runnable $env:KAV_CHOOSE)) {
      $why = 'Permission denied'
    }
  } elseif (-not $finder) {
    $name = 'kav_choose'
    if ($script:kav_windows) { $name = 'kav_choose.exe' }
    $global:LASTEXITCODE = 127
    $PSCmdlet.WriteError((_kav_error "cannot find ${name}: put it on PATH or set KAV_CHOOSE to its path"))
    return
  }
  $result = $null
  if (-not $why) {
    try {
      $result = _kav_run $finder (@('--shell', 'pwsh') + $typed) $true
    } catch [System.Management.Automation.MethodInvocationException] {
      $why = $_.Exception.InnerException.Message
    }
  }
  if ($why) {
    $global:LASTEXITCODE = 127
    $PSCmdlet.WriteError((_kav_error "cannot run KAV_CHOOSE='$($env:KAV_CHOOSE)': $why"))
    return
  }
  $said = _kav_said $result.Output
  $global:LASTEXITCODE = $result.Status
  if ($result.Status -ne 0) {
    # A failure, as PowerShell's own: on the error stream, and $? is False.
    foreach ($message in $said.Messages) { $PSCmdlet.WriteError((_kav_error $message)) }
    if ($said.Messages.Count -eq 0) {
      $ErrorActionPreference = 'SilentlyContinue'
      $PSCmdlet.WriteError((_kav_error "kav_choose ended with status $($result.Status)"))
    }
    return
  }
  # A note on a success stops nothing.
  foreach ($message in $said.Messages) {
    Microsoft.PowerShell.Utility\Write-Error -ErrorRecord (_kav_error $message) -ErrorAction Continue
  }
  if ($null -eq $said.Path) { return $said.Shown }
  # Where kav_choose ran, in PowerShell's own words (a drive of the user's
  # stays that drive); -LiteralPath, so that [ and ] in a name are only
  # those characters.
  $target = $said.Path
  if (-not $target.StartsWith('/')) {
    $here = (Microsoft.PowerShell.Management\Get-Location -PSProvider FileSystem).Path
    $separator = [string] [System.IO.Path]::DirectorySeparatorChar
    if (-not $here.EndsWith($separator)) { $here += $separator }
    $target = $here + $target
  }
  # LocationChangedAction waits until kav_choose has confirmed the
  # directory, where this PowerShell lets it be run afterwards.
  $before = $PSCmdlet.SessionState.Path.CurrentLocation
  $changed = $ExecutionContext.InvokeCommand.LocationChangedAction
  $held = $said.Identity -and $null -ne $changed -and (_kav_location_changed $null $PSCmdlet.SessionState $before)
  $confirmed = $false
  if ($held) { $ExecutionContext.InvokeCommand.LocationChangedAction = $null }
  try {
    # In the caller's session state, whose history `Set-Location -` goes
    # back through (a module has a history of its own).
    $location = $PSCmdlet.SessionState.Path
    try {
      $null = $location.SetLocation([System.Management.Automation.WildcardPattern]::Escape($target))
    } catch {
      $global:LASTEXITCODE = 1
      $PSCmdlet.WriteError((_kav_error $_.Exception.InnerException.Message))
      return
    }
    if (-not $said.Identity) { return }
    # A link swapped in, or a directory renamed and replaced, since the
    # listing would have taken us elsewhere: then back (as Set-Location -
    # does, so that the way back stays as it was before kav), and say so.
    $check = _kav_run $finder @('--shell', 'pwsh', '--is-here', $said.Identity) $true
    if ($check.Status -ne 0) {
      try { $null = $location.SetLocation('-') } catch { $null = $_ }
      $global:LASTEXITCODE = 1
      foreach ($message in (_kav_said $check.Output).Messages) { $PSCmdlet.WriteError((_kav_error $message)) }
      return
    }
    $confirmed = $true
  } finally {
    if ($held) { $ExecutionContext.InvokeCommand.LocationChangedAction = $changed }
  }
  if ($held -and $confirmed) { $null = _kav_location_changed $changed $PSCmdlet.SessionState $before }
}

# kav WORD<Tab>: what kav_choose answers for the command as typed up to the
# cursor, each name as PowerShell is to put it on the line (in place of the
# whole word) and each option with what it does; never PowerShell's own file
# names, which kav would not take.
Microsoft.PowerShell.Core\Register-ArgumentCompleter -Native -CommandName kav -ScriptBlock {
  param($wordToComplete, $commandAst, $cursorPosition)
  $finder = _kav_finder
  if (-not $finder) { return }
  $text = $commandAst.Extent.Text
  $upto = $cursorPosition - $commandAst.Extent.StartOffset
  if ($upto -le $text.Length) {
    $text = $text.Substring(0, $upto)
  } else {
    $text += ' ' * ($upto - $text.Length)
  }
  $answer = (_kav_run $finder @('--complete', 'pwsh', $text) $false).Output
  foreach ($entry in ($answer -split "`r?`n")) {
    if ($entry.Length -eq 0) { continue }
    $fields = $entry -split "`t", 3
    $kind = 'ParameterValue'
    $tip = $fields[1]
    if ($fields.Count -gt 2 -and $fields[2]) {
      $kind = 'ParameterName'
      $tip = $fields[2]
    }
    [System.Management.Automation.CompletionResult]::new($fields[0], $fields[1], $kind, $tip)
  }
}

Microsoft.PowerShell.Core\Export-ModuleMember -Function kav
