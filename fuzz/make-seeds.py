#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, made from real files.

usage: make-seeds.py OUTDIR
Writes OUTDIR/gzip (gzip files: gzip output, hand-made size subfields, the hostile inputs),
OUTDIR/zip (archives of Info-ZIP zip, 7z, bsdtar and Python's zipfile, with zip64, AES, data
descriptors and comments, and the hostile inputs) and OUTDIR/record (encrypted records taken out of
7z AES members made with the fuzz password; the first byte picks the key mode).
Tools that are missing are passed over.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

PASSWORD = "fuzz-password"
HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd, cwd):
    try:
        return subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except FileNotFoundError:
        return False


def member_data(path, info):
    with open(path, "rb") as f:
        f.seek(info.header_offset)
        local = f.read(30)
        n, x = struct.unpack("<HH", local[26:30])
        f.seek(info.header_offset + 30 + n + x)
        return f.read(info.compress_size)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    dirs = {k: os.path.join(out, k) for k in ("gzip", "zip", "record")}
    for d in dirs.values():
        os.makedirs(d, exist_ok=True)
    work = tempfile.mkdtemp(prefix="qv-seeds-")
    try:
        tree = os.path.join(work, "t")
        os.makedirs(os.path.join(tree, "sub"))
        text = b"restore backup folder archive member password schedule\n" * 50
        with open(os.path.join(tree, "a.txt"), "wb") as f:
            f.write(text)
        with open(os.path.join(tree, "sub", "r.bin"), "wb") as f:
            f.write(os.urandom(3000))
        open(os.path.join(tree, "empty"), "wb").close()

        # gzip
        run(["sh", "-c", "gzip -c t/a.txt > a.gz && gzip -n -9 -c t/sub/r.bin > r.gz && gzip -c t/empty > e.gz"], work)
        for name in ("a.gz", "r.gz", "e.gz"):
            if os.path.exists(os.path.join(work, name)):
                shutil.copy(os.path.join(work, name), dirs["gzip"])
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
        body = c.compress(text) + c.flush()
        sub = struct.pack("<HHQQ", 1, 16, len(body), len(text))
        hdr = b"\x1f\x8b\x08" + bytes([0x04 | 0x08 | 0x10 | 0x02]) + struct.pack("<IBB", 1600000000, 0, 0)
        hdr += struct.pack("<H", len(sub)) + sub + b"caf\xe9.txt\x00comment\x00\x12\x34"
        with open(os.path.join(dirs["gzip"], "subfield.gz"), "wb") as f:
            f.write(hdr + body + struct.pack("<II", zlib.crc32(text), len(text)))

        # zip
        run(["zip", "-q", "-r", "info.zip", "t"], work)
        run(["zip", "-q", "-r", "-fz", "info64.zip", "t"], work)
        for mode in ("AES128", "AES192", "AES256"):
            run(["7z", "a", "-tzip", "-mem=" + mode, "-p" + PASSWORD, "7z-%s.zip" % mode, "t"], work)
        run(["7z", "a", "-tzip", "-mx=0", "-mem=AES256", "-p" + PASSWORD, "7z-stored.zip", "t"], work)
        run(["bsdtar", "--format", "zip", "-cf", "bsd.zip", "t"], work)
        run(["bsdtar", "--format", "zip", "--options", "zip:encryption=aes256", "--passphrase", PASSWORD,
             "-cf", "bsd-aes.zip", "t"], work)
        with zipfile.ZipFile(os.path.join(work, "py.zip"), "w", zipfile.ZIP_DEFLATED) as z:
            with z.open("forced64.txt", "w", force_zip64=True) as f:
                f.write(text)
            info = zipfile.ZipInfo("commented.txt")
            info.comment = b"member comment"
            z.writestr(info, b"x" * 100)
            z.writestr("Stra\u00dfe.txt", b"utf-8")
            z.writestr("folder/", b"")
            z.comment = b"archive comment"
        zipfile.ZipFile(os.path.join(work, "empty.zip"), "w").close()
        for name in os.listdir(work):
            if name.endswith(".zip"):
                shutil.copy(os.path.join(work, name), dirs["zip"])

        # records out of the 7z AES members
        for strength, mode in ((1, "AES128"), (2, "AES192"), (3, "AES256")):
            path = os.path.join(work, "7z-%s.zip" % mode)
            if not os.path.exists(path):
                continue
            with zipfile.ZipFile(path) as z:
                for i, info in enumerate(z.infolist()):
                    if info.flag_bits & 1:
                        with open(os.path.join(dirs["record"], "%s-%d" % (mode, i)), "wb") as f:
                            f.write(bytes([strength - 1]) + member_data(path, info))

        # the hostile inputs
        hostile = os.path.join(work, "hostile")
        if run([sys.executable, os.path.join(HERE, "..", "scripts", "make-hostile-inputs.py"), hostile], work):
            for name in os.listdir(hostile):
                kind = "zip" if name.endswith(".zip") else "gzip" if name.endswith((".gz", ".gze")) else None
                if kind:
                    shutil.copy(os.path.join(hostile, name), os.path.join(dirs[kind], "hostile-" + name))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
