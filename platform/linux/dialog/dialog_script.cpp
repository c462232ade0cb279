/*
 * Turns a text resource script into a ResourceScript with its dialogs and strings. The Lexer cuts
 * one file into tokens, the Preprocessor runs the directives and expands macros into a single
 * token list, and the Parser then reads statements from that list. Each included file gets a Lexer
 * of its own, while the macros, the token list and the set of files marked once are shared between
 * them. Parsing starts only when the list is complete, so a bad directive or character is reported
 * before any statement error. Malformed input throws ResourceScriptError and gives no partial
 * result.
 */
#include "platform/linux/dialog/dialog_script.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "platform/dialog.h"

namespace {

// The names a script may use without defining them: those of the system headers.
const std::map<std::string, long long> builtinNames = {
    {"WS_POPUP", WS_POPUP},
    {"WS_CHILD", WS_CHILD},
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
    {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER},
    {"WS_SYSMENU", WS_SYSMENU},
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"DS_SETFONT", DS_SETFONT},
    {"DS_MODALFRAME", DS_MODALFRAME},
    {"SS_LEFT", SS_LEFT},
    {"SS_CENTER", SS_CENTER},
    {"SS_RIGHT", SS_RIGHT},
    {"ES_LEFT", ES_LEFT},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
    {"ES_NUMBER", ES_NUMBER},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"IDOK", IDOK},
    {"IDCANCEL", IDCANCEL},
    {"LANG_NEUTRAL", 0x00},
    {"LANG_ENGLISH", 0x09},
    {"SUBLANG_NEUTRAL", 0x00},
    {"SUBLANG_DEFAULT", 0x01},
    {"SUBLANG_ENGLISH_US", 0x01},
};

// Compared with the upper-cased token, so new entries must be in capitals. skipMemoryFlags() drops
// these words and nothing of them reaches the result.
const std::set<std::string> memoryFlags = {"MOVEABLE", "FIXED",      "PURE",       "IMPURE",
                                           "PRELOAD",  "LOADONCALL", "DISCARDABLE"};

// The Preprocessor consumes Newline and End itself, so neither gets into its token list. End is
// also what Parser::peek() gives past the last token.
enum class TokenKind { Identifier, Number, String, Punct, Newline, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // identifier, punctuation or the string's contents
    // Set for Number tokens only, from 0 to 0xFFFFFFFF. A minus sign is a separate Punct token
    // that the Parser applies.
    long long number = 0;
    // The position for error messages. For a token out of a macro body it is the place where the
    // macro is used, not where it is defined.
    std::string file;
    int line = 0;
};

// Being noreturn lets functions such as readOperand() end in a failure without a return value
// after it.
[[noreturn]] void fail(const std::string& file, int line, const std::string& message) {
    throw ResourceScriptError(file + ":" + std::to_string(line) + ": " + message);
}

// Binary mode leaves the bytes as they are; the CR of a CR LF line end is later skipped by the
// Lexer as a blank. An empty file gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ResourceScriptError(path + ": cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, which bytes above 127 become where
    // char is signed; hence the cast to unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits one file into tokens; comments and blanks are dropped.
class Lexer {
  public:
    // Keeps only a view of the text, so the caller must hold the characters until the last call;
    // the tokens have copies of their own. `line` lets a macro body, which is lexed separately,
    // report the line it stands on.
    Lexer(std::string_view text, std::string file, int line = 1)
        : text_(text), file_(std::move(file)), line_(line) {}

    int line() const { return line_; }
    const std::string& file() const { return file_; }

