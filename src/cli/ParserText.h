#pragma once
// The option parser's own words, in the language in use: the labels and headings of its help and the
// usage errors it finds. Its exceptions carry English sentences; the errors are worded here from what
// the parser knows (which mode was named, which options were given) instead.
#include <CLI/CLI.hpp>

#include <string>

namespace qv {

// Sets the labels, the headings and the help flag's description. Call on the main App before any
// option or mode is added: modes take them over when they are made.
void WordParserTexts(CLI::App& app);

// The usage error for `error`, raised while `app` parsed argv; `mode` is the mode that was named,
// or nullptr. Names that were typed are put in as they are (the caller makes the line terminal-safe).
std::string UsageErrorText(const CLI::App& app, const CLI::App* mode, const CLI::ParseError& error, int argc,
                           const char* const* argv);

}  // namespace qv
