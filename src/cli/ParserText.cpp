// The option parser's help labels and usage errors in the language in use.
#include "cli/ParserText.h"

#include <string_view>

#include "cli/CliTexts.h"
#include "core/Translate.h"

namespace qv {

namespace {

using namespace clitexts;

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// The option named last on the command line that took no value although it needs one.
std::string OptionWithoutValue(const CLI::App& at, int argc, const char* const* argv) {
    // Searches from the end and stops before argv[0]. Only the exact long spelling matches:
    // "--name=value" and short forms are passed over, and the empty result sends the caller to its
    // general message.
    for (int i = argc - 1; i > 0; --i) {
        const std::string_view arg = argv[i];
        if (arg.rfind("--", 0) != 0) continue;
        for (const CLI::Option* opt : at.get_options()) {
            // Passes over positionals, options that can do without a value, and options the parser
            // has already counted as given.
            if (opt->get_positional() || opt->get_items_expected_min() == 0 || opt->count() > 0) continue;
            for (const std::string& name : opt->get_lnames())
                if (arg == "--" + name) return std::string(arg);
        }
    }
    return {};
}

// A flag (an option without a value) that was typed as "--flag=value".
std::string FlagGivenAValue(const CLI::App& at, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) != 0 || eq == std::string_view::npos) continue;
        for (const CLI::Option* opt : at.get_options()) {
            // A maximum of 0 expected items marks a flag.
            if (opt->get_positional() || opt->get_items_expected_max() != 0) continue;
            // For "--all=yes" the '=' is at 5, so the three characters from position 2 on, "all",
            // are compared. The value is left out of the returned name.
            for (const std::string& name : opt->get_lnames())
                if (arg.substr(2, eq - 2) == name) return "--" + name;
        }
    }
    return {};
}

}  // namespace

void WordParserTexts(CLI::App& app) {
    // The formatter is held by shared pointer and changed in place, so whatever shares it shows
    // the new labels.
    CLI::FormatterBase& f = *app.get_formatter();
    f.label("Usage", Translate(kLabelUsage));
    f.label("OPTIONS", Translate(kLabelOptions));
    f.label("SUBCOMMAND", Translate(kLabelMode));
    f.label("SUBCOMMANDS", Translate(kLabelMode));
    f.label("Positionals", Translate(kGroupArguments));
    f.label("REQUIRED", Translate(kLabelRequired));
    f.label("Excludes", Translate(kLabelExcludes));
    // These defaults reach only options made after this call, which is why it has to come before
    // the program adds its own.
    app.option_defaults()->group(Translate(kGroupOptions));
    app.group(Translate(kGroupModes));
    // Made again so that it joins the renamed group with its translated description.
    app.set_help_flag("-h,--help", Translate(kHelpHelp));
}

// Picks the wording by the type of the exception, then searches the parser's state or argv for the
// name to put in. A branch that finds no name does not return, so the error ends in the general
// message on the last line.
std::string UsageErrorText(const CLI::App& app, const CLI::App* mode, const CLI::ParseError& error, int argc,
                           const char* const* argv) {
    const CLI::App& at = mode ? *mode : app;
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        // With no mode named, a missing requirement is taken to be the mode itself. The first
        // leftover argument decides the wording: none at all means that a mode is required,
        // "--foo" is an unexpected option, and "foo" is a word that is not a mode.
        if (!mode) {
            const std::vector<std::string> rest = app.remaining();
            if (rest.empty()) return Translate(kModeRequired);
            if (rest.front().rfind('-', 0) == 0) return FormatText(Translate(kUnexpected), rest.front());
            return FormatText(Translate(kNotAMode), rest.front());
        }
        // Names the first required option that was not given, even when several are missing.
        for (const CLI::Option* opt : at.get_options())
            if (opt->get_required() && opt->count() == 0) return FormatText(Translate(kRequired), opt->get_name());
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        const std::string name = OptionWithoutValue(at, argc, argv);
        if (!name.empty()) return FormatText(Translate(kNeedsValue), name);
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::vector<std::string> rest = at.remaining();
        if (!rest.empty()) return FormatText(Translate(kUnexpected), Joined(rest));
    } else if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        // A conversion error is worded here only when a flag was given a value; other values that
        // do not convert get the general message.
        const std::string name = FlagGivenAValue(at, argc, argv);
        if (!name.empty()) return FormatText(Translate(kTakesNoValue), name);
    } else if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
        // Looks for an option that was given and excludes another that was given too; the first
        // such pair is reported.
        for (const CLI::Option* opt : at.get_options()) {
            if (opt->count() == 0) continue;
            for (const CLI::Option* other : opt->get_excludes())
                if (other->count() > 0)
                    return FormatText(Translate(kExcludeEachOther), opt->get_name(), other->get_name());
        }
    }
    // The parser's own English sentence goes in here as the detail, because no better wording was
    // found above.
    return FormatText(Translate(kInvalidCommandLine), error.what());
}

}  // namespace qv
