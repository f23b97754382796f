// The dialog template reader: resource-script dialog statements into plain records.
//
// Two passes. The lexer turns the text into tokens, handling comments and the directive
// lines (#define, #undef, #include) as it goes, and replaces each defined name by its value
// where it is used, so a definition counts from its line on, as a C preprocessor would
// have it. The parser then reads statements from the tokens. Both stop at the first fault
// with "line N: why"; nothing is ever read past the end of the text, recursion is bounded
// (parentheses, definitions that use definitions) and so is the growth of definitions that
// expand into several copies of one another.
#include "dlgtemplate/dlgtemplate.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "os2ctl.h"
#include "os2err.h"
#include "os2gpi.h"
#include "os2win.h"

namespace dlgtemplate {
namespace {

// --- Names the templates know -------------------------------------------------------

struct Symbol {
  const char* name;
  uint32_t value;
};

// The # keeps the name as it is spelled even when the constant is itself a macro. Negative
// constants wrap to 32 bits here, -1 to 4294967295, and PresParam turns colour indexes back.
#define TV_SYM(n) {#n, uint32_t(n)}
const Symbol kSymbols[] = {
    TV_SYM(WS_VISIBLE), TV_SYM(WS_DISABLED), TV_SYM(WS_CLIPCHILDREN), TV_SYM(WS_CLIPSIBLINGS),
    TV_SYM(WS_PARENTCLIP), TV_SYM(WS_SAVEBITS), TV_SYM(WS_SYNCPAINT), TV_SYM(WS_MINIMIZED),
    TV_SYM(WS_MAXIMIZED), TV_SYM(WS_ANIMATE), TV_SYM(WS_GROUP), TV_SYM(WS_TABSTOP),
    TV_SYM(WS_MULTIPLESEL),
    TV_SYM(FCF_TITLEBAR), TV_SYM(FCF_SYSMENU), TV_SYM(FCF_MENU), TV_SYM(FCF_SIZEBORDER),
    TV_SYM(FCF_MINBUTTON), TV_SYM(FCF_MAXBUTTON), TV_SYM(FCF_MINMAX), TV_SYM(FCF_VERTSCROLL),
    TV_SYM(FCF_HORZSCROLL), TV_SYM(FCF_DLGBORDER), TV_SYM(FCF_BORDER),
    TV_SYM(FCF_SHELLPOSITION), TV_SYM(FCF_TASKLIST), TV_SYM(FCF_NOBYTEALIGN),
    TV_SYM(FCF_NOMOVEWITHOWNER), TV_SYM(FCF_ICON), TV_SYM(FCF_ACCELTABLE), TV_SYM(FCF_SYSMODAL),
    TV_SYM(FCF_SCREENALIGN), TV_SYM(FCF_MOUSEALIGN), TV_SYM(FCF_AUTOICON), TV_SYM(FCF_STANDARD),
    TV_SYM(FS_ICON), TV_SYM(FS_ACCELTABLE), TV_SYM(FS_SHELLPOSITION), TV_SYM(FS_TASKLIST),
    TV_SYM(FS_NOBYTEALIGN), TV_SYM(FS_NOMOVEWITHOWNER), TV_SYM(FS_SYSMODAL),
    TV_SYM(FS_DLGBORDER), TV_SYM(FS_BORDER), TV_SYM(FS_SCREENALIGN), TV_SYM(FS_MOUSEALIGN),
    TV_SYM(FS_SIZEBORDER), TV_SYM(FS_AUTOICON),
    TV_SYM(DID_OK), TV_SYM(DID_CANCEL), TV_SYM(DID_ERROR),
    TV_SYM(FID_SYSMENU), TV_SYM(FID_TITLEBAR), TV_SYM(FID_MINMAX), TV_SYM(FID_MENU),
    TV_SYM(FID_VERTSCROLL), TV_SYM(FID_HORZSCROLL), TV_SYM(FID_CLIENT),
    TV_SYM(BS_PUSHBUTTON), TV_SYM(BS_CHECKBOX), TV_SYM(BS_AUTOCHECKBOX), TV_SYM(BS_RADIOBUTTON),
    TV_SYM(BS_AUTORADIOBUTTON), TV_SYM(BS_3STATE), TV_SYM(BS_AUTO3STATE), TV_SYM(BS_USERBUTTON),
    TV_SYM(BS_PRIMARYSTYLES), TV_SYM(BS_BITMAP), TV_SYM(BS_ICON), TV_SYM(BS_HELP),
    TV_SYM(BS_SYSCOMMAND), TV_SYM(BS_DEFAULT), TV_SYM(BS_NOPOINTERFOCUS), TV_SYM(BS_NOBORDER),
    TV_SYM(BS_NOCURSORSELECT), TV_SYM(BS_AUTOSIZE),
    TV_SYM(SS_TEXT), TV_SYM(SS_GROUPBOX), TV_SYM(SS_ICON), TV_SYM(SS_BITMAP), TV_SYM(SS_FGNDRECT),
    TV_SYM(SS_HALFTONERECT), TV_SYM(SS_BKGNDRECT), TV_SYM(SS_FGNDFRAME),
    TV_SYM(SS_HALFTONEFRAME), TV_SYM(SS_BKGNDFRAME), TV_SYM(SS_SYSICON), TV_SYM(SS_AUTOSIZE),
    TV_SYM(DT_LEFT), TV_SYM(DT_QUERYEXTENT), TV_SYM(DT_UNDERSCORE), TV_SYM(DT_STRIKEOUT),
    TV_SYM(DT_CENTER), TV_SYM(DT_RIGHT), TV_SYM(DT_TOP), TV_SYM(DT_VCENTER), TV_SYM(DT_BOTTOM),
    TV_SYM(DT_HALFTONE), TV_SYM(DT_MNEMONIC), TV_SYM(DT_ERASERECT),
    TV_SYM(ES_LEFT), TV_SYM(ES_CENTER), TV_SYM(ES_RIGHT), TV_SYM(ES_AUTOSCROLL), TV_SYM(ES_MARGIN),
    TV_SYM(ES_AUTOTAB), TV_SYM(ES_READONLY), TV_SYM(ES_COMMAND), TV_SYM(ES_UNREADABLE),
    TV_SYM(LS_MULTIPLESEL), TV_SYM(LS_OWNERDRAW), TV_SYM(LS_NOADJUSTPOS), TV_SYM(LS_HORZSCROLL),
    TV_SYM(LS_EXTENDEDSEL),
    TV_SYM(SPBS_ALLCHARACTERS), TV_SYM(SPBS_NUMERICONLY), TV_SYM(SPBS_READONLY),
    TV_SYM(SPBS_MASTER), TV_SYM(SPBS_SERVANT), TV_SYM(SPBS_JUSTDEFAULT), TV_SYM(SPBS_JUSTLEFT),
    TV_SYM(SPBS_JUSTRIGHT), TV_SYM(SPBS_JUSTCENTER), TV_SYM(SPBS_NOBORDER), TV_SYM(SPBS_FASTSPIN),
    TV_SYM(SPBS_PADWITHZEROS),
    TV_SYM(PP_FOREGROUNDCOLOR), TV_SYM(PP_FOREGROUNDCOLORINDEX), TV_SYM(PP_BACKGROUNDCOLOR),
    TV_SYM(PP_BACKGROUNDCOLORINDEX), TV_SYM(PP_FONTNAMESIZE),
    TV_SYM(CLR_FALSE), TV_SYM(CLR_TRUE), TV_SYM(CLR_DEFAULT), TV_SYM(CLR_WHITE), TV_SYM(CLR_BLACK),
    TV_SYM(CLR_BACKGROUND), TV_SYM(CLR_BLUE), TV_SYM(CLR_RED), TV_SYM(CLR_PINK), TV_SYM(CLR_GREEN),
    TV_SYM(CLR_CYAN), TV_SYM(CLR_YELLOW), TV_SYM(CLR_NEUTRAL), TV_SYM(CLR_DARKGRAY),
    TV_SYM(CLR_DARKBLUE), TV_SYM(CLR_DARKRED), TV_SYM(CLR_DARKPINK), TV_SYM(CLR_DARKGREEN),
    TV_SYM(CLR_DARKCYAN), TV_SYM(CLR_BROWN), TV_SYM(CLR_PALEGRAY),
};
#undef TV_SYM

struct ClassName {
  const char* name;
  const char* cls;
};
// Class matches these names in their exact case; a class outside the table can still be given as a
// quoted text.
const ClassName kClasses[] = {
    {"WC_FRAME", WC_FRAME},         {"WC_BUTTON", WC_BUTTON},     {"WC_STATIC", WC_STATIC},
    {"WC_ENTRYFIELD", WC_ENTRYFIELD}, {"WC_LISTBOX", WC_LISTBOX}, {"WC_TITLEBAR", WC_TITLEBAR},
    {"WC_SPINBUTTON", WC_SPINBUTTON},
};

const std::unordered_map<std::string_view, uint32_t>& SymbolMap() {
  // Built on the first call and never freed, so lookups still work while the process shuts down.
  // The keys are views into the literals of kSymbols, which live as long as the program.
  static const auto* map = [] {
    auto* m = new std::unordered_map<std::string_view, uint32_t>();
    for (const Symbol& s : kSymbols) m->emplace(s.name, s.value);
    return m;
  }();
  return *map;
}

// --- Tokens ---------------------------------------------------------------------------

enum class Tok { Name, Number, Text, Punct, End };

// Owns its text, so tokens do not depend on the template text once they are read. number is 64
// bits wide so that the parser can negate and subtract full 32-bit values without overflow.
struct Token {
  Tok kind = Tok::End;
  std::string text;   // the name, the text's content, or the punctuation character
  int64_t number = 0;
  bool longNumber = false;  // written with an L: a CTLDATA value of 4 bytes, not 2
  uint32_t line = 0;
};

// Limits that keep hostile text from exhausting the stack or memory.
constexpr int kMaxNesting = 64;               // parentheses, and definitions within definitions
constexpr size_t kMaxExpandedTokens = 1u << 18;
// Counts every token looked at over the whole text, kept or not. Twenty definitions that each name
// the one before twice, above an empty one, leave no tokens but take 2^21 - 1 steps, which this
// limit stops.
constexpr size_t kMaxExpansionSteps = 1u << 20;  // definitions that expand to nothing, many times

// Holds the one fault that ends a run: each Fail fills it and returns false, and the callers pass
// that false up without going on.
struct Fault {
  uint32_t line;
  std::string why;
};

// Shows a printable character in quotes and any other byte, a control character or part of a UTF-8
// sequence, as two hex digits.
std::string Describe(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  char buf[16];
  if (u >= 0x21 && u < 0x7F)
    std::snprintf(buf, sizeof buf, "'%c'", c);
  else
    std::snprintf(buf, sizeof buf, "\\x%02X", u);
  return buf;
}

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Ignores case by raising only `a`, so `b` has to be written in upper case: "begin" matches
// "BEGIN", but nothing matches "Begin". Both must end together, so a prefix does not count.
bool SameWord(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;  // a UTF-8 byte-order mark
  }

