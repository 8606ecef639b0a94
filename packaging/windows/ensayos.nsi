; The Ensayos installer. scripts/package-windows defines VERSION, STAGE (the folder with
; the program and its DLLs), OUTFILE, ICON, LICENSE, and SIGN (the command that signs a
; program in place) when a certificate is given.
;
; Silent install for IT: setup.exe /S /ServerAddress=... /AccessCodeHash=... writes the
; machine-wide settings file %ProgramData%\ensayos\ensayos.ini from the options given
; (ServerAddress, ServerPort, ServerUser, ServerTls, ServerCaFile, ServerTimeout,
; AccessCodeHash, SpreadsheetCommand); each user's own file may replace any key. It
; never holds a password, and uninstalling leaves it.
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
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Var Settings ; the machine-wide file being written, or empty while no option was given

; The value of the option $R5 ("/KEY=") among the parameters $R0, in $R1; the error flag
; is set when the option is not there. A value ends at the next " /" or, given in quotes
; ("/KEY=a b" or /KEY="a b"), at its closing quote: it may hold "/", as hashes and paths
; do.
Function OptionValue
  Push $R6
  Push $R7
  Push $R8
  Push $R9
  ClearErrors
  StrLen $R8 $R5
  StrCpy $R6 0
  find:
    StrCpy $R7 $R0 $R8 $R6
    StrCmp $R7 "" absent
    StrCmp $R7 $R5 0 next
    StrCmp $R6 0 found
    IntOp $R7 $R6 - 1
    StrCpy $R7 $R0 1 $R7
    StrCmp $R7 " " found
    StrCmp $R7 '"' found
  next:
    IntOp $R6 $R6 + 1
    Goto find
  absent:
    SetErrors
    Goto done
  found:
    IntOp $R6 $R6 + $R8
    StrCpy $R1 $R0 "" $R6
    StrCpy $R9 " /"
    StrCpy $R7 $R1 1
    StrCmp $R7 '"' 0 +3
      StrCpy $R1 $R1 "" 1
      StrCpy $R9 '"'
    StrCpy $R6 0
  cut:
    StrCpy $R7 $R1 1 $R6
    StrCmp $R7 "" done
    StrCmp $R7 '"' end
    StrCpy $R7 $R1 2 $R6
    StrCmp $R7 $R9 end
    IntOp $R6 $R6 + 1
    Goto cut
  end:
    StrCpy $R1 $R1 $R6
  done:
  Pop $R9
  Pop $R8
  Pop $R7
  Pop $R6
FunctionEnd

; Writes KEY=value into the machine-wide file when the command line gives /KEY=value.
!macro SettingFromCommandLine KEY
  ${GetParameters} $R0
  StrCpy $R5 "/${KEY}="
  Call OptionValue
  ${IfNot} ${Errors}
    ${If} $Settings == ""
      CreateDirectory "$APPDATA\ensayos"
      StrCpy $Settings "$APPDATA\ensayos\ensayos.ini"
      ClearErrors
      FileOpen $R2 "$Settings" w
      ${If} ${Errors}
        Abort "No se pudo escribir $Settings."
      ${EndIf}
      FileWrite $R2 "# Configuracion del equipo, escrita por el instalador de Ensayos.$\r$\n"
    ${EndIf}
    FileWrite $R2 "${KEY}=$R1$\r$\n"
  ${EndIf}
!macroend

; Full control for SYSTEM and Administrators, reading for Users, nothing inherited, on
; the path in $R3; $R4 holds the SDDL's inheritance flags.
Function ProtectSettings
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "D:P(A;$R4;FA;;;SY)(A;$R4;FA;;;BA)(A;$R4;FRFX;;;BU)", i 1, *p .r1, p 0) i .r0'
  ${If} $0 == 0
    Abort "No se pudo preparar la lista de acceso de $R3."
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r3, *i .r4) i .r0'
  ; SE_FILE_OBJECT; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
  System::Call 'advapi32::SetNamedSecurityInfoW(w R3, i 1, i 0x80000004, p 0, p 0, p r3, p 0) i .r0'
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $0 != 0
    Abort "No se pudo fijar la lista de acceso de $R3 (error $0)."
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

  StrCpy $Settings ""
  !insertmacro SettingFromCommandLine ServerAddress
  !insertmacro SettingFromCommandLine ServerPort
  !insertmacro SettingFromCommandLine ServerUser
  !insertmacro SettingFromCommandLine ServerTls
  !insertmacro SettingFromCommandLine ServerCaFile
  !insertmacro SettingFromCommandLine ServerTimeout
  !insertmacro SettingFromCommandLine AccessCodeHash
  !insertmacro SettingFromCommandLine SpreadsheetCommand
  ${If} $Settings != ""
    FileClose $R2
    ; Users read the settings; only administrators change them.
    StrCpy $R3 "$APPDATA\ensayos"
    StrCpy $R4 "OICI"
    Call ProtectSettings
    StrCpy $R3 "$Settings"
    StrCpy $R4 ""
    Call ProtectSettings
  ${EndIf}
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
