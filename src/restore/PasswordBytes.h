#pragma once
// The password of a run. The typed text becomes bytes in the backup's Windows code page, as the
// backup program made them; if decryption fails with those bytes, the UTF-8 bytes of the same text
// are tried before the user is asked again. Every copy is wiped when it is dropped.
#include <string>

#include "restore/SecretBytes.h"

namespace qv {

// The code page that typed passwords are converted to unless set otherwise.
inline constexpr const char* kDefaultPasswordCodePage = "WINDOWS-1252";

class TRunPassword {
public:
    void SetCodePage(std::string codePage) { FCodePage = std::move(codePage); }
    const std::string& CodePage() const { return FCodePage; }

    // The typed text (UTF-8). An empty text leaves the password empty.
    void SetTyped(const TSecretBytes& text);
    void Clear();
    bool Empty() const { return FForms[FCurrent].Empty(); }
    // The bytes in use.
    const TSecretBytes& Bytes() const { return FForms[FCurrent]; }

    // A new file: only the form in use counts as tried.
    void BeginItem();
    // After a failed decryption: switches to the other form when it differs and was not tried for
    // this file yet. False when there is nothing left to try.
    bool TryOtherForm();

private:
    std::string FCodePage = kDefaultPasswordCodePage;
    TSecretBytes FForms[2];  // 0 code page, 1 UTF-8
    int FCurrent = 0;
    bool FTried[2] = {false, false};
};

}  // namespace qv
