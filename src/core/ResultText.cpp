// Texts of the result codes. Each piece is translated on its own, so a catalog controls the blanks too.
#include "core/ResultText.h"

#include "core/Translate.h"

#include <fmt/core.h>

namespace qv {

namespace {

// Message of an error number, or nullptr for numbers without a text of their own.
const char* ErrorMessage(TResultCode number) {
    switch (number) {
        case rcCreateFailed: return "Could not create file";
        case rcOpenFailed: return "Could not open file";
        case rcCloseFailed: return "Could not close file";
        case rcReadFailed: return "Could not read from file";
        case rcWriteFailed: return "Could not write to file";
        case rcAttrFailed: return "File attributes could not be set";
        case rcLowDiskSpace: return "Low disk space";
        case rcBadGzipHeader: return "Illegal gzip header";
        case rcCorruptFile: return "Corrupt file";
        case rcEncryptFailed: return "Encryption failed";
        case rcDecryptFailed: return "Decryption failed";
        case rcVerifyFailed: return "Verify failed";
        case rcPathTooLong: return "Path too long";
        case rcFileNotFound: return "File not found";
        case rcTimeFailed: return "Timestamp could not be set";
        case rcDetailsFailed: return "File details could not be copied";
        case rcCopyTimeout: return "Timeout error on copying file";
        case rcNoStream: return "Undefined stream";
        case rcAclFailed: return "Permissions could not be copied";
        case rcFtpRead: return "Could not read from FTP";
        case rcFtpWrite: return "Could not write to FTP";
        case rcFtpConnect: return "Could not connect to FTP server";
        case rcFtpClosed: return "FTP connection was closed by server";
        case rcFtpDataConn: return "Could not open FTP data connection";
        case rcFtpTimeout: return "Timeout error on copying file via FTP";
        case rcBadZipSignature: return "Illegal zip signature";
        case rcExtractFailed: return "Could not extract file";
        case rcUnsupportedFormat: return "Unsupported file format";
        case rcUnsafeName: return "Unsafe file name";
        case rcUserBreak: return "Terminated by user";
        default: return nullptr;
    }
}

const char* SeverityPrefix(TResultCode severity) {
    switch (severity) {
        case sevError: return "Error: ";
        case sevWarning: return "Warning: ";
        case sevError2: return "Error(2): ";
        default: return "Info: ";  // class 0 and the unused classes 4-15
    }
}

// Suffix of an operation, or nullptr for none (0 and the unused values 7-15).
const char* OperationSuffix(TResultCode operation) {
    switch (operation) {
        case opCopy: return " (Copy)";
        case opGzip: return " (gzip)";
        case opGunzip: return " (gunzip)";
        case opZip: return " (Zip)";
        case opEncrypt: return " (Encrypt)";
        case opDecrypt: return " (Decrypt)";
        default: return nullptr;
    }
}

}  // namespace

std::string ResultCodeText(TResultCode code) {
    std::string text = Translate(kDomainUnits, SeverityPrefix(SeverityOf(code)));
    if (const char* message = ErrorMessage(ErrorNumber(code))) {
        text += Translate(kDomainUnits, message);
    } else {
        // The whole code, all 32 bits; the translated format may move the placeholder.
        text += FormatText(Translate(kDomainUnits, "Unknown code (%s)"), fmt::format("{:08X}", code));
    }
    if (const char* suffix = OperationSuffix(OperationOf(code))) text += Translate(kDomainUnits, suffix);
    return text;
}

std::string OpenErrorFormat() { return Translate(kDomainUnits, "Error opening \"%s\""); }
std::string ReadErrorFormat() { return Translate(kDomainUnits, "Error reading from \"%s\""); }
std::string AttrErrorFormat() { return Translate(kDomainUnits, "Error setting attributes of \"%s\""); }
std::string TimeErrorFormat() { return Translate(kDomainUnits, "Error setting timestamp of \"%s\""); }

}  // namespace qv