    // The next token; Newline only when `stopAtNewline`, and "#" only at the start of a line.
    Token next(bool stopAtNewline) {
        skipBlanks(stopAtNewline);
        // Filled in after the blanks are skipped, so the line is the one on which the token itself
        // starts.
        Token token{TokenKind::End, {}, 0, file_, line_};
        if (pos_ >= text_.size())
            return token;
        const char c = text_[pos_];
        if (c == '\n') {
            ++pos_;
            token.kind = TokenKind::Newline;
            ++line_;
            atLineStart_ = true;
            return token;
        }
        // Blanks and comments leave the flag alone, so an indented # still starts a directive. A #
        // after another token on its line falls through to the error below.
        const bool lineStart = atLineStart_;
        atLineStart_ = false;
        if (c == '#' && lineStart) {
            ++pos_;
            token.kind = TokenKind::Punct;
            token.text = "#";
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            token.kind = TokenKind::Identifier;
            while (pos_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                token.text += text_[pos_++];
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            token.kind = TokenKind::Number;
            token.number = readNumber();
        } else if (c == '"') {
            token.kind = TokenKind::String;
            token.text = readString();
        } else if (std::string_view(",|+-~(){}").find(c) != std::string_view::npos) {
            ++pos_;
            token.kind = TokenKind::Punct;
            token.text = std::string(1, c);
        } else {
            fail(file_, line_, std::string("unexpected character '") + c + "'");
        }
        return token;
    }

    // The rest of the current line, raw, without its line end.
    std::string restOfLine() {
        // Without a further line end find() gives npos, which min() turns into the text's size.
        // The line end itself stays unread, so that next() can count it.
        const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
        std::string rest(text_.substr(pos_, end - pos_));
        pos_ = end;
        return rest;
    }

  private:
    void skipBlanks(bool stopAtNewline) {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n' && !stopAtNewline) {
                ++pos_;
                ++line_;
                atLineStart_ = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                pos_ = std::min(text_.find('\n', pos_), text_.size());
            } else if (text_.substr(pos_, 2) == "/*") {
                const std::size_t end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos)
                    fail(file_, line_, "unterminated comment");
                // pos_ jumps over the whole comment, so its line ends are counted here; otherwise
                // errors further down would name too small a line.
                for (std::size_t i = pos_; i < end; ++i)
                    if (text_[i] == '\n')
                        ++line_;
                pos_ = end + 2;
            } else {
                return;
            }
        }
    }

    // Reads decimal and 0x numbers with optional L and U suffixes. A leading zero does not mean
    // octal: 010 is ten.
    long long readNumber() {
        int base = 10;
        if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
            base = 16;
            pos_ += 2;
        }
        long long value = 0;
        bool anyDigit = false;
        while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
            const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
            const int digit = d <= '9' ? d - '0' : d - 'a' + 10;
            // A hex letter ends the digits of a decimal number, and the check after the suffixes
            // then rejects it: 12ab stops at the a and fails as malformed.
            if (digit >= base)
                break;
            value = value * base + digit;
            // Checked after each digit, so value is at most 0xFFFFFFFF before the next
            // multiplication and cannot overflow.
            if (value > 0xFFFFFFFFLL)
                fail(file_, line_, "number out of range");
            anyDigit = true;
            ++pos_;
        }
        if (!anyDigit)
            fail(file_, line_, "malformed number");
        while (pos_ < text_.size() &&
               std::string_view("lLuU").find(text_[pos_]) != std::string_view::npos)
            ++pos_;
        if (pos_ < text_.size() &&
            (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            fail(file_, line_, "malformed number");
        return value;
    }

    // A string in quotes; "" stands for one quote, and \\, \", \n, \t and \r are escapes.
    std::string readString() {
        std::string s;
        ++pos_;
        while (true) {
            if (pos_ >= text_.size() || text_[pos_] == '\n')
                fail(file_, line_, "unterminated string");
            const char c = text_[pos_++];
            if (c == '"') {
                // Looks one character ahead to tell a doubled quote from the closing one: "a""b"
                // is the single string a"b, while "a" "b" gives two tokens.
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    s += '"';
                    ++pos_;
                    continue;
                }
                return s;
            }
            if (c != '\\') {
                s += c;
                continue;
            }
            if (pos_ >= text_.size())
                fail(file_, line_, "unterminated string");
            switch (text_[pos_++]) {
                case '\\':
                    s += '\\';
                    break;
                case '"':
                    s += '"';
                    break;
                case 'n':
                    s += '\n';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'r':
                    s += '\r';
                    break;
                default:
                    fail(file_, line_, "unsupported escape in string");
            }
        }
    }

    std::string_view text_;
    std::string file_;
    int line_;
    std::size_t pos_ = 0;
    bool atLineStart_ = true;
};

// Runs the directives and expands the macros, giving the script as one stream of tokens.
class Preprocessor {
  public:
    explicit Preprocessor(const std::vector<std::string>& includeDirs)
        : includeDirs_(includeDirs) {}

    // include() calls this again for a nested file, so the tokens of that file land where its
    // #include stands, and the macros it defines stay known afterwards.
    void run(std::string_view text, const std::string& file, int depth) {
        if (depth > 16)
            fail(file, 1, "includes nested too deeply");
        Lexer lexer(text, file);
        for (Token token = lexer.next(false); token.kind != TokenKind::End;
             token = lexer.next(false)) {
            if (token.kind == TokenKind::Punct && token.text == "#") {
                directive(lexer, depth);
            } else {
                emit(token, 0);
            }
        }
    }

