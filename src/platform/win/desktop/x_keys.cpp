/*
 * Maps X key symbols in two independent ways: to a virtual key, which says which key was pressed,
 * and to a Unicode character, which says what it types. Both are pure functions that test
 * contiguous ranges by arithmetic first and then look at single symbols, by a table or a switch.
 * Either may return 0 while the other finds something: the keypad's space and equals sign give a
 * character but no virtual key, and the arrows the reverse.
 */
#include "platform/win/desktop/x_keys.h"

#include <X11/keysym.h>

#include "platform/win/constants.h"

namespace win::detail {
namespace {

// Several symbols may share one virtual key, as semicolon and colon share VK_OEM_1, so the table
// cannot be read backwards to find a symbol.
struct KeyPair {
  unsigned long keysym;
  int vk;
};

// Keys whose symbol does not follow from a range below.
constexpr KeyPair kKeys[] = {
    {XK_BackSpace, VK_BACK},     {XK_Tab, VK_TAB},           {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},      {XK_KP_Enter, VK_RETURN},   {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},        {XK_Prior, VK_PRIOR},       {XK_Next, VK_NEXT},
    {XK_End, VK_END},            {XK_Home, VK_HOME},         {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},              {XK_Right, VK_RIGHT},       {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},      {XK_Delete, VK_DELETE},     {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},      {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},         {XK_Alt_R, VK_MENU},        {XK_Meta_L, VK_MENU},
    {XK_Pause, VK_PAUSE},        {XK_Caps_Lock, VK_CAPITAL}, {XK_Print, VK_SNAPSHOT},
    {XK_Super_L, VK_LWIN},       {XK_Menu, VK_APPS},         {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL}, {XK_KP_Home, VK_HOME},      {XK_KP_End, VK_END},
    {XK_KP_Left, VK_LEFT},       {XK_KP_Right, VK_RIGHT},    {XK_KP_Up, VK_UP},
    {XK_KP_Down, VK_DOWN},       {XK_KP_Prior, VK_PRIOR},    {XK_KP_Next, VK_NEXT},
    {XK_KP_Insert, VK_INSERT},   {XK_KP_Delete, VK_DELETE},  {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},         {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},   {XK_semicolon, VK_OEM_1},   {XK_colon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},     {XK_plus, VK_OEM_PLUS},     {XK_comma, VK_OEM_COMMA},
    {XK_less, VK_OEM_COMMA},     {XK_minus, VK_OEM_MINUS},   {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},  {XK_greater, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2},
    {XK_question, VK_OEM_2},     {XK_grave, VK_OEM_3},       {XK_asciitilde, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},  {XK_braceleft, VK_OEM_4},   {XK_backslash, VK_OEM_5},
    {XK_bar, VK_OEM_5},          {XK_bracketright, VK_OEM_6}, {XK_braceright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},   {XK_quotedbl, VK_OEM_7},
    // The shifted digits of a US keyboard come as their own symbols.
    {XK_exclam, '1'},            {XK_at, '2'},               {XK_numbersign, '3'},
    {XK_dollar, '4'},            {XK_percent, '5'},          {XK_asciicircum, '6'},
    {XK_ampersand, '7'},         {XK_asterisk, '8'},         {XK_parenleft, '9'},
    {XK_parenright, '0'},
};

}  // namespace

int VirtualKeyOfKeysym(unsigned long keysym) {
  // Both cases of a letter are the same key: XK_c and XK_C give 'C'. Capitals and digits need no
  // conversion, since symbol, ASCII code and virtual key are equal.
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<int>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int>(keysym);
  // Relies on both sides numbering the function keys without gaps: XK_F5 is 4 past XK_F1 and gives
  // VK_F1 + 4.
  if (keysym >= XK_F1 && keysym <= XK_F24) return VK_F1 + static_cast<int>(keysym - XK_F1);
  // These symbols come with Num Lock on. With it off the same keys send XK_KP_Home and the like,
  // which the table maps to the navigation keys.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return VK_NUMPAD0 + static_cast<int>(keysym - XK_KP_0);
  // The first match wins, so a symbol added to the table should stand there once and lie outside
  // the ranges above, which would hide it.
  for (const KeyPair& k : kKeys)
    if (k.keysym == keysym) return k.vk;
  return 0;
}

uint32_t UnicodeOfKeysym(unsigned long keysym) {
  // The code point is what remains after the offset: 0x010020AC gives 0x20AC, the euro sign. The
  // upper bound is the last code point, 0x10FFFF.
  if (keysym >= 0x01000000 && keysym <= 0x0110FFFF) return static_cast<uint32_t>(keysym - 0x01000000);
  // In these two ranges the symbol equals the code point. The gap from 0x7F to 0x9F holds control
  // characters and falls through to 0.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    return static_cast<uint32_t>(keysym);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<uint32_t>('0' + (keysym - XK_KP_0));
  // Keys that type a control character give its code, so Enter is 13 from either place. XK_Delete
  // is not among them and gives 0.
  switch (keysym) {
    case XK_BackSpace: return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab: return 9;
    case XK_Return:
    case XK_KP_Enter: return 13;
    case XK_Escape: return 27;
    case XK_KP_Space: return ' ';
    case XK_KP_Multiply: return '*';
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Decimal: return '.';
    case XK_KP_Divide: return '/';
    case XK_KP_Equal: return '=';
    default: return 0;
  }
}

}  // namespace win::detail
