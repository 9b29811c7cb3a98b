/*
 * Defines the parts that are combined with "|" into one result, and the masks that take them apart
 * again. The parts lie in separate bits, so none disturbs another: opZip | sevWarning |
 * rcBadZipSignature is 0x4000 + 0x200 + 0x20 = 0x4220. ErrorNumber, SeverityOf and OperationOf
 * undo this, and ResultCodeText turns the three parts into a message.
 */
#pragma once
// Result codes: one unsigned number per file operation.
// Bits 0-7 error number, bits 8-11 severity class, bits 12-15 operation; 0 is success.
#include <cstdint>

namespace qv {

using TResultCode = uint32_t;

// Error numbers (bits 0-7).
inline constexpr TResultCode rcOk = 0;
inline constexpr TResultCode rcCreateFailed = 1;
inline constexpr TResultCode rcOpenFailed = 2;
inline constexpr TResultCode rcCloseFailed = 3;
inline constexpr TResultCode rcReadFailed = 4;
inline constexpr TResultCode rcWriteFailed = 5;
inline constexpr TResultCode rcAttrFailed = 6;
inline constexpr TResultCode rcLowDiskSpace = 7;
inline constexpr TResultCode rcBadGzipHeader = 8;
inline constexpr TResultCode rcCorruptFile = 9;
inline constexpr TResultCode rcEncryptFailed = 10;
inline constexpr TResultCode rcDecryptFailed = 11;
inline constexpr TResultCode rcVerifyFailed = 12;
inline constexpr TResultCode rcPathTooLong = 13;
inline constexpr TResultCode rcFileNotFound = 14;
inline constexpr TResultCode rcTimeFailed = 15;
inline constexpr TResultCode rcDetailsFailed = 16;
inline constexpr TResultCode rcCopyTimeout = 17;
inline constexpr TResultCode rcNoStream = 18;
inline constexpr TResultCode rcAclFailed = 19;
inline constexpr TResultCode rcFtpRead = 24;
inline constexpr TResultCode rcFtpWrite = 25;
inline constexpr TResultCode rcFtpConnect = 26;
inline constexpr TResultCode rcFtpClosed = 27;
inline constexpr TResultCode rcFtpDataConn = 28;
inline constexpr TResultCode rcFtpTimeout = 29;
inline constexpr TResultCode rcBadZipSignature = 32;
inline constexpr TResultCode rcExtractFailed = 33;
inline constexpr TResultCode rcUnsupportedFormat = 34;
// A name from an archive or a walk that would leave the target folder (or is otherwise unsafe).
inline constexpr TResultCode rcUnsafeName = 35;
// 128 is 0x80, still inside the low eight bits. An error number above 255 would spill into the
// severity: 256 is 0x100, the value of sevError.
inline constexpr TResultCode rcUserBreak = 128;

// Severity classes (bits 8-11).
inline constexpr TResultCode sevInfo = 0x000;
inline constexpr TResultCode sevError = 0x100;
inline constexpr TResultCode sevWarning = 0x200;
// Holds the bits of both sevError and sevWarning, so compare SeverityOf(code) for equality;
// testing a single bit would mix the classes up.
inline constexpr TResultCode sevError2 = 0x300;

// Operations (bits 12-15).
inline constexpr TResultCode opNone = 0x0000;
inline constexpr TResultCode opCopy = 0x1000;
inline constexpr TResultCode opGzip = 0x2000;
inline constexpr TResultCode opGunzip = 0x3000;
inline constexpr TResultCode opZip = 0x4000;
inline constexpr TResultCode opEncrypt = 0x5000;
inline constexpr TResultCode opDecrypt = 0x6000;

inline constexpr TResultCode ErrorNumber(TResultCode code) { return code & 0xFF; }
// The part stays in its place instead of being shifted down, so it compares directly with the sev
// constants: 0x4220 gives 0x200, not 2.
inline constexpr TResultCode SeverityOf(TResultCode code) { return code & 0xF00; }
inline constexpr TResultCode OperationOf(TResultCode code) { return code & 0xF000; }

}  // namespace qv
