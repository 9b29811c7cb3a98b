#pragma once
// The transfer layer: one worker per restored file, the gzip and zip backup formats.
//
// Workers (TCopyThread plain copy, TDecryptThread ".enc", TGUnZipThread ".gz"/".gze"):
//
//   TTargetName target{&targetDir, "sub/folder", "report.docx"};   // below the opened target folder
//   TGUnZipThread w(sourcePath, target, engineOrNull);              // created suspended
//   w.SetOnProgress(handler);                                       // optional; runs on this thread
//   w.Start();
//   while (!w.Done()) { w.ServeFor(50ms); pumpEvents(); }           // or: w.WaitFor(pumpEvents)
//   TResultCode rc = w.ErrorCode();                                 // 0 or code | w.ErrorType()
//
// From the owner's thread (also from inside the pump or the handler): CancelThread() stops the
// worker after its current block (rcUserBreak), Pause()/Continue() hold and release it between
// blocks. The target appears under its final name only after it was written and verified
// completely; on failure or Stop nothing is left there and an existing file stays as it was.
//
// A file small enough to move in one block is better run by the owner itself: w.RunHere().
//
// Zip archives: TZipRead (see ZipRead.h). Gzip headers: GzipFile.h. Zip records: ZipFormat.h.
// Keys of the next encrypted files of a run, derived on a helper thread: KeyLookAhead.h.
#include "transfer/CopyThread.h"
#include "transfer/DecryptThread.h"
#include "transfer/GUnZipThread.h"
#include "transfer/GzipFile.h"
#include "transfer/KeyLookAhead.h"
#include "transfer/ZipError.h"
#include "transfer/ZipRead.h"
#include "transfer/ZipReadThread.h"
