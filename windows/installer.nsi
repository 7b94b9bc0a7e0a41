; The installer of «Бегущая строка» for Windows (makensis -INPUTCHARSET UTF8).
; package.sh defines DEPLOY (the deployed folder), OUTFILE, VERSION and
; PRODUCT_VERSION, and writes files.nsh and uninstall-files.nsh: one line for
; each file it installs and removes, so that the uninstaller removes what was
; installed and nothing else the folder may hold.
; A 64-bit installer, like the program: it runs where the program runs
; (also under a Wine without 32-bit support).
Target amd64-unicode
SetCompressor /SOLID lzma
; The version record names no copyright.
!pragma warning disable 9100

!include MUI2.nsh

!define APP_NAME "Бегущая строка"
!define PUBLISHER "Лимарис"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumo"
!define PROGID "Lumo.RtfDocument"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Lumo"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка: ${APP_NAME}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${PRODUCT_VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  !include "files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\lumo.exe"

  ; .rtf -> "Открыть с помощью": the program as an application that opens
  ; .rtf files, and a document type offered for .rtf beside its default.
  WriteRegStr HKLM "Software\Classes\Applications\lumo.exe" "FriendlyAppName" "${APP_NAME}"
  WriteRegStr HKLM "Software\Classes\Applications\lumo.exe\SupportedTypes" ".rtf" ""
  WriteRegStr HKLM "Software\Classes\Applications\lumo.exe\shell\open\command" "" '"$INSTDIR\lumo.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "${APP_NAME}"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\lumo.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\lumo.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\.rtf\OpenWithProgids" "${PROGID}" ""

  ; "Программы и компоненты".
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lumo.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  DeleteRegKey HKLM "Software\Classes\Applications\lumo.exe"
  DeleteRegValue HKLM "Software\Classes\.rtf\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\.rtf\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\.rtf"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; Only what was installed; the folder goes if nothing else is left in it.
  !include "uninstall-files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
