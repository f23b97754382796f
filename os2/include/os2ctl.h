// The layer's controls: frame, title bar, button, static, entry field, list box and spin
// button. Messages, styles, notification codes and the records some messages carry.
//
// Numbers that scripts and older programs see through the package (the list box messages the
// package sends, SPBM_SETARRAY, BS_ICON) have the old platform's values. Every other number in
// this file is ours, chosen to sit beside them; programs should use the names.
//
// Widths. Every index, position, count and text length in our list box and spin button
// messages is a 32-bit value: the control reads the low 32 bits of the parameter as a signed
// number (so -1, -2 and -3 keep their special meanings) and answers 32-bit values the same
// way. Nothing is cut to 16 bits, so item 70,000 is item 70,000.
#pragma once

#include <cstdint>

#include "os2def.h"
#include "os2gpi.h"
#include "os2win.h"

// ---------------------------------------------------------------------------------------
// Notifications. A control tells its owner with WM_CONTROL: first parameter the control's id
// in the low 16 bits and the notification code in the high 16 bits, second parameter the
// control's handle. A push button sends WM_COMMAND instead: first parameter the button's id,
// second parameter CMDSRC_PUSHBUTTON in the low 16 bits and TRUE (pointer) or FALSE
// (keyboard) in the high 16 bits.
//
// Frame (class "#1"): class names, FCF_*, FS_* and FID_* are in os2win.h. The frame makes
// the frame controls its FCF_* flags name (title bar FID_TITLEBAR, system menu FID_SYSMENU,
// min/max FID_MINMAX) and lays them and the FID_CLIENT child out whenever its size changes.
// Frame messages of our own beyond the common WM_* ones (WM_SETICON, WM_QUERYICON).
// WM_QUERYFRAMECTLCOUNT answers how many frame controls the frame made; WM_UPDATEFRAME
// (first parameter: FCF_* flags) adds the frame controls named and lays them out again.
// WM_CALCFRAMERECT: first parameter a PRECTL in the frame's parent's coordinates; second
// parameter TRUE turns a frame rectangle into the rectangle its client (or a dialog's
// controls) gets, FALSE turns a client rectangle into the frame rectangle around it. Answers
// TRUE. The dialog manager places a template's controls inside that client rectangle.
#define WM_CALCFRAMERECT      0x0051
#define WM_FORMATFRAME        0x0041
#define WM_UPDATEFRAME        0x0042
#define WM_QUERYFRAMECTLCOUNT 0x0059

// Title bar: TBM_SETHILITE (first parameter TRUE or FALSE) and TBM_QUERYHILITE; its text is
// the frame's title (the frame passes its window text on).
#define TBM_SETHILITE   0x01E3
#define TBM_QUERYHILITE 0x01E4

// ---------------------------------------------------------------------------------------
// Buttons (class "#3"). The low four bits of the style pick the kind.
#define BS_PUSHBUTTON      0x0000UL
#define BS_CHECKBOX        0x0001UL
#define BS_AUTOCHECKBOX    0x0002UL
#define BS_RADIOBUTTON     0x0003UL
#define BS_AUTORADIOBUTTON 0x0004UL
#define BS_3STATE          0x0005UL
#define BS_AUTO3STATE      0x0006UL
#define BS_USERBUTTON      0x0007UL
#define BS_PRIMARYSTYLES   0x000FUL
#define BS_BITMAP          0x0040UL
#define BS_ICON            0x0080UL  // the button shows its hImage as an icon
#define BS_HELP            0x0100UL
#define BS_SYSCOMMAND      0x0200UL
#define BS_DEFAULT         0x0400UL
#define BS_NOPOINTERFOCUS  0x0800UL
#define BS_NOBORDER        0x1000UL
#define BS_NOCURSORSELECT  0x2000UL
#define BS_AUTOSIZE        0x4000UL

#define BM_CLICK          0x0120  // first parameter TRUE: press and release at once
#define BM_QUERYHILITE    0x0121
#define BM_QUERYCHECK     0x0122  // answers 0 unchecked, 1 checked, 2 indeterminate
#define BM_QUERYCHECKINDEX 0x0123 // radio button: 0-based index of the checked one in its group, -1
#define BM_SETHILITE      0x0124  // answers the previous state
#define BM_SETCHECK       0x0125  // first parameter 0, 1 or 2; answers the previous state
#define BM_SETDEFAULT     0x0126

#define BN_CLICKED    1
#define BN_DBLCLICKED 2
#define BN_PAINT      3

