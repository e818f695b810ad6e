@echo off
rem kav NAME: go to a directory below this one whose name contains NAME, in
rem any case. One candidate is entered at once; several are shown by
rem kav_picker.exe, ten at a time, to pick one from. Keep kav.cmd and
rem kav_picker.exe together in a folder on PATH.
rem
rem A directory's name only ever travels in a for-loop variable, which cmd
rem never parses again, so &, ^, %, !, ( and ) in a name mean nothing here.
setlocal EnableExtensions DisableDelayedExpansion

if "%~1"=="/?" goto :kav_usage
if "%~1"=="-h" goto :kav_usage
if "%~1"=="--help" goto :kav_usage
if not "%~2"=="" (
  >&2 echo kav: give at most one NAME
  exit /b 2
)
set "kav_name=%~1"

rem A private folder for the picker's two files, removed at the end.
set /a kav_try=0
:kav_make_folder
set /a kav_try+=1
if %kav_try% gtr 100 (
  >&2 echo kav: cannot make a folder in %%TEMP%%
  exit /b 1
)
set "kav_work=%TEMP%\kav.%RANDOM%%RANDOM%"
if exist "%kav_work%" goto :kav_make_folder
md "%kav_work%" 2>nul
if not exist "%kav_work%\" goto :kav_make_folder
set "kav_list=%kav_work%\kav_dirs_found.txt"
set "kav_status=1"
set "kav_target="

rem Where dir can leave symbolic links and junctions out, it does.
set "kav_dirs=/ad"
md "%kav_work%\probe"
dir /b /a:d-l "%kav_work%" >nul 2>&1
if not errorlevel 1 set "kav_dirs=/a:d-l"
rd "%kav_work%\probe"

rem Level by level, so that the shallowest candidates come first. A name
rem that begins with a dot is neither listed nor entered: "eol=." drops it.
type nul > "%kav_list%"
dir /b %kav_dirs% /o:n "*%kav_name%*" > "%kav_work%\match.txt" 2>nul
for /f "usebackq eol=. delims=" %%N in ("%kav_work%\match.txt") do >> "%kav_list%" echo:%%N
dir /b %kav_dirs% /o:n > "%kav_work%\below.txt" 2>nul
type nul > "%kav_work%\next.txt"
for /f "usebackq eol=. delims=" %%N in ("%kav_work%\below.txt") do >> "%kav_work%\next.txt" echo:%%N
set /a kav_level=1
:kav_next_level
set /a kav_level+=1
rem Where links cannot be left out, a loop of them must still end.
if %kav_level% gtr 64 goto :kav_found
move /y "%kav_work%\next.txt" "%kav_work%\level.txt" >nul
type nul > "%kav_work%\next.txt"
rem Wine's cmd drops what follows in a block after a for /f that takes no
rem line, so each such loop stands last in its block.
for /f "usebackq eol=: delims=" %%F in ("%kav_work%\level.txt") do (
  dir /b %kav_dirs% /o:n "%%F\*%kav_name%*" > "%kav_work%\match.txt" 2>nul
  for /f "usebackq eol=. delims=" %%N in ("%kav_work%\match.txt") do >> "%kav_list%" echo:%%F\%%N
)
for /f "usebackq eol=: delims=" %%F in ("%kav_work%\level.txt") do (
  dir /b %kav_dirs% /o:n "%%F" > "%kav_work%\below.txt" 2>nul
  for /f "usebackq eol=. delims=" %%N in ("%kav_work%\below.txt") do >> "%kav_work%\next.txt" echo:%%F\%%N
)
rem Leaving a loop by goto would keep its file open, so the loop only notes.
set "kav_more="
for /f "usebackq eol=: delims=" %%F in ("%kav_work%\next.txt") do set "kav_more=1"
if defined kav_more goto :kav_next_level
:kav_found

set /a kav_count=0
for /f "usebackq eol=: delims=" %%L in ("%kav_list%") do set /a kav_count+=1
if %kav_count%==0 (
  if defined kav_name (
    >&2 echo kav: no directory below here has "%~1" in its name
  ) else (
    >&2 echo kav: no directory below here
  )
  goto :kav_end
)
if %kav_count%==1 (
  set "kav_status=0"
  set "kav_target=%kav_list%"
  goto :kav_end
)

set "kav_picker="
if defined KAV_PICKER set "kav_picker=%KAV_PICKER%"
if not defined kav_picker if exist "%~dp0kav_picker.exe" set "kav_picker=%~dp0kav_picker.exe"
if not defined kav_picker for %%P in (kav_picker.exe) do set "kav_picker=%%~$PATH:P"
if not defined kav_picker (
  >&2 echo kav: cannot find kav_picker.exe: put it beside kav.cmd or on PATH, or set KAV_PICKER
  set "kav_status=9009"
  goto :kav_end
)
pushd "%kav_work%"
"%kav_picker%"
set "kav_status=%errorlevel%"
popd
if "%kav_status%"=="0" set "kav_target=%kav_work%\kav_dir_selected.txt"
if not "%kav_status%"=="0" if not "%kav_status%"=="1" >&2 echo kav: kav_picker failed with status %kav_status%

:kav_end
rem The change of directory must outlive endlocal, and the picked name must
rem stay in a loop variable: both happen in this one block, whose variables
rem were all expanded before endlocal ran. The folder goes only after the
rem loop, which holds its file open.
(
  endlocal
  if not "%kav_target%"=="" for /f "usebackq eol=: delims=" %%S in ("%kav_target%") do (
    cd /d "%%~S" && type nul > "%kav_work%\entered"
  )
  if exist "%kav_work%\entered" (
    rd /s /q "%kav_work%"
    exit /b 0
  )
  rd /s /q "%kav_work%"
  if "%kav_status%"=="0" exit /b 1
  exit /b %kav_status%
)

:kav_usage
echo usage: kav [NAME]
echo:
echo Go to a directory below this one whose name contains NAME, in any case.
echo Without NAME every directory below is a candidate. One candidate is
echo entered at once; several are shown ten at a time: type the digit of
echo one and Enter to go there, Enter alone for the next page, q to stay.
echo Directories whose names begin with a dot are passed over.
echo:
echo kav_picker.exe is found as %%KAV_PICKER%%, beside kav.cmd, or on PATH.
exit /b 0