    std::vector<Token> tokens;

  private:
    void directive(Lexer& lexer, int depth) {
        const int line = lexer.line();
        const Token name = lexer.next(true);
        if (name.kind != TokenKind::Identifier)
            fail(lexer.file(), line, "malformed directive");
        if (name.text == "include") {
            include(lexer, line, depth);
        } else if (name.text == "define") {
            define(lexer, line);
        } else if (name.text == "pragma") {
            const std::string rest = lexer.restOfLine();
            if (rest.find("once") != std::string::npos)
                onceFiles_.insert(canonical(lexer.file()));
        } else {
            fail(lexer.file(), line, "unsupported directive #" + name.text);
        }
    }

    void include(Lexer& lexer, int line, int depth) {
        // The name is taken from the raw line rather than from a String token, so a backslash in
        // it is not read as an escape.
        std::string rest = lexer.restOfLine();
        const std::size_t start = rest.find_first_not_of(" \t");
        // Since nothing is read from such a header, a constant from it must be in builtinNames or
        // be defined by the script.
        if (start != std::string::npos && rest[start] == '<')
            return;  // a system header
        const std::size_t end =
            start == std::string::npos ? std::string::npos : rest.find('"', start + 1);
        if (start == std::string::npos || rest[start] != '"' || end == std::string::npos)
            fail(lexer.file(), line, "malformed #include");
        const std::string name = rest.substr(start + 1, end - start - 1);
        const std::string path = findInclude(name, lexer.file());
        if (path.empty())
            fail(lexer.file(), line, "cannot find include file \"" + name + "\"");
        if (onceFiles_.count(canonical(path)))
            return;
        const std::string text = readFile(path);
        run(text, path, depth + 1);
    }

    void define(Lexer& lexer, int line) {
        const Token name = lexer.next(true);
        if (name.kind != TokenKind::Identifier)
            fail(lexer.file(), line, "malformed #define");
        // The body starts right after the name, so a blank matters: "#define A(1)" counts as a
        // macro with parameters and fails, while "#define A (1)" is accepted.
        const std::string body = lexer.restOfLine();
        if (!body.empty() && body[0] == '(')
            fail(lexer.file(), line, "macros with parameters are not supported");
        Lexer bodyLexer(body, lexer.file(), line);
        std::vector<Token> value;
        for (Token t = bodyLexer.next(true); t.kind != TokenKind::End; t = bodyLexer.next(true))
            value.push_back(t);
        // A second #define of a name replaces the first without an error, and an empty body makes
        // the name expand to nothing. The tokens are stored unexpanded, so a macro named in them
        // may be defined later, as long as that is before the use.
        macros_[name.text] = std::move(value);
    }

    // Appends the token, replacing a macro name by its expansion; a macro is not expanded
    // inside itself.
    void emit(const Token& token, int depth) {
        const auto macro = macros_.find(token.text);
        // The kind test keeps a string whose contents equal a macro name from being replaced. With
        // A defined as B and B as A, a use of A leads to B and back to A, which is in expanding_
        // by then and is appended as it stands.
        if (token.kind != TokenKind::Identifier || macro == macros_.end() ||
            expanding_.count(token.text)) {
            tokens.push_back(token);
            return;
        }
        // expanding_ already stops loops, so this bounds only long chains of different macros, and
        // with them the recursion.
        if (depth > 64)
            fail(token.file, token.line, "macros nested too deeply");
        expanding_.insert(token.text);
        for (Token t : macro->second) {
            t.file = token.file;
            t.line = token.line;
            emit(t, depth + 1);
        }
        // Has to wait until the whole body is emitted; from here on the name can be expanded again
        // at its next use.
        expanding_.erase(token.text);
    }

    std::string findInclude(const std::string& name, const std::string& from) const {
        // The directory of the including file comes first, then includeDirs_ in their order, and
        // the first regular file found wins. If `from` has no directory part, this first entry is
        // empty and the name is looked up from the working directory.
        std::vector<std::filesystem::path> dirs{std::filesystem::path(from).parent_path()};
        for (const std::string& dir : includeDirs_)
            dirs.emplace_back(dir);
        for (const auto& dir : dirs) {
            const auto candidate = dir / name;
            if (std::filesystem::is_regular_file(candidate))
                return candidate.string();
        }
        return {};
    }

