#pragma once
// Text that is safe to write to a terminal. Names from archives and file systems may hold control
// characters that would steer a terminal (clear it, retitle it, fake a prompt); every one is written
// as a visible escape instead, on standard output and standard error alike.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// `text` with every C0 control (U+0000-U+001F), DEL and C1 control (U+0080-U+009F) written as an
// escape: a byte as "\x1b", a C1 character as "\u009b"; a byte that is not part of valid UTF-8 as
// "\xff". Everything else, backslashes included, stays as it is.
std::string TerminalSafe(std::string_view text);

// A message of several lines ("\r\n", "\n" or "\r" between them) as lines ended by "\n", each made
// terminal-safe. Names put into a message are made safe before, so only the message's own line
// breaks remain.
std::string TerminalLines(std::string_view text);

// The answer typed to a yes/no question: Enter (nothing) is Yes; otherwise `yesWord` or `noWord`
// (the words of the language in use) or the English "yes" or "no", whole or by their first letter,
// in any letter case. Anything else gives no answer (ask again).
std::optional<bool> YesOrNo(std::string_view answer, std::string_view yesWord, std::string_view noWord);

}  // namespace qv
