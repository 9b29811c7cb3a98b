#include "transfer/GUnZipThread.h"

#include "core/FileTimes.h"
#include "crypt/AesLib.h"
#include "transfer/GzipFile.h"
#include "transfer/RecordReader.h"

namespace qv {

TGUnZipThread::TGUnZipThread(std::string sourceName, TTargetName target, TEncryption* engine, uint32_t bufSize)
    : TCopyThread(std::move(sourceName), std::move(target), bufSize) {
    FCrypting = engine;
    FErrFlag = opGunzip;
}

TGUnZipThread::~TGUnZipThread() { StopAndJoin(); }

TResultCode TGUnZipThread::Execute() { return GunzipToTarget(); }

TResultCode TGUnZipThread::GunzipToTarget() {
    TFileTimes times;
    uint16_t attr = 0;
    TResultCode code = OpenSource(times, attr);
    if (code != 0) return code;
    TStream& source = *sSource;

    TGzFileInfo info;
    // The bare numbers 4 and 8 are the result as they are (no severity bits).
    code = ReadGzipHeader(source, info);
    if (code != 0) return code;
    const int64_t bodyStart = source.Position();
    const int64_t fileSize = FSourceSize;
    code = CreateTarget();
    if (code != 0) return code;
    if (info.Encrypted && !FCrypting) return sevError + rcDecryptFailed;

    if (info.Encrypted) {
        FKeepCrc = false;  // the trailer goes unread, so its checksum would be computed for nothing
        ReportProgress(acDecrypt, -fileSize, true);
        code = DecryptInflate(source, fileSize - bodyStart - GzTrailerSize, true, -1, 0);
        // The trailer of an encrypted body is not read: the authentication code protects the data.
    } else {
        ReportProgress(acUnCompress, -info.USize, true);
        // Output beyond a declared size can only end in a trailer mismatch: stop there at once.
        // ISIZE alone declares nothing beyond 4 GiB.
        code = InflateBlocks(source, true, fileSize - bodyStart - GzTrailerSize, info.USizeDeclared ? info.USize : -1,
                             sevError + rcCorruptFile);
        if (code == 0) code = CheckGzTrailer(source, info);
    }
    if (code != 0) return code;
    return CompleteTarget(CopyPermissions(), attr, times, CheckFutureTimes());
}

TResultCode TGUnZipThread::DecryptInflate(TStream& source, int64_t recordLength, bool speedLimit, int64_t outputLimit,
                                          int64_t countBase, bool inflate) {
    // Decryption runs ahead on a second thread while this one inflates and writes. The read-ahead
    // thread then does the keystream and the authentication code itself, and nothing is written
    // behind: one more busy thread would only compete for the cores. Stored data is only written:
    // then the second thread computes the code while this one reads, decrypts and writes.
    TEncryption::TOverlapOff serial(*FCrypting);
    // A probe stops at the first block: nothing to read ahead.
    const TRecordRead how = Probing() ? TRecordRead::rrDirect
                            : inflate ? TRecordRead::rrDecryptAhead
                                      : TRecordRead::rrMacBeside;
    TRecordReader record(*FCrypting, source, recordLength, how);
    if (!record.Open()) return sevError + rcDecryptFailed;
    // Progress follows the encrypted input: the position in the source file.
    const auto count = [&record, countBase] { return record.SourcePosition() - countBase; };
    TResultCode code;
    if (inflate)
        code = InflateBlocks(record, speedLimit, record.DataLength(), outputLimit, sevError + rcReadFailed, acDecrypt,
                             count, !record.ReadsAhead());
    else if (outputLimit >= 0 && record.DataLength() != outputLimit)
        code = sevError + rcReadFailed;
    else
        code = CopyBlocks(record, record.DataLength(), speedLimit, acDecrypt, count);
    if (code == rcUserBreak) return code;
    // The whole record is read and its authentication code checked even after a failure, so a
    // damaged record or a wrong password that passed the header check reads as a failed decryption.
    if (!record.Verify()) return sevError + rcDecryptFailed;
    return code;
}

TResultCode TGUnZipThread::CheckGzTrailer(TStream& source, const TGzFileInfo& info) {
    uint8_t trailer[8];
    size_t got = 0;
    try {
        got = ReadFully(source, trailer, sizeof trailer);
    } catch (const EStreamError& e) {
        FSysError = e.OsError();
        return sevError + rcReadFailed;  // the trailer is read from the source
    }
    if (got < sizeof trailer) return sevError + rcCorruptFile;
    const uint32_t crc = trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<uint32_t>(trailer[3]) << 24;
    const uint32_t isize = trailer[4] | trailer[5] << 8 | trailer[6] << 16 | static_cast<uint32_t>(trailer[7]) << 24;
    if (crc != FCrc || isize != static_cast<uint32_t>(UTotal) || (info.USizeDeclared && UTotal != info.USize))
        return sevError + rcCorruptFile;
    return 0;
}

}  // namespace qv