    // Gives different spellings of one path the same key in onceFiles_. The weak form accepts a
    // path that does not exist, as a source name given to parseResourceScript() may be; on an
    // error the path is used as it is.
    static std::string canonical(const std::string& path) {
        std::error_code ignored;
        const auto result = std::filesystem::weakly_canonical(path, ignored);
        return result.empty() ? path : result.string();
    }

    std::vector<std::string> includeDirs_;
    std::map<std::string, std::vector<Token>> macros_;
    std::set<std::string> expanding_;
    std::set<std::string> onceFiles_;
};

// Reads the statements from the token stream.
class Parser {
  public:
    Parser(std::vector<Token> tokens, std::string file)
        : tokens_(std::move(tokens)), file_(std::move(file)) {}

    // A LANGUAGE statement applies to the dialogs and string tables after it, up to the next one;
    // before the first the language is 0. Whatever starts with neither keyword is taken for a
    // dialog, which begins with its id.
    ResourceScript parse() {
        ResourceScript script;
        while (!atEnd()) {
            if (isKeyword("LANGUAGE")) {
                advance();
                language_ = readLanguage();
            } else if (isKeyword("STRINGTABLE")) {
                advance();
                readStringTable(script);
            } else {
                script.dialogs.push_back(readDialog());
            }
        }
        return script;
    }

  private:
    bool atEnd() const { return pos_ >= tokens_.size(); }
    // Past the end this gives an End token, so isKeyword() and isPunct() are simply false there
    // and need no check of their own.
    const Token& peek() const {
        static const Token end{};
        return atEnd() ? end : tokens_[pos_];
    }
    const Token& advance() {
        if (atEnd())
            failHere("unexpected end of the script");
        return tokens_[pos_++];
    }

    [[noreturn]] void failHere(const std::string& message) const {
        if (tokens_.empty())
            fail(file_, 1, message);
        // At the end there is no current token, so the last one supplies the position.
        const Token& at = atEnd() ? tokens_.back() : tokens_[pos_];
        fail(at.file, at.line, message);
    }

    // Keywords match in either case, so `word` must be given in capitals. Macro names and
    // builtinNames are matched exactly.
    bool isKeyword(const char* word) const {
        return peek().kind == TokenKind::Identifier && upper(peek().text) == word;
    }
    bool isPunct(const char* p) const {
        return peek().kind == TokenKind::Punct && peek().text == p;
    }

    void expectPunct(const char* p) {
        if (!isPunct(p))
            failHere(std::string("expected '") + p + "'");
        advance();
    }
    void expectBegin() {
        if (isKeyword("BEGIN") || isPunct("{")) {
            advance();
        } else {
            failHere("expected BEGIN");
        }
    }
    // Failing at the end of the tokens is what stops the loops over a block whose END is missing.
    bool atBlockEnd() const {
        if (atEnd())
            failHere("expected END");
        return isKeyword("END") || isPunct("}");
    }

    void skipMemoryFlags() {
        while (peek().kind == TokenKind::Identifier && memoryFlags.count(upper(peek().text)))
            advance();
    }

    std::string readString() {
        if (peek().kind != TokenKind::String)
            failHere("expected a string");
        return advance().text;
    }

    // expression: operand { ('|' | '+') operand }
    long long readNumber() {
        // Both operators have the same rank and apply from left to right, unlike in C: 1 | 1 + 1
        // gives (1 | 1) + 1 = 2, where C gives 3. An expanded macro brings no parentheses of its
        // own.
        long long value = readOperand();
        while (isPunct("|") || isPunct("+")) {
            const bool isOr = advance().text == "|";
            const long long operand = readOperand();
            value = isOr ? (value | operand) : value + operand;
        }
        return value;
    }

    // A sign takes just one operand and so binds tighter than | and +: -1 + 3 is 2, and -(1 + 3)
    // is -4.
    long long readOperand() {
        const Token& token = advance();
        if (token.kind == TokenKind::Number)
            return token.number;
        if (token.kind == TokenKind::Punct) {
            if (token.text == "-")
                return -readOperand();
            if (token.text == "~")
                return ~readOperand();
            if (token.text == "(") {
                const long long value = readNumber();
                expectPunct(")");
                return value;
            }
        }
        if (token.kind == TokenKind::Identifier) {
            // Macros are expanded before parsing, so a script's own #define of one of these names
            // takes precedence over the table.
            const auto name = builtinNames.find(token.text);
            if (name != builtinNames.end())
                return name->second;
            fail(token.file, token.line, "unknown name " + token.text);
        }
        fail(token.file, token.line, "expected a number");
    }

