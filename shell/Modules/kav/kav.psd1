# The module kav: `kav WORD` goes to a directory below this one by part of
# its name. In a folder of $env:PSModulePath it loads itself when kav is
# first typed (or completed).
@{
  RootModule = 'kav.psm1'
  ModuleVersion = '0.1.0'
  GUID = '5d0c6c2e-8f0e-4c53-9a4e-6b8f1d2a7c41'
  Author = 'the kav developers'
  Description = 'kav WORD goes to a directory below this one whose name contains WORD, asking which one when there are several.'
  PowerShellVersion = '5.1'
  CompatiblePSEditions = @('Desktop', 'Core')
  FunctionsToExport = @('kav')
  CmdletsToExport = @()
  VariablesToExport = @()
  AliasesToExport = @()
}
