// qvmkbackup: writes single backup files the way the backup program stores them, for the sample
// backup and the end-to-end tests of qvrestore-cli. Not installed.
//
//   qvmkbackup gz  SOURCE DEST                        gzip member with the size subfield
//   qvmkbackup gze SOURCE DEST --password-file FILE   compressed, then encrypted
//   qvmkbackup enc SOURCE DEST --password-file FILE   encrypted
//
// The password is the first line of FILE; it is never taken from the command line. DEST gets the
// last-write time of SOURCE, as a backup copy has.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "WorkerBackupWriter.h"
#include "crypt/AesLib.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qvmkbackup gz SOURCE DEST\n"
                 "       qvmkbackup gze|enc SOURCE DEST --password-file FILE\n");
    return 2;
}

bool ReadPassword(const std::string& path, std::string& password) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

void CopyTimes(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, to.c_str(), times, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) return Usage();
    const std::string kind = argv[1];
    const std::string source = argv[2];
    const std::string dest = argv[3];
    std::string password;
    if (argc == 6) {
        if (std::strcmp(argv[4], "--password-file") != 0) return Usage();
        if (!ReadPassword(argv[5], password)) {
            std::fprintf(stderr, "qvmkbackup: cannot read %s\n", argv[5]);
            return 1;
        }
    }
    bool ok = false;
    if (kind == "gz" && argc == 4) {
        ok = qvtest::WriteGzBackup(source, dest, qvtest::TGzWriteOptions{});
    } else if ((kind == "gze" || kind == "enc") && argc == 6) {
        qv::TEncryption engine(password, 0, 0x80000);
        std::fill(password.begin(), password.end(), '\0');
        if (kind == "gze") {
            qvtest::TGzWriteOptions o;
            o.Engine = &engine;
            ok = qvtest::WriteGzBackup(source, dest, o);
        } else {
            ok = qvtest::WriteEncBackup(source, dest, engine);
        }
    } else {
        return Usage();
    }
    if (!ok) {
        std::fprintf(stderr, "qvmkbackup: cannot write %s\n", dest.c_str());
        return 1;
    }
    CopyTimes(source, dest);
    return 0;
}