// The control data of a button, carried by WM_QUERYWINDOWPARAMS and WM_SETWINDOWPARAMS with
// WPM_CTLDATA: 10 bytes, packed, as programs of the old platform lay it out.
#pragma pack(push, 2)
typedef struct _BTNCDATA {
  USHORT cb;            // 10
  USHORT fsCheckState;  // 0, 1 or 2
  USHORT fsHiliteState; // 0 or 1
  uint32_t hImage;      // icon (BS_ICON) or bitmap (BS_BITMAP) handle, 0 for none
} BTNCDATA;
#pragma pack(pop)
typedef BTNCDATA* PBTNCDATA;
static_assert(sizeof(BTNCDATA) == 10, "BTNCDATA is 10 bytes");

// ---------------------------------------------------------------------------------------
// Static controls (class "#5"). The low seven bits pick the kind; with SS_TEXT the DT_* bits
// of os2gpi.h (DT_LEFT, DT_CENTER, DT_RIGHT, DT_VCENTER, ...) place the text.
#define SS_TEXT          0x0001UL
#define SS_GROUPBOX      0x0002UL  // a frame with its text at the top left: the GROUPBOX statement
#define SS_ICON          0x0003UL
#define SS_BITMAP        0x0004UL
#define SS_FGNDRECT      0x0005UL
#define SS_HALFTONERECT  0x0006UL
#define SS_BKGNDRECT     0x0007UL
#define SS_FGNDFRAME     0x0008UL
#define SS_HALFTONEFRAME 0x0009UL
#define SS_BKGNDFRAME    0x000AUL
#define SS_SYSICON       0x000BUL
#define SS_AUTOSIZE      0x0040UL


// SM_SETHANDLE: first parameter the icon (SS_ICON) or bitmap (SS_BITMAP) handle; answers TRUE.
#define SM_SETHANDLE   0x0100
#define SM_QUERYHANDLE 0x0101

// ---------------------------------------------------------------------------------------
// Entry field (class "#6"). One line of text; the text is the window text.
#define ES_LEFT       0x00000000UL
#define ES_CENTER     0x00000001UL
#define ES_RIGHT      0x00000002UL
#define ES_AUTOSCROLL 0x00000004UL
#define ES_MARGIN     0x00000008UL
#define ES_AUTOTAB    0x00000010UL
#define ES_READONLY   0x00000020UL
#define ES_COMMAND    0x00000040UL
#define ES_UNREADABLE 0x00000080UL  // shows an asterisk for every character

#define EM_QUERYCHANGED   0x0140  // answers TRUE once since the last query if the text changed
#define EM_QUERYSEL       0x0141  // answers first in the low 16 bits, last in the high (at most 65535)
#define EM_SETSEL         0x0142  // first parameter: first | last << 16 (byte offsets)
#define EM_SETTEXTLIMIT   0x0143  // first parameter: the most bytes typing may make (32-bit);
                                  // 0, the default, is no limit. A program's text is never cut.
#define EM_CUT            0x0144  // no clipboard in the layer yet: EM_CUT, EM_COPY, EM_PASTE answer FALSE
#define EM_COPY           0x0145
#define EM_CLEAR          0x0146
#define EM_PASTE          0x0147
#define EM_QUERYFIRSTCHAR 0x0148
#define EM_SETFIRSTCHAR   0x0149
#define EM_QUERYREADONLY  0x014A
#define EM_SETREADONLY    0x014B
#define EM_SETINSERTMODE  0x014C

// The control data of an entry field (pCtlData of WinCreateWindow, CTLDATA of a template):
// 8 bytes, packed, as programs of the old platform lay it out. cb is the bytes that count:
// at least 4 (the text limit), 8 with the selection (byte offsets of its ends).
#pragma pack(push, 2)
typedef struct _ENTRYFDATA {
  USHORT cb;
  USHORT cchEditLimit;  // as EM_SETTEXTLIMIT; 0 is no limit
  USHORT ichMinSel;
  USHORT ichMaxSel;
} ENTRYFDATA;
#pragma pack(pop)
typedef ENTRYFDATA* PENTRYFDATA;
static_assert(sizeof(ENTRYFDATA) == 8, "ENTRYFDATA is 8 bytes");

#define EN_SETFOCUS  0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE    0x0004
#define EN_OVERFLOW  0x0010

// ---------------------------------------------------------------------------------------
// List box (class "#7").
#define LS_MULTIPLESEL 0x00000001UL  // every click toggles an item; any number selected
#define LS_OWNERDRAW   0x00000002UL
#define LS_NOADJUSTPOS 0x00000004UL
#define LS_HORZSCROLL  0x00000008UL
#define LS_EXTENDEDSEL 0x00000010UL  // accepted; behaves as LS_MULTIPLESEL

