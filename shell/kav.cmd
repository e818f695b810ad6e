@echo off
rem kav WORD...: go to a directory below this one whose name contains WORD,
rem in any case; with several words, the last is in the directory's own
rem name and each earlier one in a directory above it. One candidate is
rem entered at once; several are shown ten at a time by kav_picker.exe. The
rem search is kav_choose.exe's; this file only finds it and changes
rem directory, which no program can do for cmd.
rem
rem The chosen path only ever travels in a for-loop variable, which cmd never
rem parses again, so ^, &, %, ( and ) in a name mean nothing here. A caller
rem with delayed expansion on would expand a ! in it, so kav_choose.exe is
rem told, and leaves such paths out rather than let cmd enter another one.
setlocal
rem In the caller's own state, "!!" is empty only with delayed expansion on.
set "kav_flag="
if "!!"=="" set "kav_flag=--cmd-delayed-expansion"
setlocal EnableExtensions DisableDelayedExpansion

rem %KAV_CHOOSE%, else beside this file, else on PATH. The names of our own
rem variables differ from those a user sets, which cmd compares in any case.
set "kav_exe="
if defined KAV_CHOOSE set "kav_exe=%KAV_CHOOSE%"
if not defined kav_exe if exist "%~dp0kav_choose.exe" set "kav_exe=%~dp0kav_choose.exe"
if not defined kav_exe for %%P in (kav_choose.exe) do set "kav_exe=%%~$PATH:P"
if not defined kav_exe (
  >&2 echo kav: cannot find kav_choose.exe: put it beside kav.cmd or on PATH, or set KAV_CHOOSE to its path
  exit /b 9009
)

rem An option goes to kav_choose.exe as it is, which shows the usage, the
rem version or what is wrong, with the status that goes with it.
if "%~1"=="/?" goto :kav_help
set "kav_first=.%~1"
set "kav_words=--"
if "%kav_first%"==".--" set "kav_words="
if not "%kav_first%"==".--" if "%kav_first:~0,2%"==".-" goto :kav_option

rem The change of directory must outlive endlocal; the path is only ever in
rem %%Q. Nothing comes out when there is nothing to enter. The command
rem begins with @, not a quote, so that Windows' cmd /c strips no quotes from
rem it and Wine's, which never does, reads it the same. Wine's cmd runs what
rem follows || even after a cd that worked, so errorlevel is asked. (Wine's
rem cmd also expands a %Q inside the path again, and fails; Q is no hex
rem digit, which a name holds after a % more often than any other letter.)
for /f "eol=: delims=" %%Q in ('@"%kav_exe%" %kav_flag% %kav_words% %*') do (
  endlocal
  endlocal
  (call )
  cd /d "%%Q"
  if errorlevel 1 exit /b 1
  exit /b 0
)
exit /b 1

:kav_help
"%kav_exe%" --help
exit /b %errorlevel%

:kav_option
"%kav_exe%" %*
exit /b %errorlevel%
