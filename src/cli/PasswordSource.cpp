#include "cli/PasswordSource.h"

#include "cli/CliTexts.h"
#include "core/Translate.h"

namespace qv {

bool TPasswordSource::Fetch(TSecretBytes& password, std::string& why) {
    if (!FTried) {
        FTried = true;
        FHave = Load(FPassword, FWhy) && !FPassword.Empty();
        if (!FHave) {
            FPassword.Clear();
            if (FWhy.empty()) FWhy = FormatText(Translate(clitexts::kEmptyPassword), Name());
        }
    }
    if (!FHave) {
        why = FWhy;
        return false;
    }
    password = FPassword;
    return true;
}

std::string_view FirstLine(std::string_view text) {
    const size_t nl = text.find('\n');
    if (nl != std::string_view::npos) text = text.substr(0, nl);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

namespace {

class TFixedPasswordSource final : public TPasswordSource {
public:
    TFixedPasswordSource(TSecretBytes password, std::string name)
        : FPassword(std::move(password)), FName(std::move(name)) {}
    std::string Name() const override { return FName; }

protected:
    bool Load(TSecretBytes& password, std::string&) override {
        password = std::move(FPassword);
        return true;
    }

private:
    TSecretBytes FPassword;
    std::string FName;
};

}  // namespace

std::unique_ptr<TPasswordSource> MakeFixedPasswordSource(TSecretBytes password, const std::string& name) {
    return std::make_unique<TFixedPasswordSource>(std::move(password), name);
}

TPasswordPolicy::TAnswer TPasswordPolicy::Answer(bool afterWrongPassword, TSecretBytes& password) {
    TAnswer a;
    if (afterWrongPassword) {
        a.Failure = TFailure::pfWrongPassword;
        return a;
    }
    std::string why;
    if (FSource == nullptr || !FSource->Fetch(password, why)) {
        a.Failure = TFailure::pfNoPassword;
        if (!FNoticeShown && FSource != nullptr) a.Notice = why;
        FNoticeShown = true;
        return a;
    }
    a.Result = TPasswordResult::prOK;
    return a;
}

}  // namespace qv
