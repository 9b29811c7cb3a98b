#include "cli/RunReport.h"

#include <fmt/core.h>

#include "cli/Json.h"

namespace qv {

namespace {

constexpr const char* kIndent = "   ";

std::string JsonOrNull(const std::string& s) { return s.empty() ? "null" : JsonString(s); }

}  // namespace

std::vector<TErrorEntry> ParseErrorLines(const std::vector<std::string>& lines) {
    std::vector<TErrorEntry> out;
    for (const auto& line : lines) {
        if (line.rfind(kIndent, 0) == 0 && !out.empty() && out.back().Reason.empty()) {
            out.back().Reason = line.substr(3);
            continue;
        }
        TErrorEntry e;
        e.Text = line;
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) e.File = line.substr(colon + 2);
        out.push_back(std::move(e));
    }
    return out;
}

std::string Printable(const std::string& text, bool keepLineEnds) {
    std::string out = text;
    for (auto& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 || u == 0x7F) && !(keepLineEnds && c == '\n')) c = '?';
    }
    return out;
}

void TRunReport::SetSummary(const std::string& info, bool errorIcon, const std::vector<std::string>& details) {
    FHasSummary = true;
    FSummary = info;
    FSummaryError = errorIcon;
    FDetails = details;
}

void TRunReport::AddMessage(TReportMessage m) {
    if (m.Kind == "error") ++FErrorMessages;
    FMessages.push_back(std::move(m));
}

std::vector<TErrorEntry> TRunReport::Errors() const {
    std::vector<TErrorEntry> all = ParseErrorLines(FDetails);
    all.insert(all.end(), FExtraErrors.begin(), FExtraErrors.end());
    return all;
}

int TRunReport::ExitStatus() const {
    if (FCancelled || FDeclined) return esCancelled;
    if (FRefused) return esUsage;
    if (FFailed > 0 || FSummaryError || !FDetails.empty() || !FExtraErrors.empty() || FErrorMessages > 0) return esErrors;
    return esOk;
}

std::string TRunReport::Status() const {
    if (FCancelled) return "cancelled";
    if (FDeclined) return "declined";
    if (FRefused) return "refused";
    return ExitStatus() == esOk ? "ok" : "errors";
}

std::string TRunReport::Text() const {
    std::string out;
    for (const auto& line : FDetails) out += line + "\n";
    for (const auto& e : FExtraErrors) {
        out += e.Text + "\n";
        if (!e.Reason.empty()) out += kIndent + e.Reason + "\n";
    }
    if (FHasSummary) {
        out += FSummary + "\n";
        // The frontend's own errors (files without a usable password, a single file's failure) are
        // not in the run's count.
        if (!FExtraErrors.empty())
            out += fmt::format("{} more {} not counted above\n", FExtraErrors.size(),
                               FExtraErrors.size() == 1 ? "error" : "errors");
    }
    return out;
}

std::string TRunReport::Json(const std::string& mode, const std::string& target) const {
    const std::vector<TErrorEntry> errors = Errors();
    std::string j = "{";
    j += "\"mode\": " + JsonString(mode);
    j += ", \"target\": " + JsonString(target);
    j += ", \"status\": " + JsonString(Status());
    j += fmt::format(", \"exit_status\": {}", ExitStatus());
    j += ", \"summary\": " + (FHasSummary ? JsonString(FSummary) : std::string("null"));
    j += fmt::format(", \"error_count\": {}", errors.size());
    j += ", \"errors\": [";
    for (size_t i = 0; i < errors.size(); ++i) {
        const auto& e = errors[i];
        if (i) j += ", ";
        j += "{\"file\": " + JsonOrNull(e.File) + ", \"text\": " + JsonString(e.Text) +
             ", \"reason\": " + JsonOrNull(e.Reason) + "}";
    }
    j += "], \"messages\": [";
    for (size_t i = 0; i < FMessages.size(); ++i) {
        const auto& m = FMessages[i];
        if (i) j += ", ";
        j += "{\"kind\": " + JsonString(m.Kind) + ", \"text\": " + JsonString(m.Text);
        if (m.Answer >= 0) j += std::string(", \"answer\": ") + (m.Answer ? "true" : "false");
        j += "}";
    }
    j += "]}\n";
    return j;
}

}  // namespace qv
