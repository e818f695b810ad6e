@echo off
rem kav WORD...: go to a directory below this one whose name contains WORD,
rem in any case; with several words, the last is in the directory's own
rem name and each earlier one in a directory above it. One candidate is
rem entered at once; several are shown ten at a time by kav_picker.exe. The
rem search is kav_choose.exe's; this file only finds it, hands it the words
rem and changes directory, which no program can do for cmd.
rem
rem Typed words are data. Each reaches kav_choose.exe in a variable of its
rem own, kav_word_1, kav_word_2, ..., set inside quotes, so that & ^ ( ) %
rem in it mean nothing; no line of this file holds %* and no child cmd is
rem started (for /f on a command would start one, which runs the user's
rem AutoRun and parses the words once more). kav_choose.exe writes the
rem chosen path into a file in a folder of ours, and the path only ever
rem travels in a for-loop variable, which cmd never parses again. A caller
rem with delayed expansion on would expand a ! in it, so kav_choose.exe is
rem told, and leaves such paths out rather than let cmd enter another one.
rem After cd, kav_choose.exe says whether the directory entered is the one
rem it listed; if not, kav goes back and returns 1.
setlocal
rem In the caller's own state, "!!" is empty only with delayed expansion on.
set "kav_expansion=off"
if "!!"=="" set "kav_expansion=on"
setlocal EnableExtensions DisableDelayedExpansion

rem %KAV_CHOOSE%, else beside this file, else in a folder of PATH that is
rem a full path: never the current folder, which is the tree about to be
rem searched, whatever it holds. The names of our own variables differ from
rem those a user sets, which cmd compares in any case.
set "kav_exe="
if not defined KAV_CHOOSE goto :kav_beside
rem A value in quotes is taken without them, as TMP's is (nothing in them
rem is no setting); one that names no program by its full path is said,
rem with the status cmd gives a command it cannot find.
set "kav_try=%KAV_CHOOSE:"=%"
if not defined kav_try goto :kav_beside
call :kav_take_program
if defined kav_exe goto :kav_words
>&2 echo kav: KAV_CHOOSE is set to "%kav_try%", which is no .exe file by its full path: set it to the full path of kav_choose.exe
exit /b 9009
:kav_beside
set "kav_try=%~dp0kav_choose.exe"
call :kav_take_program
if defined kav_exe goto :kav_words
set "kav_path=%PATH:"=%"
:kav_next_path
set "kav_try="
for /f "eol=| tokens=1* delims=;" %%A in ("%kav_path%") do (
  set "kav_try=%%A"
  set "kav_path=%%B"
)
if not defined kav_try goto :kav_no_program
if "%kav_try:~-1%"=="\" set "kav_try=%kav_try:~0,-1%"
set "kav_try=%kav_try%\kav_choose.exe"
call :kav_take_program
if defined kav_exe goto :kav_words
goto :kav_next_path
:kav_no_program
>&2 echo kav: cannot find kav_choose.exe: put it beside kav.cmd or on PATH, or set KAV_CHOOSE to its path
exit /b 9009

rem The words, one by one: %~1 is always inside quotes here. An empty word
rem ("") is a word, whose variable is not set; %1 is read bare only when
rem %~1 is empty, when it can hold nothing but quotes, and only no word at
rem all ends them.
:kav_words
set "kav_count=0"
:kav_next_word
set "kav_word=%~1"
if defined kav_word goto :kav_take_word
set "kav_word=%1"
if not defined kav_word goto :kav_temp
:kav_take_word
set /a kav_count+=1
set "kav_word_%kav_count%=%~1"
shift
goto :kav_next_word

rem A folder of our own for the chosen path, under %TMP% (else %TEMP%), as
rem kav_choose.exe's own: a folder that is there, by its full path (never
rem made, nor one inside the tree), in quotes or not. Its name is not one
rem of kav_choose.exe's, which removes such folders once no kav_choose.exe
rem holds them and they have been left for a minute.
:kav_temp
set "kav_setting=TMP"
set "kav_try="
if defined TMP set "kav_try=%TMP:"=%"
if defined kav_try goto :kav_check_temp
set "kav_setting=TEMP"
if defined TEMP set "kav_try=%TEMP:"=%"
if defined kav_try goto :kav_check_temp
>&2 echo kav: neither TMP nor TEMP is set: set TMP to the full path of a folder you can write
exit /b 1
:kav_check_temp
call :kav_is_full
if defined kav_full goto :kav_temp_full
>&2 echo kav: %kav_setting% is set to "%kav_try%", which is no full path: set %kav_setting% to a folder's full path
exit /b 1
:kav_temp_full
if "%kav_try:~-1%"=="\" set "kav_try=%kav_try:~0,-1%"
call :kav_attributes
if "%kav_attributes:~0,1%"=="d" goto :kav_bang
>&2 echo kav: %kav_setting% is set to "%kav_try%", which is no folder: set %kav_setting% to a folder you can write
exit /b 1
rem What this file does after endlocal runs in the caller's state: with
rem delayed expansion on, a ! in a path there would be expanded.
:kav_bang
set "kav_temp=%kav_try%"
if "%kav_expansion%"=="off" goto :kav_folder
set "kav_try=%kav_temp:!=%"
if not "%kav_try%"=="%kav_temp%" (
  >&2 echo kav: %kav_setting% is set to "%kav_temp%", which holds a ! that cmd would expand ^(delayed expansion is on^): set %kav_setting% to a folder without one
  exit /b 1
)
set "kav_try=%kav_exe:!=%"
if not "%kav_try%"=="%kav_exe%" (
  >&2 echo kav: kav_choose.exe is in "%kav_exe%", which holds a ! that cmd would expand ^(delayed expansion is on^): put it in a folder without one
  exit /b 1
)

