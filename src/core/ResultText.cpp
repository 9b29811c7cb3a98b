// Texts of the result codes. Each piece is translated on its own, so a catalog controls the blanks too.
#include "core/ResultText.h"

#include "core/Translate.h"

#include <fmt/core.h>

namespace qv {

namespace {

// Message of an error number, or nullptr for numbers without a text of their own.
const char* ErrorMessage(TResultCode number) {
    // Numbers without a case, such as 20 to 23, make ResultCodeText print the code in digits
    // instead. A new error number therefore needs a case here as well as its constant.
    switch (number) {
        // ResultCodeText later hands the text to Translate under the same domain, so both places
        // have to name the same one.
        case rcCreateFailed: return MarkText(kDomainUnits, "Could not create file");
        case rcOpenFailed: return MarkText(kDomainUnits, "Could not open file");
        case rcCloseFailed: return MarkText(kDomainUnits, "Could not close file");
        case rcReadFailed: return MarkText(kDomainUnits, "Could not read from file");
        case rcWriteFailed: return MarkText(kDomainUnits, "Could not write to file");
        case rcAttrFailed: return MarkText(kDomainUnits, "File attributes could not be set");
        case rcLowDiskSpace: return MarkText(kDomainUnits, "Low disk space");
        case rcBadGzipHeader: return MarkText(kDomainUnits, "Illegal gzip header");
        case rcCorruptFile: return MarkText(kDomainUnits, "Corrupt file");
        case rcEncryptFailed: return MarkText(kDomainUnits, "Encryption failed");
        case rcDecryptFailed: return MarkText(kDomainUnits, "Decryption failed");
        case rcVerifyFailed: return MarkText(kDomainUnits, "Verify failed");
        case rcPathTooLong: return MarkText(kDomainUnits, "Path too long");
        case rcFileNotFound: return MarkText(kDomainUnits, "File not found");
        case rcTimeFailed: return MarkText(kDomainUnits, "Timestamp could not be set");
        case rcDetailsFailed: return MarkText(kDomainUnits, "File details could not be copied");
        case rcCopyTimeout: return MarkText(kDomainUnits, "Timeout error on copying file");
        case rcNoStream: return MarkText(kDomainUnits, "Undefined stream");
        case rcAclFailed: return MarkText(kDomainUnits, "Permissions could not be copied");
        // The FTP texts have to name FTP themselves, as no operation and so no suffix stands for
        // it: 0x111D (number 29) gives "Error: Timeout error on copying file via FTP (Copy)".
        case rcFtpRead: return MarkText(kDomainUnits, "Could not read from FTP");
        case rcFtpWrite: return MarkText(kDomainUnits, "Could not write to FTP");
        case rcFtpConnect: return MarkText(kDomainUnits, "Could not connect to FTP server");
        case rcFtpClosed: return MarkText(kDomainUnits, "FTP connection was closed by server");
        case rcFtpDataConn: return MarkText(kDomainUnits, "Could not open FTP data connection");
        case rcFtpTimeout: return MarkText(kDomainUnits, "Timeout error on copying file via FTP");
        case rcBadZipSignature: return MarkText(kDomainUnits, "Illegal zip signature");
        case rcExtractFailed: return MarkText(kDomainUnits, "Could not extract file");
        case rcUnsupportedFormat: return MarkText(kDomainUnits, "Unsupported file format");
        case rcUnsafeName: return MarkText(kDomainUnits, "Unsafe file name");
        // A user break need not carry an error class: 0x0080 has severity 0 and no operation, and
        // gives "Info: Terminated by user".
        case rcUserBreak: return MarkText(kDomainUnits, "Terminated by user");
        default: return nullptr;
    }
}

// Unlike the other two lookups this one has a text for every value, so ResultCodeText passes its
// result to Translate without a null check.
const char* SeverityPrefix(TResultCode severity) {
    switch (severity) {
        // The blank after the colon is part of the text, since ResultCodeText joins the pieces
        // without adding one.
        case sevError: return MarkText(kDomainUnits, "Error: ");
        case sevWarning: return MarkText(kDomainUnits, "Warning: ");
        case sevError2: return MarkText(kDomainUnits, "Error(2): ");
        default: return MarkText(kDomainUnits, "Info: ");  // class 0 and the unused classes 4-15
    }
}

// Suffix of an operation, or nullptr for none (0 and the unused values 7-15).
const char* OperationSuffix(TResultCode operation) {
    // The cases are values still in bits 12-15, as OperationOf leaves them; an operation shifted
    // down to 1 would match none and lose its suffix.
    switch (operation) {
        case opCopy: return MarkText(kDomainUnits, " (Copy)");
        case opGzip: return MarkText(kDomainUnits, " (gzip)");
        case opGunzip: return MarkText(kDomainUnits, " (gunzip)");
        case opZip: return MarkText(kDomainUnits, " (Zip)");
        case opEncrypt: return MarkText(kDomainUnits, " (Encrypt)");
        case opDecrypt: return MarkText(kDomainUnits, " (Decrypt)");
        default: return nullptr;
    }
}

}  // namespace

// Builds the line from three independent lookups. 0x4220 splits into 0x200, 0x20 and 0x4000 and
// gives "Warning: Illegal zip signature (Zip)". The order of the pieces is fixed here; a
// translation can change their wording but not their sequence.
std::string ResultCodeText(TResultCode code) {
    std::string text = Translate(kDomainUnits, SeverityPrefix(SeverityOf(code)));
    // Number 20 has no message, so 0x1114 gives "Error: Unknown code (00001114) (Copy)": prefix
    // and suffix are still added. The digits also show bits 16-31, which the three lookups ignore.
    if (const char* message = ErrorMessage(ErrorNumber(code))) {
        text += Translate(kDomainUnits, message);
    } else {
        // The whole code, all 32 bits; the translated format may move the placeholder.
        text += FormatText(Translate(kDomainUnits, "Unknown code (%s)"), fmt::format("{:08X}", code));
    }
    // Without an operation the line ends after the message: 0x0102 gives "Error: Could not open
    // file".
    if (const char* suffix = OperationSuffix(OperationOf(code))) text += Translate(kDomainUnits, suffix);
    return text;
}

// The file name is filled in after translation, so a translation may move the "%s" to where its
// language wants the name, but has to keep it.
std::string OpenErrorFormat() { return Translate(kDomainUnits, "Error opening \"%s\""); }
std::string ReadErrorFormat() { return Translate(kDomainUnits, "Error reading from \"%s\""); }
std::string AttrErrorFormat() { return Translate(kDomainUnits, "Error setting attributes of \"%s\""); }
std::string TimeErrorFormat() { return Translate(kDomainUnits, "Error setting timestamp of \"%s\""); }

}  // namespace qv