// Special indexes, as 32-bit signed values.
#define LIT_CURSOR         (-4)
#define LIT_ERROR          (-3)
#define LIT_MEMERROR       (-2)
#define LIT_NONE           (-1)
#define LIT_FIRST          (-1)
#define LIT_END            (-1)
#define LIT_SORTASCENDING  (-2)
#define LIT_SORTDESCENDING (-3)

// Messages. Where one number is the old platform's the table says so; the rest are ours.
//                                first parameter          second parameter        answer
#define LM_QUERYITEMCOUNT      0x0160 // 0                    0                count
#define LM_INSERTITEM          0x0161 // index | LIT_*       text (to its null) new index | LIT_MEMERROR | LIT_ERROR
#define LM_SETTOPINDEX         0x0162 // index                0                TRUE | FALSE
#define LM_DELETEITEM          0x0163 // index                0                items left | LIT_ERROR  (ours)
#define LM_SELECTITEM          0x0164 // index | LIT_NONE     TRUE select      TRUE | FALSE            (ours)
#define LM_QUERYSELECTION      0x0165 // LIT_FIRST | index    0                next selected | LIT_NONE
#define LM_SETITEMTEXT         0x0166 // index                text             TRUE | FALSE            (ours)
#define LM_QUERYITEMTEXTLENGTH 0x0167 // index                0                length | LIT_ERROR
#define LM_QUERYITEMTEXT       0x0168 // index (32-bit)       LBITEMTEXT*      bytes copied            (ours: see below)
#define LM_SETITEMHANDLE       0x0169 // index                handle           TRUE | FALSE
#define LM_QUERYITEMHANDLE     0x016A // index                0                handle, 0 if none
#define LM_SEARCHSTRING        0x016B // start index | LIT_FIRST LBSEARCH*     index | LIT_NONE | LIT_ERROR (ours)
#define LM_QUERYTOPINDEX       0x016D // 0                    0                top index | LIT_NONE
#define LM_DELETEALL           0x016E // 0                    0                TRUE                    (ours)
#define LM_INSERTITEMLEN       0x016F // index | LIT_*        LBITEMTEXT*      as LM_INSERTITEM        (ours)
#define LM_SETITEMTEXTLEN      0x0170 // index                LBITEMTEXT*      as LM_SETITEMTEXT       (ours)

// LM_QUERYITEMTEXT. The old message packed the index and the buffer size into one parameter,
// 16 bits each; ours takes the index alone as the first parameter and this record as the
// second. The item's text is copied into pchBuffer, cut to cchBuffer - 1 bytes, and a null is
// written after it (nothing is written when cchBuffer is 0). The answer is the number of bytes
// copied, without the null; an index outside the list copies nothing, leaves the buffer as it
// was and answers 0. Item texts may hold zero bytes: the answer, not the first null, says how
// much was copied, and LM_QUERYITEMTEXTLENGTH says how large a buffer the whole text needs.
//
// LM_INSERTITEMLEN and LM_SETITEMTEXTLEN take the same record to hand in a text of cchBuffer
// bytes that may hold zero bytes (LM_INSERTITEM and LM_SETITEMTEXT take a text to its null).
typedef struct _LBITEMTEXT {
  PCHAR pchBuffer;
  ULONG cchBuffer;
} LBITEMTEXT;
typedef LBITEMTEXT* PLBITEMTEXT;

// LM_SEARCHSTRING. The search examines every item once: from the start index to the end of the
// list, then from the first item on (with LSS_BACKWARD: from the start index down to the first
// item, then from the last one down). LIT_FIRST, or an index past the last item, starts at the
// first item (backward: at the last). It answers the first item that matches, LIT_NONE when
// none does, LIT_ERROR for another negative start. Without LSS_SUBSTRING or LSS_PREFIX the
// whole text must match. Without LSS_CASESENSITIVE the letters a to z match A to Z (no other
// letters are folded). To find the next match, start at the item after the last one found.
#define LSS_SUBSTRING     0x0001
#define LSS_PREFIX        0x0002
#define LSS_CASESENSITIVE 0x0004
#define LSS_BACKWARD      0x0008
typedef struct _LBSEARCH {
  ULONG fsSearch;      // LSS_* flags
  PCSZ pszSearch;      // the text looked for (to its null)
} LBSEARCH;
typedef LBSEARCH* PLBSEARCH;

