#pragma once
// Backups made at test time for the restore runs.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "FakeFrontend.h"
#include "WorkerBackupWriter.h"
#include "crypt/AesLib.h"
#include "restore/RestoreJob.h"
#include "support/PeerRuns.h"
#include "support/TestSupport.h"

namespace qvtest {

inline void SetMTime(const std::string& path, int64_t seconds) { SetWriteTime(path, seconds); }

inline void MakeDir(const std::string& path) { MakeDirs(path); }

// ".enc" of `plain` with the password bytes as given.
inline void MakeEnc(const std::string& plain, const std::string& dest, const std::string& password) {
    qv::TEncryption engine(password, 0, 0x10000);
    if (!WriteEncBackup(plain, dest, engine)) throw std::runtime_error("cannot write " + dest);
}

// ".gze" of `plain`.
inline void MakeGze(const std::string& plain, const std::string& dest, const std::string& password) {
    qv::TEncryption engine(password, 0, 0x10000);
    TGzWriteOptions o;
    o.Engine = &engine;
    if (!WriteGzBackup(plain, dest, o)) throw std::runtime_error("cannot write " + dest);
}

// ".gz" made by the gzip tool (in a folder of its own, from a copy of `plain` with its name and time).
inline void MakeGz(const std::string& plain, const std::string& dest) {
    TempDir work;
    const std::string name = plain.substr(plain.find_last_of("/\\") + 1);
    WriteAll(work / name, ReadAll(plain));
    SetWriteTime(work / name, WriteTime(plain));
    if (!PeerMake(work.Path(), "gzip -c " + Quote(name) + " > out.gz", "out.gz", dest)) throw std::runtime_error("gzip failed");
}

inline std::string ListFiles(const std::string& dir) { return ListTree(dir); }

inline std::vector<uint8_t> Data(size_t n, uint32_t seed) { return MakeData(n, seed); }

// A restore job over a fake frontend, in one temporary folder with "src" and "dst".
struct TJobFixture {
    TempDir Tmp;
    std::string Src = Tmp / "src";
    std::string Dst = Tmp / "dst";
    TFakeFrontend Fe;
    qv::TRestoreJob Job{Fe};

    TJobFixture() {
        MakeDir(Src);
        MakeDir(Dst);
        Fe.Target = Dst;
    }
    std::string S(const std::string& rel) const { return Src + NativeName("/" + rel); }
    std::string D(const std::string& rel) const { return Dst + NativeName("/" + rel); }
    void Put(const std::string& rel, const std::vector<uint8_t>& data) {
        const size_t p = rel.find_last_of('/');
        if (p != std::string::npos) MakeDir(S(rel.substr(0, p)));
        WriteAll(S(rel), data);
    }
};

}  // namespace qvtest