rem md makes the folder only where none is.
:kav_folder
set "kav_tries=0"
:kav_new_folder
set /a kav_tries+=1
set "kav_dir=%kav_temp%\.kav.cmd.%RANDOM%%RANDOM%%kav_tries%"
md "%kav_dir%" 2>nul
if not errorlevel 1 goto :kav_run
if %kav_tries% lss 50 goto :kav_new_folder
>&2 echo kav: cannot make a folder in "%kav_temp%": set %kav_setting% to a folder you can write
exit /b 1

rem kav_choose.exe writes kav_check.txt, the chosen directory's identity
rem and the way back from it (..\.. for a\b), then kav_chosen.txt, the path.
:kav_run
"%kav_exe%" --kav-cmd "%kav_dir%\kav_chosen.txt" %kav_count% %kav_expansion%
set "kav_status=%errorlevel%"
if not "%kav_status%"=="0" goto :kav_end
if not exist "%kav_dir%\kav_chosen.txt" goto :kav_end
set "kav_id="
set "kav_back="
for /f "usebackq tokens=1,2" %%I in ("%kav_dir%\kav_check.txt") do (
  set "kav_id=%%I"
  set "kav_back=%%J"
)
if not defined kav_back (
  "%kav_exe%" --kav-cmd-end "%kav_dir%"
  exit /b 1
)
rem The change of directory must outlive endlocal, so it is made in one
rem block with what follows, whose folder name, identity and way back were
rem put in before it was left; the path only ever travels in %%Q, which cmd
rem never parses again. Then kav_choose.exe removes the folder, which it
rem does without following a link (Wine's rd /s and del follow one), and
rem confirms that the directory entered is the one listed (a link swapped
rem in, or a directory renamed and replaced, would have led elsewhere): if
rem not, back, and status 1. The folder goes after the loop (Wine's cmd
rem holds the file while its loop runs). (call) makes the status 1 in case
rem no line is read; Wine's
rem cmd runs what follows || even after a cd that worked, so errorlevel is
rem asked. (Wine's cmd also expands a %Q inside the path again, and fails;
rem Q is no hex digit, which a name holds after a % more often than any
rem other letter.)
(call)
(
  for /f "usebackq eol=: delims=" %%Q in ("%kav_dir%\kav_chosen.txt") do (
    endlocal
    endlocal
    (call )
    cd /d "%%Q"
  )
  if errorlevel 1 (
    "%kav_exe%" --kav-cmd-end "%kav_dir%"
    exit /b 1
  )
  "%kav_exe%" --kav-cmd-end "%kav_dir%" %kav_id%
  if errorlevel 1 (
    cd /d "%kav_back%"
    exit /b 1
  )
  exit /b 0
)
rem kav_choose.exe wrote nothing: the folder is empty, unless someone put
rem something there, which stays.
:kav_end
rd "%kav_dir%" 2>nul
exit /b %kav_status%

rem Sets kav_exe to %kav_try% when that is a program by its full path: a
rem file whose name ends in .exe, for cmd would hand any other file to
rem whatever opens its kind.
:kav_take_program
call :kav_is_full
if not defined kav_full exit /b 0
if /i not "%kav_try:~-4%"==".exe" exit /b 0
call :kav_attributes
if not defined kav_attributes exit /b 0
if "%kav_attributes:~0,1%"=="d" exit /b 0
set "kav_exe=%kav_try%"
exit /b 0

rem Sets kav_full when %kav_try% is a full path: a drive's (C:\...) or a
rem share's (\\host\...).
:kav_is_full
set "kav_full="
if "%kav_try:~1,2%"==":\" set "kav_full=1"
if "%kav_try:~1,2%"==":/" set "kav_full=1"
if "%kav_try:~0,2%"=="\\" set "kav_full=1"
exit /b 0

rem Sets kav_attributes to those of %kav_try% (d--------- for a folder),
rem or to nothing when there is nothing there.
:kav_attributes
set "kav_attributes="
for %%F in ("%kav_try%") do set "kav_attributes=%%~aF"
exit /b 0