// Notifications of the list box (WM_CONTROL codes).
#define LN_SELECT    1  // the selection changed
#define LN_SETFOCUS  2
#define LN_KILLFOCUS 3
#define LN_SCROLL    4  // the top index changed
#define LN_ENTER     5  // enter pressed or an item double-clicked

// ---------------------------------------------------------------------------------------
// Spin button (class "#32"). Either a numeric range (SPBM_SETLIMITS) or an array of texts
// (SPBM_SETARRAY); the current value is the window text. Spinning wraps from one end to the
// other. The control keeps its own copies of every text it is given.
#define SPBS_ALLCHARACTERS 0x00000000UL
#define SPBS_NUMERICONLY   0x00000001UL
#define SPBS_READONLY      0x00000002UL
#define SPBS_MASTER        0x00000010UL
#define SPBS_SERVANT       0x00000000UL
#define SPBS_JUSTDEFAULT   0x00000000UL
#define SPBS_JUSTLEFT      0x00000008UL
#define SPBS_JUSTRIGHT     0x00000004UL
#define SPBS_JUSTCENTER    0x0000000CUL
#define SPBS_NOBORDER      0x00000020UL
#define SPBS_FASTSPIN      0x00000100UL
#define SPBS_PADWITHZEROS  0x00000080UL

//                                    first parameter        second parameter     answer
#define SPBM_OVERRIDESETLIMITS 0x0200 // upper                 lower                TRUE
#define SPBM_QUERYLIMITS       0x0201 // LONG* upper           LONG* lower          TRUE
#define SPBM_SETTEXTLIMIT      0x0202 // most characters       0                    TRUE
#define SPBM_SPINUP            0x0203 // steps (32-bit)        0                    TRUE | FALSE (no values)
#define SPBM_SPINDOWN          0x0204 // steps (32-bit)        0                    TRUE | FALSE
#define SPBM_QUERYVALUE        0x0205 // storage               size (32-bit)        TRUE | FALSE
#define SPBM_SETARRAY          0x0206 // PSZ* values           count (32-bit)       TRUE | FALSE
#define SPBM_SETLIMITS         0x0207 // upper                 lower                TRUE | FALSE (upper < lower)
#define SPBM_SETCURRENTVALUE   0x0208 // value, or array index 0                    TRUE | FALSE (out of range)
#define SPBM_SETMASTER         0x0209 // master handle         0                    TRUE

// Typing replaces the field's text (SPBS_READONLY: no typing; SPBS_NUMERICONLY: digits and a
// minus sign only); enter, spinning, SPBM_QUERYVALUE or losing the focus takes it when it
// names a value and otherwise shows the current value again. SPBS_PADWITHZEROS fills a number with zeros
// up to the text limit of SPBM_SETTEXTLIMIT (at most 64). SPBM_SETMASTER is kept and not used.
//
// SPBM_QUERYVALUE: with a size of 0 the storage is a LONG that receives the numeric value
// (for an array, the index of the current value); with a size above 0 it is a buffer that
// receives the current text, cut to size - 1 bytes and ended by a null.
//
// SPBM_SETARRAY copies count texts (each to its null) from the array; the first becomes the
// current value. A count of 0 leaves the spin button with no values and an empty text; a null
// array with a count above 0 is refused (FALSE) and changes nothing; a null entry reads as an
// empty text. The count is read as 32 bits: no value is lost to a 16-bit cut.

// The control data of a spin button (pCtlData of WinCreateWindow, CTLDATA of a template):
// 24 bytes, packed, as programs of the old platform lay it out. cbSize is the bytes that
// count: at least 16 (up to the upper limit). The limits make a numeric range as
// SPBM_SETLIMITS does (none when upper is below lower); the text limit is SPBM_SETTEXTLIMIT's.
// idMasterSpb and the last field are kept by nobody.
#pragma pack(push, 2)
typedef struct _SPBCDATA {
  uint32_t cbSize;
  uint32_t ulTextLimit;
  int32_t lLowerLimit;
  int32_t lUpperLimit;
  uint32_t idMasterSpb;
  uint32_t pHWXCtlData;
} SPBCDATA;
#pragma pack(pop)
typedef SPBCDATA* PSPBCDATA;
static_assert(sizeof(SPBCDATA) == 24, "SPBCDATA is 24 bytes");

#define SPBN_UPARROW   0x020A
#define SPBN_DOWNARROW 0x020B
#define SPBN_ENDSPIN   0x020C
#define SPBN_CHANGE    0x020D
#define SPBN_SETFOCUS  0x020E
#define SPBN_KILLFOCUS 0x020F
