; The Windows installer: the game into Program Files, one Start menu entry,
; and an entry under Settings > Apps to take it all away again. A newer
; version goes over an older one in the same folder. /S installs and
; uninstalls without a dialog.
;
; makensis gets from scripts/windows-package.sh:
;   VERSION      1.2.0
;   VERSION4     1.2.0.0 (the installer's own version information)
;   STAGE        the folder with spindart.exe, README.txt, LICENSE.txt
;   ICON         the game's icon file
;   OUTFILE      where the installer goes

; A 64-bit installer for a 64-bit game: it needs no 32-bit Windows layer
; (WoW64), which a Windows on ARM or a Wine without its 32-bit half lacks.
Target amd64-unicode
; No file's modification time goes into the installer: the same files make
; the same installer, byte for byte.
SetDateSave off
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Spindart"
!define PUBLISHER "The Spindart developers"

Name "Spindart"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Spindart"
; Over an older version: wherever that one went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Spindart ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "Spindart"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Spindart ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\spindart.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Play Spindart now"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Spindart"
    SetOutPath "$INSTDIR"
    File "${STAGE}\spindart.exe"
    File "${STAGE}\README.txt"
    File "${STAGE}\LICENSE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; One entry straight under Programs, as Windows 10 and 11 list them.
    CreateShortcut "$SMPROGRAMS\Spindart.lnk" "$INSTDIR\spindart.exe" "" "$INSTDIR\spindart.exe" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Spindart"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\spindart.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    ; What the folder takes, in KiB, as Settings > Apps shows it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; Only what the installer put there: a folder the player chose may hold
    ; other things.
    Delete "$INSTDIR\spindart.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Spindart.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Function un.onUninstSuccess
    ; The uninstaller runs from a copy of itself in a temporary folder, and
    ; asks Windows to delete that copy at the next restart; the folder too,
    ; or an empty one is left in Temp for good.
    RMDir /REBOOTOK "$EXEDIR"
FunctionEnd
