/*
 * Keeps a typed password in two byte forms and switches between them after a failure; the form in
 * use carries over to the next file, where it counts as tried first.
 */
#include "restore/PasswordBytes.h"

#include "core/CodePages.h"

namespace qv {

void TRunPassword::SetTyped(const TSecretBytes& text) {
    Clear();
    bool ok = true;
    std::string converted = Utf8ToCodePage(text.View(), FCodePage, &ok);
    if (!ok) converted = Utf8ToWin1252(text.View());
    FForms[0].Assign(converted);
    if (!converted.empty()) WipeBytes(converted.data(), converted.capacity());
    FForms[1] = text;
    FCurrent = 0;
    BeginItem();
}

void TRunPassword::Clear() {
    FForms[0].Clear();
    FForms[1].Clear();
    FCurrent = 0;
    FTried[0] = FTried[1] = false;
}

void TRunPassword::BeginItem() {
    FTried[0] = FTried[1] = false;
    FTried[FCurrent] = true;
}

bool TRunPassword::TryOtherForm() {
    const int other = 1 - FCurrent;
    // Plain ASCII text has the same bytes in Windows-1252 and UTF-8, so it gets no second attempt.
    if (FTried[other] || FForms[other].Empty() || FForms[other].Bytes() == FForms[FCurrent].Bytes()) return false;
    FTried[other] = true;
    FCurrent = other;
    return true;
}

}  // namespace qv
