; The Ensayos installer. scripts/package-windows defines VERSION, PUBLISHER, STAGE (the
; folder with the program and its DLLs), FILE_LIST (uninstall.lst: the files of the
; stage, then their folders, deepest first), OUTFILE, ICON, LICENSE, SETTINGS_FILES (File
; lines for machinesettings.exe and the DLLs it needs), and SIGN (the command that signs
; a program in place) when a certificate is given.
;
; Silent install for IT: setup.exe /S /ServerAddress=... /AccessCodeHash=... sets those
; keys of the machine-wide settings file %ProgramData%\ensayos\ensayos.ini and leaves
; every other line of it as it was (ServerAddress, ServerPort, ServerUser, ServerTls,
; ServerCaFile, ServerTimeout, AccessCodeHash, SpreadsheetCommand, ServerLogin);
; /RemoveSettings=Key,... takes keys out of it; each user's own file may replace any key.
; machinesettings.exe checks the options before anything is installed: an unknown option,
; a value the program would refuse, or a PC where the MSI installed the program ends the
; installer with exit status 2 and a message (a box, or when silent the Application event
; log), changing nothing. The file never holds a password, and uninstalling leaves it.
;
; The uninstaller removes the files of its list and nothing else: a folder that holds
; anyone else's file stays, with that file.
; A 64-bit installer for a 64-bit program: 32-bit Windows refuses both alike.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "TextFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ensayos"

!ifdef SIGN
!finalize '${SIGN} "%1"'
!uninstfinalize '${SIGN} "%1"'
!endif

Name "Ensayos ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Ensayos"
InstallDirRegKey HKLM "Software\Ensayos" "InstallDir"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

; A program for every user of the machine: so is its Start-menu entry.
Function .onInit
  SetShellVarContext all
  InitPluginsDir
  SetOutPath "$PLUGINSDIR\settings"
  !include "${SETTINGS_FILES}"
  StrCpy $R1 "--check"
  Call MachineSettings
FunctionEnd

; The uninstaller's own copy of machinesettings.exe, for the PATH: a custom folder may
; let others replace the one installed there, which an administrator's uninstall would run.
Function un.onInit
  SetShellVarContext all
  InitPluginsDir
  SetOutPath "$PLUGINSDIR\settings"
  !include "${SETTINGS_FILES}"
FunctionEnd

; Runs machinesettings.exe, unpacked with its DLLs into the plug-ins folder, with this
; installer's command line and the option in $R1 (--check: only check); stops the
; installer when it refuses them.
Function MachineSettings
  ${GetParameters} $R0
  ${IfNot} ${Silent}
    StrCpy $R1 "$R1 --interactive"
  ${EndIf}
  nsExec::Exec '"$PLUGINSDIR\settings\machinesettings.exe" $R1 -- $R0'
  Pop $R2
  ${If} $R2 != 0
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; Removes what uninstall.lst in $INSTDIR names: its files, then its folders when they are
; empty. A line that reaches out of $INSTDIR is passed over: the list lies in a folder
; that a custom installation may let others write.
!macro RemoveListedFiles UN
Function ${UN}RemoveListedFiles
  ClearErrors
  FileOpen $0 "$INSTDIR\uninstall.lst" r
  IfErrors done
  StrLen $3 "$INSTDIR\"
  next:
    ClearErrors
    FileRead $0 $1
    IfErrors close
    !if "${UN}" == "un."
      ${un.TrimNewLines} "$1" $1
    !else
      ${TrimNewLines} "$1" $1
    !endif
    StrCmp $1 "" next
    ClearErrors
    GetFullPathName $2 "$INSTDIR\$1"
    IfErrors next
    StrCpy $4 $2 $3
    StrCmp $4 "$INSTDIR\" 0 next
    StrCpy $4 $1 1 -1
    ${If} $4 == "\"
      RMDir "$2"
    ${Else}
      Delete "$2"
    ${EndIf}
    Goto next
  close:
  FileClose $0
  done:
FunctionEnd
!macroend
!insertmacro RemoveListedFiles ""
!insertmacro RemoveListedFiles "un."

Section "Ensayos"
  SetOutPath "$INSTDIR"
  ; An uninstall here that left its last files to the next restart leaves this
  ; installation alone.
  nsExec::Exec '"$PLUGINSDIR\settings\machinesettings.exe" --keep-at-restart "$INSTDIR"'
  Pop $R2
  ; What an earlier version installed here, by its own list, so that an upgrade leaves
  ; none of its files behind; the source archive, named after its version, also from
  ; installations made before there was a list.
  Call RemoveListedFiles
  ${If} ${FileExists} "$INSTDIR\ensayos.exe"
    Delete "$INSTDIR\fuente\ensayos-*.tar.gz"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*.*"
  File "/oname=ensayos.ico" "${ICON}"
  File "/oname=uninstall.lst" "${FILE_LIST}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Ensayos.lnk" "$INSTDIR\ensayos.exe" "" "$INSTDIR\ensayos.ico"
  CreateShortCut "$SMPROGRAMS\Ensayos - Gu${U+00ED}a del usuario.lnk" "$INSTDIR\guia\index.html"
  WriteRegStr HKLM "Software\Ensayos" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Ensayos"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ensayos.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; Run in place (_?=), so that whoever runs them waits until they are done; the
  ; uninstaller of a plain "uninstall.exe /S" runs from a copy and returns at once.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  ; "ensayos" in any console runs ensayos.com, as README and --help write it.
  nsExec::Exec '"$PLUGINSDIR\settings\machinesettings.exe" --add-to-path "$INSTDIR"'
  Pop $R2

  StrCpy $R1 ""
  Call MachineSettings
SectionEnd

; The settings in %APPDATA%\ensayos of each user, and the machine's in
; %ProgramData%\ensayos, stay, and so does each user's password in the Credential Manager.
Section "Uninstall"
  nsExec::Exec '"$PLUGINSDIR\settings\machinesettings.exe" --remove-from-path "$INSTDIR"'
  Pop $R2
  Delete "$SMPROGRAMS\Ensayos.lnk"
  Delete "$SMPROGRAMS\Ensayos - Gu${U+00ED}a del usuario.lnk"
  Call un.RemoveListedFiles
  Delete "$INSTDIR\uninstall.lst"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Ensayos"
  ; Run in place, this uninstaller is the one file Windows does not let it remove: it
  ; moves itself out of the folder, to be removed at the next restart under a name of its
  ; own, or where it cannot be moved leaves itself and the folder to that restart.
  ${If} $EXEPATH == "$INSTDIR\uninstall.exe"
    GetTempFileName $0
    Delete $0
    ClearErrors
    Rename "$INSTDIR\uninstall.exe" $0
    ${If} ${Errors}
      Delete /REBOOTOK "$INSTDIR\uninstall.exe"
      RMDir /REBOOTOK "$INSTDIR"
    ${Else}
      Delete /REBOOTOK $0
      RMDir "$INSTDIR"
    ${EndIf}
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd
