; The Ensayos installer. scripts/package-windows defines VERSION, STAGE (the folder with
; the program and its DLLs), OUTFILE and ICON.
; A 64-bit installer for a 64-bit program: 32-bit Windows refuses both alike.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ensayos"

Name "Ensayos ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Ensayos"
InstallDirRegKey HKLM "Software\Ensayos" "InstallDir"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

; A program for every user of the machine: so is its Start-menu entry.
Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Ensayos"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*.*"
  File "/oname=ensayos.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Ensayos.lnk" "$INSTDIR\ensayos.exe" "" "$INSTDIR\ensayos.ico"
  WriteRegStr HKLM "Software\Ensayos" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Ensayos"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ensayos.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The settings in %APPDATA%\ensayos belong to the user and stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\Ensayos.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Ensayos"
SectionEnd