    // The cut to int makes 0xFFFFFFFF and -1 the same value, -1.
    int readInt() { return static_cast<int>(readNumber()); }

    WORD readLanguage() {
        const long long primary = readNumber();
        expectPunct(",");
        const long long sub = readNumber();
        // The sublanguage goes above the low ten bits: LANG_ENGLISH, SUBLANG_ENGLISH_US gives (1
        // << 10) | 9 = 0x409.
        return static_cast<WORD>((sub << 10) | primary);
    }

    void readStringTable(ResourceScript& script) {
        skipMemoryFlags();
        expectBegin();
        while (!atBlockEnd()) {
            StringResource entry;
            entry.id = readInt();
            // The comma between id and text is optional. Ids are not checked for duplicates; the
            // entries are kept in script order.
            if (isPunct(","))
                advance();
            entry.language = language_;
            entry.text = readString();
            script.strings.push_back(std::move(entry));
        }
        advance();
    }

    DialogTemplate readDialog() {
        DialogTemplate dialog;
        // The id must be a number or expand to one; an undefined name fails as unknown. Another
        // resource type with a numeric id gets past this line and fails at the keyword check.
        dialog.id = readInt();
        dialog.language = language_;
        if (!isKeyword("DIALOG"))
            failHere("expected DIALOG, LANGUAGE or STRINGTABLE");
        advance();
        skipMemoryFlags();
        readRectangle(dialog.x, dialog.y, dialog.width, dialog.height);
        // The options may come in any order or be left out, and a repeated one overwrites the
        // earlier value.
        while (!isKeyword("BEGIN") && !isPunct("{")) {
            if (atEnd())
                failHere("expected BEGIN");
            if (isKeyword("STYLE")) {
                advance();
                dialog.style = static_cast<DWORD>(readNumber());
            } else if (isKeyword("EXSTYLE")) {
                advance();
                readNumber();  // extended styles make no difference here
            } else if (isKeyword("CAPTION")) {
                advance();
                dialog.caption = readString();
            } else if (isKeyword("FONT")) {
                advance();
                dialog.fontPointSize = readInt();
                expectPunct(",");
                dialog.fontName = readString();
            } else if (isKeyword("LANGUAGE")) {
                advance();
                // Changes this dialog only; language_ stays as it is for the statements that
                // follow.
                dialog.language = readLanguage();
            } else {
                failHere("unsupported dialog option " + peek().text);
            }
        }
        advance();
        while (!atBlockEnd())
            dialog.controls.push_back(readControl());
        advance();
        return dialog;
    }

    // CONTROL text, id, class, style, x, y, width, height [, extended style]
    DialogControl readControl() {
        if (!isKeyword("CONTROL"))
            failHere("only CONTROL statements are supported in a dialog");
        advance();
        DialogControl control;
        control.text = readString();
        expectPunct(",");
        control.id = readInt();
        expectPunct(",");
        control.className = readString();
        expectPunct(",");
        // With ~ the expression can be negative; the cast keeps the low bits, so ~1 becomes
        // 0xFFFFFFFE.
        control.style = static_cast<DWORD>(readNumber());
        expectPunct(",");
        readRectangle(control.x, control.y, control.width, control.height);
        if (isPunct(",")) {
            advance();
            // Read only to get past it. Line ends are gone from the tokens, so the next one must
            // already be CONTROL or the end of the block.
            readNumber();
        }
        return control;
    }

    // Stores the four numbers as written, without scaling and without a check for negative sizes.
    void readRectangle(int& x, int& y, int& width, int& height) {
        x = readInt();
        expectPunct(",");
        y = readInt();
        expectPunct(",");
        width = readInt();
        expectPunct(",");
        height = readInt();
    }

    std::vector<Token> tokens_;
    std::string file_;
    std::size_t pos_ = 0;
    WORD language_ = 0;
};

}  // namespace

// `sourceName` appears in error messages, and its directory is the first one searched for
// includes, so it matters even when the text does not come from a file.
ResourceScript parseResourceScript(std::string_view text, const std::string& sourceName,
                                   const std::vector<std::string>& includeDirs) {
    Preprocessor preprocessor(includeDirs);
    preprocessor.run(text, sourceName, 0);
    return Parser(std::move(preprocessor.tokens), sourceName).parse();
}

ResourceScript readResourceScript(const std::string& path,
                                  const std::vector<std::string>& includeDirs) {
    return parseResourceScript(readFile(path), path, includeDirs);
}
