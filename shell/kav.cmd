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
setlocal
rem In the caller's own state, "!!" is empty only with delayed expansion on.
set "kav_expansion=off"
if "!!"=="" set "kav_expansion=on"
setlocal EnableExtensions DisableDelayedExpansion

rem %KAV_CHOOSE%, else beside this file, else on PATH. The names of our own
rem variables differ from those a user sets, which cmd compares in any case.
set "kav_exe="
if not defined KAV_CHOOSE goto :kav_beside
rem A value in quotes is taken without them; one that names no file is
rem said, with the status cmd gives a command it cannot find.
set "kav_exe=%KAV_CHOOSE:"=%"
if exist "%kav_exe%" goto :kav_words
>&2 echo kav: KAV_CHOOSE is set to "%kav_exe%", which is no file: set it to the path of kav_choose.exe
exit /b 9009
:kav_beside
if exist "%~dp0kav_choose.exe" set "kav_exe=%~dp0kav_choose.exe"
if not defined kav_exe for %%P in (kav_choose.exe) do set "kav_exe=%%~$PATH:P"
if not defined kav_exe (
  >&2 echo kav: cannot find kav_choose.exe: put it beside kav.cmd or on PATH, or set KAV_CHOOSE to its path
  exit /b 9009
)

rem The words, one by one: %~1 is always inside quotes here. An empty word
rem ends them.
:kav_words
set "kav_count=0"
:kav_next_word
set "kav_word=%~1"
if not defined kav_word goto :kav_folder
set /a kav_count+=1
set "kav_word_%kav_count%=%~1"
shift
goto :kav_next_word

rem A folder of our own for the chosen path, under %TMP% (else %TEMP%), as
rem kav_choose.exe's own: md makes it only where none is. Its name is not
rem one of kav_choose.exe's, whose leftovers it removes.
:kav_folder
set "kav_temp=%TMP%"
if not defined kav_temp set "kav_temp=%TEMP%"
set "kav_tries=0"
:kav_new_folder
set /a kav_tries+=1
set "kav_dir=%kav_temp%\.kav.cmd.%RANDOM%%RANDOM%%kav_tries%"
md "%kav_dir%" 2>nul
if not errorlevel 1 goto :kav_run
if %kav_tries% lss 50 goto :kav_new_folder
>&2 echo kav: cannot make a folder in "%kav_temp%": set TMP or TEMP to a folder you can write
exit /b 1

:kav_run
"%kav_exe%" --kav-cmd "%kav_dir%\kav_chosen.txt" %kav_count% %kav_expansion%
set "kav_status=%errorlevel%"
if not "%kav_status%"=="0" goto :kav_end
if not exist "%kav_dir%\kav_chosen.txt" goto :kav_end
rem The change of directory must outlive endlocal, so it is made in one
rem block with what follows, whose folder name was put in before it was
rem left; the path only ever travels in %%Q, which cmd never parses again.
rem The folder goes after the loop (Wine's cmd holds the file while its
rem loop runs). (call) makes the status 1 in case no line is read; Wine's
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
    rd /s /q "%kav_dir%" 2>nul
    exit /b 1
  )
  rd /s /q "%kav_dir%" 2>nul
  exit /b 0
)
:kav_end
rd /s /q "%kav_dir%" 2>nul
exit /b %kav_status%
