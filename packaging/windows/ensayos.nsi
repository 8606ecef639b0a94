; The Ensayos installer. scripts/package-windows defines VERSION, STAGE (the folder with
; the program and its DLLs), OUTFILE, ICON, LICENSE, SETTINGS_FILES (File lines for
; machinesettings.exe and the DLLs it needs), and SIGN (the command that signs a program
; in place) when a certificate is given.
;
; Silent install for IT: setup.exe /S /ServerAddress=... /AccessCodeHash=... sets those
; keys of the machine-wide settings file %ProgramData%\ensayos\ensayos.ini and leaves
; every other line of it as it was (ServerAddress, ServerPort, ServerUser, ServerTls,
; ServerCaFile, ServerTimeout, AccessCodeHash, SpreadsheetCommand); each user's own file
; may replace any key. machinesettings.exe checks the options before anything is
; installed: an unknown option or a value the program would refuse ends the installer
; with exit status 2 and a message (a box, or when silent the Application event log),
; changing nothing. The file never holds a password, and uninstalling
; leaves it.
; A 64-bit installer for a 64-bit program: 32-bit Windows refuses both alike.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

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

Function un.onInit
  SetShellVarContext all
FunctionEnd

; Runs machinesettings.exe, unpacked with its DLLs into the plug-ins folder, with this
; installer's command line and the option in $R1 (--check: only check); stops the
; installer when it refuses them.
Function MachineSettings
  ${GetParameters} $R0
  ${IfNot} ${Silent}
    StrCpy $R1 "$R1 --interactive"
  ${EndIf}
  nsExec::Exec '"$PLUGINSDIR\settings\machinesettings.exe" $R1 $R0'
  Pop $R2
  ${If} $R2 != 0
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Section "Ensayos"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*.*"
  File "/oname=ensayos.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Ensayos.lnk" "$INSTDIR\ensayos.exe" "" "$INSTDIR\ensayos.ico"
  CreateShortCut "$SMPROGRAMS\Ensayos - Gu${U+00ED}a del usuario.lnk" "$INSTDIR\guia\index.html"
  WriteRegStr HKLM "Software\Ensayos" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Ensayos"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ensayos.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Ensayos"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'

  StrCpy $R1 ""
  Call MachineSettings
SectionEnd

; The settings in %APPDATA%\ensayos of each user, and the machine's in
; %ProgramData%\ensayos, stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\Ensayos.lnk"
  Delete "$SMPROGRAMS\Ensayos - Gu${U+00ED}a del usuario.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Ensayos"
SectionEnd
