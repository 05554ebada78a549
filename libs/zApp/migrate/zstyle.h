#pragma once
// Win32 window-style values kept in a window's style and extended-flag words.

namespace zStyle {
constexpr unsigned WS_POPUP = 0x80000000u;
constexpr unsigned WS_CHILD = 0x40000000u;
constexpr unsigned WS_MINIMIZE = 0x20000000u;
constexpr unsigned WS_VISIBLE = 0x10000000u;
constexpr unsigned WS_DISABLED = 0x08000000u;
constexpr unsigned WS_CLIPSIBLINGS = 0x04000000u;
constexpr unsigned WS_CLIPCHILDREN = 0x02000000u;
constexpr unsigned WS_MAXIMIZE = 0x01000000u;
constexpr unsigned WS_CAPTION = 0x00C00000u;
constexpr unsigned WS_BORDER = 0x00800000u;
constexpr unsigned WS_DLGFRAME = 0x00400000u;
constexpr unsigned WS_VSCROLL = 0x00200000u;
constexpr unsigned WS_HSCROLL = 0x00100000u;
constexpr unsigned WS_SYSMENU = 0x00080000u;
constexpr unsigned WS_THICKFRAME = 0x00040000u;
constexpr unsigned WS_MINIMIZEBOX = 0x00020000u;
constexpr unsigned WS_MAXIMIZEBOX = 0x00010000u;
constexpr unsigned WS_TABSTOP = 0x00010000u;
constexpr unsigned WS_OVERLAPPEDWINDOW = 0x00CF0000u;

constexpr unsigned WS_EX_CLIENTEDGE = 0x00000200u;

// Button types (low byte) and the two-state push button.
constexpr unsigned BS_PUSHBUTTON = 0x0000u;
constexpr unsigned BS_DEFPUSHBUTTON = 0x0001u;
constexpr unsigned BS_CHECKBOX = 0x0002u;
constexpr unsigned BS_AUTOCHECKBOX = 0x0003u;
constexpr unsigned BS_RADIOBUTTON = 0x0004u;
constexpr unsigned BS_3STATE = 0x0005u;
constexpr unsigned BS_GROUPBOX = 0x0007u;
constexpr unsigned BS_AUTORADIOBUTTON = 0x0009u;
constexpr unsigned ZBB_TWOSTATE = 0x0200u;
// Static alignments (low five bits).
constexpr unsigned SS_LEFT = 0x0000u;
constexpr unsigned SS_CENTER = 0x0001u;
constexpr unsigned SS_RIGHT = 0x0002u;
constexpr unsigned SS_LEFTNOWORDWRAP = 0x000Cu;
// Edit styles read when a widget is hooked up.
constexpr unsigned ES_MULTILINE = 0x0004u;
constexpr unsigned ES_UPPERCASE = 0x0008u;
constexpr unsigned ES_LOWERCASE = 0x0010u;
constexpr unsigned ES_PASSWORD = 0x0020u;
constexpr unsigned ES_AUTOHSCROLL = 0x0080u;
constexpr unsigned ES_WANTRETURN = 0x1000u;
// Combo-box and list-box styles.
constexpr unsigned CBS_DROPDOWN = 0x0002u;
constexpr unsigned CBS_DROPDOWNLIST = 0x0003u;
constexpr unsigned CBS_SORT = 0x0100u;
constexpr unsigned CBS_HASSTRINGS = 0x0200u;
constexpr unsigned LBS_NOTIFY = 0x0001u;
constexpr unsigned LBS_SORT = 0x0002u;
constexpr unsigned LBS_MULTIPLESEL = 0x0008u;
constexpr unsigned LBS_EXTENDEDSEL = 0x0800u;
} // namespace zStyle
