#pragma once
// Peer tools (zip, 7z, gzip, bsdtar, Python) run by the tests in a folder, and the stand-in for them where
// they cannot run: a Windows test program under wine cannot start Linux programs, so the Linux run of the
// same test records what each peer run did (scripts/test-windows.sh) and the Windows run plays it back.
#include <string>

namespace qvtest {

// Runs `command` through the shell with `dir` as the current folder and returns its exit status (output
// into `output` when given).
// - QV_PEER_RECORD names a folder (the Linux run before the Windows one): the files the command made or
//   changed below `dir`, the names it removed, its output and status are stored there under the running
//   test's name and the number of the run within the test.
// - QV_PEER_FIXTURES names a folder (the Windows run): nothing is started; the recorded run is played back
//   from its "runs" subfolder, but only when the files below `dir` are byte for byte those the recorded run
//   started from, so what the peer made or judged holds for these files too. Otherwise the test fails.
int PeerRun(const std::string& dir, const std::string& command, std::string* output = nullptr);

// PeerRun that fails the running test (and returns false) when the command does not end with status 0.
bool PeerRunOk(const std::string& dir, const std::string& command);

// A file made by a peer: `command` runs in `workDir` (PeerRun) and makes `made` there (a name relative to
// `workDir`), which then moves to `dest`. Fails the running test (and returns false) when that does not succeed.
bool PeerMake(const std::string& workDir, const std::string& command, const std::string& made, const std::string& dest);

// True when PeerRun can serve the tool: it is on PATH, or recorded runs stand in for it.
bool HavePeer(const std::string& tool);

}  // namespace qvtest