  // All tokens of the text, definitions replaced, ending with an End token.
  bool Run(std::vector<Token>* out, Fault* fault) {
    fault_ = fault;
    out_ = out;
    bool line_start = true;
    while (true) {
      if (!SkipBlanks(false, &line_start)) return false;
      if (at_ >= s_.size()) break;
      // A # is a directive only when nothing but blanks and comments stands before it on its line;
      // elsewhere it reaches Next, which rejects it as an unexpected character.
      if (s_[at_] == '#' && line_start) {
        if (!Directive()) return false;
        line_start = true;
        continue;
      }
      line_start = false;
      Token t;
      if (!Next(&t)) return false;
      if (!Emit(t)) return false;
    }
    // Pushed without Emit's limits, since the parser depends on it: Peek has no bounds check, and
    // Take does not step beyond an End token.
    Token end;
    end.line = line_;
    out->push_back(end);
    return true;
  }

 private:
  bool Fail(uint32_t line, std::string why) {
    *fault_ = {line, std::move(why)};
    return false;
  }

  // Skips blanks and comments. Within a directive line (`in_line`), stops at the line end
  // (a backslash just before it joins the next line); otherwise notes when a line starts.
  bool SkipBlanks(bool in_line, bool* line_start) {
    while (at_ < s_.size()) {
      char c = s_[at_];
      if (c == '\n') {
        // The newline is left unread: it tells Directive that its line is over, and Run counts it
        // afterwards.
        if (in_line) return true;
        ++line_;
        ++at_;
        if (line_start) *line_start = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
      } else if (in_line && c == '\\' &&
                 (s_.substr(at_ + 1, 1) == "\n" || s_.substr(at_ + 1, 2) == "\r\n")) {
        // Two characters for a backslash and \n, three with \r between them. The line is still
        // counted, so later faults name the right one.
        at_ += s_[at_ + 1] == '\n' ? 2 : 3;
        ++line_;
      } else if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '/') {
        while (at_ < s_.size() && s_[at_] != '\n') ++at_;
      } else if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '*') {
        uint32_t start = line_;
        at_ += 2;
        while (at_ + 1 < s_.size() && !(s_[at_] == '*' && s_[at_ + 1] == '/')) {
          // Counted here because the outer loop does not see these newlines. Within a directive,
          // such a comment carries the directive on past the line end, as in C.
          if (s_[at_] == '\n') ++line_;
          ++at_;
        }
        if (at_ + 1 >= s_.size()) return Fail(start, "unterminated comment");
        at_ += 2;
      } else {
        return true;
      }
    }
    return true;
  }

  // One token at at_ (not a blank, not a comment, not the end).
  bool Next(Token* t) {
    t->line = line_;
    char c = s_[at_];
    if (IsNameStart(c)) {
      size_t b = at_;
      while (at_ < s_.size() && IsNameChar(s_[at_])) ++at_;
      t->kind = Tok::Name;
      t->text.assign(s_.substr(b, at_ - b));
      return true;
    }
    if (IsDigit(c)) return Number(t);
    if (c == '"') return Text(t);
    if (c == ',' || c == '|' || c == '+' || c == '-' || c == '(' || c == ')' || c == '{' ||
        c == '}') {
      t->kind = Tok::Punct;
      t->text.assign(1, c);
      ++at_;
      return true;
    }
    return Fail(line_, "unexpected character " + Describe(c));
  }

  // A leading zero does not mean octal, so 010 is 10. A minus sign is a token of its own, which
  // the parser applies.
  bool Number(Token* t) {
    uint64_t v = 0;
    bool hex = s_[at_] == '0' && at_ + 1 < s_.size() && (s_[at_ + 1] == 'x' || s_[at_ + 1] == 'X');
    if (hex) {
      at_ += 2;
      size_t b = at_;
      for (; at_ < s_.size() && HexValue(s_[at_]) >= 0; ++at_) {
        v = v * 16 + uint64_t(HexValue(s_[at_]));
        // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
        // 64 bits cannot wrap. 0xFFFFFFFF itself passes.
        if (v > 0xFFFFFFFFull) return Fail(line_, "number too large");
      }
      if (at_ == b) return Fail(line_, "expected hex digits after 0x");
    } else {
      for (; at_ < s_.size() && IsDigit(s_[at_]); ++at_) {
        v = v * 10 + uint64_t(s_[at_] - '0');
        if (v > 0xFFFFFFFFull) return Fail(line_, "number too large");
      }
    }
    // The C suffixes of long and unsigned constants, as headers write them.
    while (at_ < s_.size() && (s_[at_] == 'L' || s_[at_] == 'l' || s_[at_] == 'U' || s_[at_] == 'u')) {
      if (s_[at_] == 'L' || s_[at_] == 'l') t->longNumber = true;
      ++at_;
    }
    // Rejects 12abc or 0x1G as a whole instead of splitting it into a number and a name.
    if (at_ < s_.size() && IsNameChar(s_[at_]))
      return Fail(line_, "unexpected character " + Describe(s_[at_]) + " in a number");
    t->kind = Tok::Number;
    t->number = int64_t(v);
    return true;
  }

  // "text": a doubled quote stands for one quote; the text ends on its line.
  bool Text(Token* t) {
    // The text "say ""hi""" is read as say "hi". Backslashes have no special meaning and are kept.
    ++at_;
    t->kind = Tok::Text;
    while (true) {
      if (at_ >= s_.size() || s_[at_] == '\n') return Fail(t->line, "unterminated text");
      char c = s_[at_++];
      if (c == '"') {
        if (at_ < s_.size() && s_[at_] == '"') {
          t->text += '"';
          ++at_;
          continue;
        }
        return true;
      }
      // CtlData and PresParam write texts as zero-terminated data, where a zero inside would cut
      // the rest off.
      if (c == '\0') return Fail(line_, "unexpected character \\x00 in a text");
      t->text += c;
    }
  }

  // Reads one # line and leaves its newline unread. Its words go through Next and not Emit, so
  // definitions are not replaced here: a name can be redefined or removed although it already has
  // a value.
  bool Directive() {
    uint32_t line = line_;
    ++at_;  // '#'
    bool unused = false;
    if (!SkipBlanks(true, &unused)) return false;
    size_t b = at_;
    while (at_ < s_.size() && IsNameChar(s_[at_])) ++at_;
    std::string word(s_.substr(b, at_ - b));
    if (word == "define") {
      if (!SkipBlanks(true, &unused)) return false;
      if (at_ >= s_.size() || !IsNameStart(s_[at_])) return Fail(line, "expected a name after #define");
      Token name;
      if (!Next(&name)) return false;
      // Only a parenthesis touching the name marks arguments, so #define X (1) is a plain
      // definition with three tokens in its body.
      if (at_ < s_.size() && s_[at_] == '(')
        return Fail(line, "definitions with arguments are not supported");
      std::vector<Token> body;
      while (true) {
        if (!SkipBlanks(true, &unused)) return false;
        if (at_ >= s_.size() || s_[at_] == '\n') break;
        Token t;
        if (!Next(&t)) return false;
        body.push_back(std::move(t));
      }
      // Stored as written and replaced at each use, so names in the body take the value they have
      // then. A later #define of the same name takes over, and an empty body makes the name
      // vanish.
      macros_[name.text] = std::move(body);
      return true;
    }
    if (word == "undef") {
      if (!SkipBlanks(true, &unused)) return false;
      if (at_ >= s_.size() || !IsNameStart(s_[at_])) return Fail(line, "expected a name after #undef");
      Token name;
      if (!Next(&name)) return false;
      macros_.erase(name.text);
      return RestOfLineEmpty(line);
    }
    if (word == "include" || word == "pragma") {
      // Headers are not read: the names of windows, frames and controls are known here,
      // and a template's own ids are defined in the template.
      return SkipLine(line);
    }
    if (word.empty()) return Fail(line, "expected a directive after #");
    return Fail(line, "unsupported directive #" + word);
  }

  bool RestOfLineEmpty(uint32_t line) {
    bool unused = false;
    if (!SkipBlanks(true, &unused)) return false;
    if (at_ < s_.size() && s_[at_] != '\n') return Fail(line, "unexpected text after the directive");
    return true;
  }

  bool SkipLine(uint32_t line) {
    // Comments still count, so one opened on the line spans into later lines correctly.
    bool unused = false;
    while (true) {
      if (!SkipBlanks(true, &unused)) return false;
      if (at_ >= s_.size() || s_[at_] == '\n') return true;
      if (s_[at_] == '"' || s_[at_] == '<') {
        char close = s_[at_] == '"' ? '"' : '>';
        ++at_;
        while (at_ < s_.size() && s_[at_] != close && s_[at_] != '\n') ++at_;
        if (at_ >= s_.size() || s_[at_] == '\n') return Fail(line, "unterminated file name");
      }
      ++at_;
    }
  }

  // Adds a token, or the value of the definition it names.
  bool Emit(const Token& t) { return EmitAt(t, t.line, 0); }

  // Replaces depth first, which keeps the order: with A defined as B | 2 and B as 1, A gives 1 |
  // 2. Each token gets the line of the use, not of the definition, so a later fault points to the
  // statement that used the name.
  bool EmitAt(const Token& t, uint32_t line, int depth) {
    if (++steps_ > kMaxExpansionSteps) return Fail(line, "the template grows too large");
    if (t.kind == Tok::Name) {
      auto it = macros_.find(t.text);
      // A name is left alone inside its own value, as in C: #define A A gives the plain name A,
      // and two definitions that name each other come to an end.
      if (it != macros_.end() && !active_.count(t.text)) {
        if (depth >= kMaxNesting) return Fail(line, "definitions nested too deeply at " + t.text);
        active_.insert(t.text);
        for (const Token& u : it->second)
          if (!EmitAt(u, line, depth + 1)) return false;
        active_.erase(t.text);
        return true;
      }
    }
    // Plain and replaced tokens share this limit: eighteen doublings of one token just fill the
    // 2^18 places, and a nineteenth fails.
    if (out_->size() >= kMaxExpandedTokens) return Fail(line, "the template grows too large");
    Token copy = t;
    copy.line = line;
    out_->push_back(std::move(copy));
    return true;
  }

  std::string_view s_;
  size_t at_ = 0;
  uint32_t line_ = 1;
  Fault* fault_ = nullptr;
  std::vector<Token>* out_ = nullptr;
  std::map<std::string, std::vector<Token>> macros_;
  std::set<std::string> active_;
  size_t steps_ = 0;
};

