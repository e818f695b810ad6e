# kav for PowerShell, from a $PROFILE that dot-sources this file:
#
#   . /usr/local/share/kav/kav.ps1            # or: . C:\Tools\kav\kav.ps1
#
# It imports the module kav from beside it (Modules\kav in the zip and the
# checkout, ../powershell/Modules/kav in an install tree), which defines
# `kav`; where the module's folder is in $env:PSModulePath, no line is
# needed at all. Leaves nothing else behind.
& {
  # This file's own folder, where it really lies (a link's target, where
  # .NET can tell).
  $file = $PSCommandPath
  $resolve = [System.IO.File].GetMethod('ResolveLinkTarget', [type[]] @([string], [bool]))
  if ($null -ne $resolve -and $null -ne $resolve.Invoke($null, @($file, $true))) {
    $file = $resolve.Invoke($null, @($file, $true)).FullName
  }
  $folder = [System.IO.Path]::GetDirectoryName($file)
  foreach ($module in @([System.IO.Path]::Combine($folder, 'Modules', 'kav', 'kav.psd1'),
      [System.IO.Path]::Combine($folder, '..', 'powershell', 'Modules', 'kav', 'kav.psd1'))) {
    if ([System.IO.File]::Exists($module)) {
      Microsoft.PowerShell.Core\Import-Module -Name ([System.IO.Path]::GetFullPath($module)) -Global -Force
      break
    }
  }
}