// --- Statements ---------------------------------------------------------------------

// A value read from an expression: the bits or number it sets, and the bits NOT clears.
struct Value {
  // Signed and wider than 32 bits, so that a coordinate such as -5 stays negative; a style takes
  // the low 32 bits.
  int64_t value = 0;
  // Kept apart from value because NOT must also clear bits of a default that Expr does not know;
  // Style brings them together.
  uint32_t cleared = 0;
  bool has_not = false;
};

struct Shorthand {
  const char* word;
  bool text_first;     // "text", id, ... (else id, ...)
  const char* cls;
  uint32_t style;      // the default style, which the written style adds to or clears
};

// Words are compared whole, so the order of the rows does not matter. They must be in upper case
// for SameWord.
const Shorthand kShorthands[] = {
    {"PUSHBUTTON", true, WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {"DEFPUSHBUTTON", true, WC_BUTTON, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE},
    {"CHECKBOX", true, WC_BUTTON, BS_CHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {"AUTOCHECKBOX", true, WC_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {"RADIOBUTTON", true, WC_BUTTON, BS_RADIOBUTTON | WS_TABSTOP | WS_VISIBLE},
    {"AUTORADIOBUTTON", true, WC_BUTTON, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE},
    {"LTEXT", true, WC_STATIC, SS_TEXT | DT_LEFT | DT_TOP | WS_GROUP | WS_VISIBLE},
    {"CTEXT", true, WC_STATIC, SS_TEXT | DT_CENTER | DT_TOP | WS_GROUP | WS_VISIBLE},
    {"RTEXT", true, WC_STATIC, SS_TEXT | DT_RIGHT | DT_TOP | WS_GROUP | WS_VISIBLE},
    {"GROUPBOX", true, WC_STATIC, SS_GROUPBOX | WS_GROUP | WS_VISIBLE},
    {"ENTRYFIELD", true, WC_ENTRYFIELD, ES_LEFT | WS_TABSTOP | WS_VISIBLE},
    {"LISTBOX", false, WC_LISTBOX, WS_TABSTOP | WS_VISIBLE},
    {"SPINBUTTON", false, WC_SPINBUTTON, SPBS_MASTER | WS_TABSTOP | WS_VISIBLE},
    {"ICON", false, WC_STATIC, SS_ICON | WS_VISIBLE},
};

// The defaults of the two statements that are not shorthands.
constexpr uint32_t kDialogStyle = FS_DLGBORDER;
constexpr uint32_t kControlStyle = WS_VISIBLE;

const char* const kLoadOptions[] = {"PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "DISCARDABLE",
                                    "PURE", "IMPURE"};

// Reads by recursive descent with one token of lookahead: Peek looks, Take moves on, and a method
// that succeeds leaves at_ on the first token it did not use. The token list is held by reference,
// so it must outlive the parser, and it must end with an End token.
class Parser {
 public:
  Parser(const std::vector<Token>& toks, Fault* fault) : t_(toks), fault_(fault) {}

  bool File(std::vector<DlgTemplate>* out) {
    std::set<uint32_t> ids;
    while (Peek().kind != Tok::End) {
      if (IsWord(Peek(), "MENU")) return NoMenu(Peek().line);
      if (!IsWord(Peek(), "DLGTEMPLATE")) return Fail(Peek().line, "expected DLGTEMPLATE, not " + Show(Peek()));
      DlgTemplate d;
      if (!Template(&d)) return false;
      if (!ids.insert(d.templateId).second)
        return Fail(d.line, "DLGTEMPLATE " + std::to_string(d.templateId) + " is given twice");
      out->push_back(std::move(d));
    }
    if (out->empty()) return Fail(Peek().line, "no DLGTEMPLATE");
    return true;
  }

 private:
  const Token& Peek() const { return t_[at_]; }
  const Token& Take() {
    const Token& t = t_[at_];
    // Stays on End, so a statement cut short keeps seeing End and fails at its next test rather
    // than running off the list.
    if (t.kind != Tok::End) ++at_;
    return t;
  }

  bool Fail(uint32_t line, std::string why) {
    *fault_ = {line, std::move(why)};
    return false;
  }

  static bool IsWord(const Token& t, const char* w) { return t.kind == Tok::Name && SameWord(t.text, w); }
  static bool IsPunct(const Token& t, char c) {
    return t.kind == Tok::Punct && t.text.size() == 1 && t.text[0] == c;
  }
  static std::string Show(const Token& t) {
    switch (t.kind) {
      case Tok::Name: return t.text;
      case Tok::Number: return std::to_string(t.number);
      case Tok::Text: return "a text in quotes";
      case Tok::Punct: return "'" + t.text + "'";
      case Tok::End: return "the end of the text";
    }
    return "?";
  }

  bool Expect(char c) {
    if (IsPunct(Peek(), c)) {
      Take();
      return true;
    }
    return Fail(Peek().line, std::string("expected '") + c + "'");
  }
  // BEGIN and { open a block alike, and AtEnd takes END or } for either, so the two spellings may
  // be mixed.
  bool Begin() {
    if (IsWord(Peek(), "BEGIN") || IsPunct(Peek(), '{')) {
      Take();
      return true;
    }
    return Fail(Peek().line, "expected BEGIN");
  }
  bool AtEnd() const { return IsWord(Peek(), "END") || IsPunct(Peek(), '}'); }

  // expr := term (('|' | '+' | '-') term)* ;  term := NOT primary | primary
  // primary := number | name | '(' expr ')' | '-' primary
  bool Expr(Value* v, int depth) {
    if (depth > kMaxNesting) return Fail(Peek().line, "expression nested too deeply");
    // Terms are joined strictly left to right, with no precedence: 1 | 1 + 1 is (1 | 1) + 1 = 2,
    // where C would give 3.
    char op = '|';
    bool first = true;
    while (true) {
      // NOT covers just the one primary after it: NOT WS_TABSTOP | WS_GROUP clears the first and
      // sets the second. A lone NOT leaves value at 0.
      if (IsWord(Peek(), "NOT")) {
        Take();
        int64_t x = 0;
        uint32_t line = Peek().line;
        if (!Primary(&x, depth)) return false;
        if (!first && op != '|' && op != '+') return Fail(line, "NOT must be joined with |");
        v->cleared |= uint32_t(x);
        v->has_not = true;
      } else {
        int64_t x = 0;
        if (!Primary(&x, depth)) return false;
        // The first term is taken as it is, which keeps its sign. The | works on 32 bits, so -1 |
        // 0 becomes 4294967295.
        if (first || op == '|')
          v->value = first ? x : int64_t(uint32_t(v->value) | uint32_t(x));
        else if (op == '+')
          v->value += x;
        else
          v->value -= x;
        // The range spans signed and unsigned 32-bit values. Testing after each term keeps the
        // 64-bit sum from overflowing, however many terms follow.
        if (v->value > 0xFFFFFFFFll || v->value < -0x80000000ll)
          return Fail(Peek().line, "number too large");
      }
      first = false;
      if (IsPunct(Peek(), '|') || IsPunct(Peek(), '+') || IsPunct(Peek(), '-')) {
        op = Take().text[0];
        continue;
      }
      return true;
    }
  }

  bool Primary(int64_t* x, int depth) {
    const Token& t = Peek();
    if (t.kind == Tok::Number) {
      // Sticks for the whole expression: the one L in 1L + 2 makes CtlData write 4 bytes.
      sawLong_ = sawLong_ || t.longNumber;
      *x = Take().number;
      return true;
    }
    if (IsPunct(t, '-')) {
      Take();
      if (!Primary(x, depth + 1)) return false;
      *x = -*x;
      return true;
    }
    if (IsPunct(t, '(')) {
      Take();
      Value inner;
      if (!Expr(&inner, depth + 1)) return false;
      // A primary hands back a bare number, with nowhere to carry the bits to clear, so a NOT in
      // here would be lost.
      if (inner.has_not) return Fail(t.line, "NOT inside parentheses is not supported");
      if (!Expect(')')) return false;
      *x = inner.value;
      return true;
    }
    if (t.kind == Tok::Name) {
      const auto& map = SymbolMap();
      // The lexer has already replaced the template's definitions, so what is left must be a
      // constant from kSymbols, in its exact case. A template's own definition of such a name
      // therefore wins over the table.
      auto it = map.find(t.text);
      if (it == map.end()) return Fail(t.line, "unknown name " + t.text);
      Take();
      *x = it->second;
      return true;
    }
    return Fail(t.line, "expected a number, not " + Show(t));
  }

  // A plain number within [lo, hi] (coordinates, ids).
  bool Number(int64_t lo, int64_t hi, const char* what, int64_t* out) {
    uint32_t line = Peek().line;
    Value v;
    // A whole expression is allowed, such as 10 + 5. It ends at the first token that is no
    // operator, so the caller finds its comma or keyword next.
    if (!Expr(&v, 0)) return false;
    if (v.has_not) return Fail(line, std::string("NOT in ") + what);
    if (v.value < lo || v.value > hi) return Fail(line, std::string(what) + " out of range");
    *out = v.value;
    return true;
  }

  bool Id(uint32_t* id) {
    int64_t v = 0;
    // Negative ids are stored as their 16-bit pattern: -1 becomes 0xFFFF, the same as 65535.
    if (!Number(-32768, 65535, "id", &v)) return false;
    *id = uint32_t(v) & 0xFFFF;
    return true;
  }

  // x, y, cx, cy
  bool Box(int32_t* x, int32_t* y, int32_t* cx, int32_t* cy) {
    int64_t v[4];
    const char* what[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
      if (i && !Expect(',')) return false;
      // Positions may be negative; sizes may be zero but not less. The bounds make the casts to 32
      // bits below exact.
      if (!Number(i < 2 ? -0x80000000ll : 0, 0x7FFFFFFF, what[i], &v[i])) return false;
    }
    *x = int32_t(v[0]), *y = int32_t(v[1]), *cx = int32_t(v[2]), *cy = int32_t(v[3]);
    return true;
  }

  // [, style]: the written bits added to the default, NOT's bits taken away.
  bool OptionalStyle(uint32_t def, uint32_t* style) {
    *style = def;
    if (!IsPunct(Peek(), ',')) return true;
    Take();
    return Style(def, style);
  }
  bool Style(uint32_t def, uint32_t* style) {
    // NOT is applied last, so it wins over the default and the written bits wherever it stands.
    // With the default WS_TABSTOP | WS_VISIBLE, WS_GROUP | NOT WS_TABSTOP gives WS_GROUP |
    // WS_VISIBLE.
    Value v;
    if (!Expr(&v, 0)) return false;
    *style = (def | uint32_t(v.value)) & ~v.cleared;
    return true;
  }

  bool QuotedText(std::string* text) {
    if (Peek().kind != Tok::Text) return Fail(Peek().line, "expected a text in quotes, not " + Show(Peek()));
    *text = Take().text;
    return true;
  }

  bool Template(DlgTemplate* d) {
    d->line = Take().line;  // DLGTEMPLATE
    int64_t id = 0;
    if (!Number(1, 65535, "DLGTEMPLATE id", &id)) return false;
    d->templateId = uint32_t(id);
    // BEGIN is a name too, so the loop has to leave at the first word that is no option.
    while (Peek().kind == Tok::Name) {
      bool option = false;
      for (const char* o : kLoadOptions) option = option || IsWord(Peek(), o);
      if (!option) break;
      Take();
    }
    uint32_t begin_line = Peek().line;
    if (!Begin()) return false;
    if (!IsWord(Peek(), "DIALOG")) return Fail(Peek().line, "expected DIALOG, not " + Show(Peek()));
    if (!Dialog(d)) return false;
    if (IsWord(Peek(), "DIALOG")) return Fail(Peek().line, "only one DIALOG in a DLGTEMPLATE");
    // Dialog has taken the END of its own controls, so this one closes the DLGTEMPLATE block. A
    // dialog without controls has no block and leaves just this END.
    if (!AtEnd()) {
      if (Peek().kind == Tok::End) return Fail(Peek().line, "missing END for the BEGIN of line " + std::to_string(begin_line));
      return Fail(Peek().line, "expected END, not " + Show(Peek()));
    }
    Take();
    return true;
  }

  bool Dialog(DlgTemplate* d) {
    Take();  // DIALOG
    if (!QuotedText(&d->title) || !Expect(',') || !Id(&d->id) || !Expect(',') ||
        !Box(&d->x, &d->y, &d->cx, &d->cy))
      return false;
    d->style = kDialogStyle;
    if (IsPunct(Peek(), ',')) {
      Take();
      if (!Style(kDialogStyle, &d->style)) return false;
      // Frame flags can only follow a written style. They start from 0, while the style starts
      // from kDialogStyle.
      if (IsPunct(Peek(), ',')) {
        Take();
        if (!Style(0, &d->frameFlags)) return false;
      }
    }
    // PRESPARAMS for the frame stand between the DIALOG line and its BEGIN; the null control makes
    // CTLDATA a fault here.
    if (!Extras(nullptr, &d->presParams, nullptr)) return false;
    if (!(IsWord(Peek(), "BEGIN") || IsPunct(Peek(), '{'))) return true;  // no controls
    uint32_t begin_line = Take().line;
    while (!AtEnd()) {
      // Checked first, or Control would report the end of the text as a bad statement instead of
      // naming the open block.
      if (Peek().kind == Tok::End)
        return Fail(Peek().line, "missing END for the BEGIN of line " + std::to_string(begin_line));
      DlgControl c;
      if (!Control(&c)) return false;
      d->controls.push_back(std::move(c));
    }
    Take();
    return true;
  }

  bool Control(DlgControl* c) {
    const Token& head = Peek();
    c->line = head.line;
    if (head.kind != Tok::Name) return Fail(head.line, "expected a control statement, not " + Show(head));
    if (IsWord(head, "CONTROL")) {
      Take();
      // The class comes after the box and has to be written; a shorthand implies it by its word
      // and goes straight on to the style.
      if (!QuotedText(&c->text) || !Expect(',') || !Id(&c->id) || !Expect(',') ||
          !Box(&c->x, &c->y, &c->cx, &c->cy) || !Expect(','))
        return false;
      if (!Class(&c->cls)) return false;
      return OptionalStyle(kControlStyle, &c->style) && Extras(c, &c->presParams, &c->ctlData);
    }
    for (const Shorthand& s : kShorthands) {
      if (!IsWord(head, s.word)) continue;
      Take();
      c->cls = s.cls;
      if (s.text_first) {
        if (!QuotedText(&c->text) || !Expect(',')) return false;
      } else if (SameWord(s.word, "ICON")) {
        // An icon has two numbers: ICON 5, 100, ... stores the text "#5" and the control id 100.
        // The other words without a text, LISTBOX and SPINBUTTON, go straight to the id.
        int64_t icon = 0;
        if (!Number(1, 65535, "icon id", &icon) || !Expect(',')) return false;
        c->text = "#" + std::to_string(icon);
      }
      if (!Id(&c->id) || !Expect(',') || !Box(&c->x, &c->y, &c->cx, &c->cy)) return false;
      return OptionalStyle(s.style, &c->style) && Extras(c, &c->presParams, &c->ctlData);
    }
    if (IsWord(head, "MENU")) return NoMenu(head.line);
    // Extras takes both after a control, so meeting one here means that no control came before it
    // in the block.
    if (IsWord(head, "PRESPARAMS") || IsWord(head, "CTLDATA"))
      return Fail(head.line, head.text + " must follow the statement of the control it is for");
    return Fail(head.line, "unknown statement " + head.text);
  }

  bool NoMenu(uint32_t line) {
    return Fail(line, "MENU is not read: dialogs here have no menus");
  }

  // The PRESPARAMS and CTLDATA statements after a control (c) or after DIALOG (c null: no
  // control data for a frame).
  bool Extras(const DlgControl* c, std::vector<DlgPresParam>* pp, std::vector<uint8_t>* data) {
    // The two statements may come in either order; the first other token ends the loop and is left
    // for the caller.
    while (true) {
      const Token& t = Peek();
      if (IsWord(t, "PRESPARAMS")) {
        Take();
        if (!PresParam(pp)) return false;
      } else if (IsWord(t, "CTLDATA")) {
        uint32_t line = Take().line;
        // Must come before data is used, because Dialog passes null for both.
        if (c == nullptr) return Fail(line, "CTLDATA is not read for a dialog");
        // CtlData accepts no record under 4 bytes, so filled data means an earlier CTLDATA.
        if (!data->empty()) return Fail(line, "CTLDATA is given twice for one control");
        if (!CtlData(line, *c, data)) return false;
      } else if (IsWord(t, "MENU")) {
        return NoMenu(t.line);
      } else {
        return true;
      }
    }
  }

  // Low byte first, whatever the machine's own order: 100 gives 64 00 00 00 in hex.
  static void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
  }

  // PRESPARAMS id, value: the font ("points.face") or a colour (RGB, or a CLR_* index).
  bool PresParam(std::vector<DlgPresParam>* pp) {
    uint32_t line = Peek().line;
    int64_t id = 0;
    if (!Number(0, 0xFFFFFFFF, "a PRESPARAMS id", &id) || !Expect(',')) return false;
    DlgPresParam p;
    p.id = uint32_t(id);
    uint32_t vline = Peek().line;
    if (id == PP_FONTNAMESIZE) {
      std::string font;
      if (!QuotedText(&font)) return false;
      size_t digits = 0;
      int points = 0;
      // Stopping once points passes 1000 keeps the int from overflowing: 12345 stops at 1234,
      // which the range test then rejects. For "8.Helv" the loop ends with points 8 and digits 1,
      // the place of the dot, after which at least one character must follow.
      while (digits < font.size() && IsDigit(font[digits]) && points <= 1000)
        points = points * 10 + (font[digits++] - '0');
      // Whole points, 1 to 1000, as the graphics layer reads them.
      if (digits == 0 || points < 1 || points > 1000 || digits + 1 >= font.size() ||
          font[digits] != '.')
        return Fail(vline, "a font is written \"points.name\", such as \"8.Helv\"");
      // The value is the whole text with an ending zero, so "8.Helv" takes 7 bytes.
      p.value.assign(font.begin(), font.end());
      p.value.push_back(0);
    } else if (id == PP_FOREGROUNDCOLOR || id == PP_BACKGROUNDCOLOR) {
      int64_t rgb = 0;
      if (!Number(0, 0xFFFFFFFF, "a colour", &rgb)) return false;
      if (rgb > 0xFFFFFF) return Fail(vline, "a colour is an RGB value from 0 to 0xFFFFFF");
      Put32(&p.value, uint32_t(rgb));
    } else if (id == PP_FOREGROUNDCOLORINDEX || id == PP_BACKGROUNDCOLORINDEX) {
      int64_t index = 0;
      // Both forms of a negative index pass: -1 written out, and the 4294967295 that the symbol
      // table would hold for it. The cast below makes both -1.
      if (!Number(-0x80000000ll, 0xFFFFFFFF, "a colour index", &index)) return false;
      index = int32_t(uint32_t(index));  // the names of negative indexes are kept as 32 bits
      if (index < CLR_FALSE || index > CLR_PALEGRAY)
        return Fail(vline, "a colour index is one of the CLR_ names");
      Put32(&p.value, uint32_t(int32_t(index)));
    } else {
      return Fail(line, "PRESPARAMS " + std::to_string(id) +
                            " is not read: only PP_FONTNAMESIZE, PP_FOREGROUNDCOLOR, "
                            "PP_BACKGROUNDCOLOR and their INDEX forms are");
    }
    if (IsPunct(Peek(), ',')) return Fail(Peek().line, "PRESPARAMS takes one value");
    // A repeated id replaces the earlier value in its place, so the last one written counts and no
    // second entry is added.
    for (DlgPresParam& q : *pp) {
      if (q.id == p.id) {
        q.value = std::move(p.value);
        return true;
      }
    }
    pp->push_back(std::move(p));
    return true;
  }

  // CTLDATA value, ...: words of 2 bytes, numbers written with an L of 4, texts with their
  // ending zero; then the layout of the control's record is checked.
  bool CtlData(uint32_t line, const DlgControl& c, std::vector<uint8_t>* data) {
    if (IsWord(Peek(), "MENU")) return Fail(Peek().line, "CTLDATA MENU is not read: dialogs here have no menus");
    const bool entry = c.cls == WC_ENTRYFIELD, spin = c.cls == WC_SPINBUTTON;
    if (!entry && !spin) return Fail(line, "CTLDATA is not read for " + Kind(c.cls));
    std::vector<uint8_t> out;
    while (true) {
      if (Peek().kind == Tok::Text) {
        const std::string& t = Take().text;
        out.insert(out.end(), t.begin(), t.end());
        out.push_back(0);
      } else {
        uint32_t vline = Peek().line;
        // Cleared for each value, so that an L widens just the one it is written in. A name does
        // not set it, so a named constant alone takes 2 bytes.
        sawLong_ = false;
        Value v;
        if (!Expr(&v, 0)) return false;
        if (v.has_not) return Fail(vline, "NOT in CTLDATA");
        if (sawLong_) {
          Put32(&out, uint32_t(v.value));
        } else {
          // Covers signed and unsigned words: -1 and 65535 both give FF FF.
          if (v.value < -32768 || v.value > 65535)
            return Fail(vline, "a CTLDATA word is 16 bits: write a larger value with an L (100000L)");
          out.push_back(uint8_t(v.value));
          out.push_back(uint8_t(uint32_t(v.value) >> 8));
        }
      }
      if (!IsPunct(Peek(), ',')) break;
      Take();
    }
    // The record's first field is its size, which must cover what the control reads.
    auto u16 = [&](size_t at) { return uint32_t(out[at]) | uint32_t(out[at + 1]) << 8; };
    // Neither reader checks its index, so the tests below look at out.size() first and || skips
    // the read when there are too few bytes.
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (entry) {
      // CTLDATA 8, 32, 0, 0 gives 08 00 20 00 00 00 00 00: the size field reads 8, at least 4 and
      // no more than the 8 bytes present. Bytes beyond the counted size are kept, not refused.
      if (out.size() < 4 || u16(0) < 4 || u16(0) > out.size())
        return Fail(line, "CTLDATA of an entry field is its size (at least 4) and the text "
                          "limit, with the bytes the size counts: CTLDATA 8, 32, 0, 0");
    } else {
      if (out.size() < 16 || u32(0) < 16 || u32(0) > out.size())
        return Fail(line, "CTLDATA of a spin button is its size (at least 16), the text limit "
                          "and the lower and upper limits, with the bytes the size counts: "
                          "CTLDATA 24L, 0L, 1L, 100L, 0L, 0L");
      // In CTLDATA 24L, 0L, 1L, 100L, 0L, 0L the limits are the third and fourth values, at bytes
      // 8 and 12: 1 and 100. They are read as signed, so a range below zero works, and equal
      // limits pass.
      int32_t lower = int32_t(u32(8)), upper = int32_t(u32(12));
      if (upper < lower)
        return Fail(line, "CTLDATA of a spin button: the upper limit " + std::to_string(upper) +
                              " is below the lower one, " + std::to_string(lower));
    }
    *data = std::move(out);
    return true;
  }

  static std::string Kind(const std::string& cls) {
    if (cls == WC_BUTTON) return "a button";
    if (cls == WC_STATIC) return "a static control";
    if (cls == WC_LISTBOX) return "a list box";
    if (cls == WC_FRAME) return "a frame";
    if (cls == WC_TITLEBAR) return "a title bar";
    return "the class " + cls;
  }

  bool Class(std::string* cls) {
    const Token& t = Peek();
    // A quoted class is taken as it is, known or not; only a bare name has to be in kClasses.
    if (t.kind == Tok::Text) {
      if (t.text.empty()) return Fail(t.line, "empty class name");
      *cls = Take().text;
      return true;
    }
    if (t.kind == Tok::Name) {
      for (const ClassName& k : kClasses) {
        if (t.text == k.name) {
          Take();
          *cls = k.cls;
          return true;
        }
      }
      return Fail(t.line, "unknown class " + t.text);
    }
    return Fail(t.line, "expected a class, not " + Show(t));
  }

  const std::vector<Token>& t_;
  size_t at_ = 0;
  Fault* fault_;
  bool sawLong_ = false;  // a number with an L was read since it was last cleared
};

}  // namespace

// The lexer goes through the whole text before the parser starts, so a bad character near the end
// is reported ahead of a wrong statement near the top. error may be null.
bool ParseDlgTemplates(std::string_view text, std::vector<DlgTemplate>* out, std::string* error) {
  out->clear();
  Fault fault{0, ""};
  std::vector<Token> toks;
  bool ok = Lexer(text).Run(&toks, &fault) && Parser(toks, &fault).File(out);
  if (!ok) {
    // Templates read before the fault are dropped too, so the caller gets all of them or none.
    out->clear();
    if (error) *error = "line " + std::to_string(fault.line) + ": " + fault.why;
  }
  return ok;
}

APIRET ParseDlgTemplate(std::string_view text, uint32_t templateId, DlgTemplate* out,
                        std::string* error) {
  std::vector<DlgTemplate> all;
  // The whole text is parsed, so a fault in one template also fails a request for another.
  if (!ParseDlgTemplates(text, &all, error)) return ERROR_INVALID_DATA;
  for (DlgTemplate& d : all) {
    // 0 asks for the first template. It cannot clash with a real id, since those start at 1, and a
    // successful parse has at least one template.
    if (templateId == 0 || d.templateId == templateId) {
      *out = std::move(d);
      return NO_ERROR;
    }
  }
  if (error) *error = "no DLGTEMPLATE " + std::to_string(templateId);
  return ERROR_INVALID_PARAMETER;
}

// Knows the built-in names only, in their exact case, and not those a template defines for itself.
// For an unknown name *value is left as it was.
bool DlgSymbolValue(std::string_view name, uint32_t* value) {
  const auto& map = SymbolMap();
  auto it = map.find(name);
  if (it == map.end()) return false;
  *value = it->second;
  return true;
}

}  // namespace dlgtemplate
