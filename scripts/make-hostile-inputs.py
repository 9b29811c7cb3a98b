#!/usr/bin/env python3
"""Writes small damaged and hostile backup files into OUTDIR, and OUTDIR/expected.tsv.

usage: make-hostile-inputs.py OUTDIR

Every file must end with the result code named here when it is restored (a whole archive or the
member named), must write nothing outside the target folder, and must leave an existing file at the
target unchanged. The "stage" says where the reader stops it:
  header  - the gzip header reader returns the error number (GetGzFileInfo is false)
  body    - the header is good; unpacking fails
  dir     - reading the zip directory raises EZipError
  entry   - the directory lists the member with this error number in ErrCode
  local   - the member's local header does not agree with its directory entry
  data    - the member's data fails (inflate, size limit, CRC)
  ok      - restores without error

file                      member        code    stage   what
not-gzip.gz               -             0x3008  header  text, not 0x1F 0x8B
short-header.gz           -             0x3008  header  fewer than 10 bytes
truncated-header.gz       -             0x3004  header  FNAME runs to the end of the file
no-trailer.gz             -             0x3004  header  header complete, no room for the 8-byte trailer
size-subfield-lies.gz     -             0       ok      size subfield records a body longer than the file (only recorded)
usize-declared-short.gz   -             0x3109  body    size subfield declares fewer bytes than the body inflates to
bad-deflate.gz            -             0x3104  body    body is not deflate data (reserved block type)
truncated-body.gz         -             0x3104  body    deflate data cut short
wrong-isize.gz            -             0x3109  body    ISIZE changed
wrong-crc.gz              -             0x3109  body    CRC32 changed
short-record.enc          -             0x610B  body    shorter than salt + verifier + code (any password)
short-record.gze          -             0x310B  body    encrypted flag, body shorter than a record
comment.zip               hello.txt     0       ok      archive comment (with a false end signature in it)
cd-offset-past-end.zip    -             0x4120  dir     central directory offset beyond the end of the file
count-ffff.zip            -             0x4120  dir     entry count 0xFFFF without zip64 locator, one entry
count-too-small.zip       -             0x4120  dir     end record counts one entry, the directory holds two
count-zero.zip            -             0x4120  dir     end record counts no entry, the directory holds one
extra-overruns.zip        -             0x4120  dir     extra field length runs past the directory
dotdot.zip                ../x          0x4123  entry   parent component
dotdot-backslash.zip      ..\\x         0x4123  entry   parent component with a backslash
absolute.zip              /x            0x4123  entry   absolute name
drive.zip                 C:\\x         0x4123  entry   drive letter
nul-name.zip              a<NUL>b       0x4123  entry   NUL byte in the name
unsupported-method.zip    bzip2.txt     0x4122  entry   method 12
zipcrypto.zip             old.txt       0x4122  entry   old zip encryption (flag bit 0 without AES)
overlap.zip               one.txt       0x4109  entry   its data holds the local header of two.txt
overlap.zip               two.txt       0       ok      the member inside one.txt is sound by itself
lies-about-size.zip       big.txt       0x4109  entry   compressed size runs into the directory
usize-too-small.zip       bomb.txt      0x4104  data    inflates to more than its declared size
csize-too-small.zip       short.txt     0x4104  data    deflate data longer than its declared size
crc-wrong.zip             crc.txt       0x4104  data    CRC does not match the data
local-name-differs.zip    name.txt      0x4104  local   local header names another file

Files that need the encryption engine (a wrong password, one flipped ciphertext byte) are made by the
tests that own the engine; ENGINE_MADE below lists them for those tests.

Python 3 standard library only.
"""
import os
import struct
import sys
import zlib

ENGINE_MADE = [
    # file, member, code, what
    ("wrong-password.enc", "-", "0x610B", "right file, wrong password"),
    ("flipped-byte.enc", "-", "0x610B", "one ciphertext byte flipped"),
    ("wrong-password.gze", "-", "0x310B", "right file, wrong password"),
    ("flipped-byte.gze", "-", "0x310B", "one ciphertext byte flipped"),
    ("aes-wrong-password.zip", "secret.txt", "0x410B", "AES member, wrong password"),
    ("aes-flipped-byte.zip", "secret.txt", "0x410B", "AES member, one ciphertext byte flipped"),
]

DOS_TIME = (2021 - 1980) << 25 | 6 << 21 | 15 << 16 | 12 << 11 | 30 << 5


def deflate(data, level=6):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def gzip_member(data, name=b"file.txt", flags=0x08, os_byte=3, extra=None, body=None, crc=None, isize=None):
    out = bytearray(b"\x1f\x8b\x08")
    if extra is not None:
        flags |= 0x04
    out.append(flags)
    out += struct.pack("<IBB", 1600000000, 0, os_byte)
    if extra is not None:
        out += struct.pack("<H", len(extra)) + extra
    if flags & 0x08:
        out += name + b"\x00"
    out += deflate(data) if body is None else body
    out += struct.pack("<II", zlib.crc32(data) if crc is None else crc, len(data) if isize is None else isize)
    return bytes(out)


class Member:
    def __init__(self, name, data=b"", method=8, flag=0, version=20, extra=b""):
        self.name = name
        self.data = data
        self.method = method
        self.flag = flag
        self.version = version
        self.extra = extra
        self.packed = deflate(data) if method == 8 else data
        self.crc = zlib.crc32(data)
        # What both headers declare, where it differs from the truth.
        self.c_csize = None
        self.c_usize = None
        self.c_crc = None
        # What only the central entry says.
        self.c_name = None
        self.c_offset = None
        self.c_extra_len = None
        self.offset = 0

    def declared_csize(self):
        return len(self.packed) if self.c_csize is None else self.c_csize

    def declared_usize(self):
        return len(self.data) if self.c_usize is None else self.c_usize

    def declared_crc(self):
        return self.crc if self.c_crc is None else self.c_crc


def build_zip(members, comment=b"", count=None, cd_offset=None):
    out = bytearray()
    for m in members:
        m.offset = len(out)
        out += struct.pack("<IHHHIIIIHH", 0x04034B50, m.version, m.flag, m.method, DOS_TIME, m.declared_crc(),
                           m.declared_csize(), m.declared_usize(), len(m.name), len(m.extra))
        out += m.name + m.extra + m.packed
    cd_start = len(out)
    cd = bytearray()
    for m in members:
        name = m.name if m.c_name is None else m.c_name
        extra_len = len(m.extra) if m.c_extra_len is None else m.c_extra_len
        cd += struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 20, m.version, m.flag, m.method, DOS_TIME,
                          m.declared_crc(), m.declared_csize(), m.declared_usize(),
                          len(name), extra_len, 0, 0, 0, 0x20,
                          m.offset if m.c_offset is None else m.c_offset)
        cd += name + m.extra
    out += cd
    n = len(members) if count is None else count
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, n, n, len(cd),
                       cd_start if cd_offset is None else cd_offset, len(comment))
    out += comment
    return bytes(out)


def make_all(outdir):
    files = {}
    text = b"The quick brown fox jumps over the lazy dog.\n" * 40

    # gzip and enc files
    files["not-gzip.gz"] = b"This is a plain text file that only pretends to be compressed.\n"
    files["short-header.gz"] = b"\x1f\x8b\x08\x00\x00"
    files["truncated-header.gz"] = b"\x1f\x8b\x08\x08\x00\x00\x00\x00\x00\x03" + b"a-name-without-end" * 20
    files["no-trailer.gz"] = b"\x1f\x8b\x08\x08\x00\x00\x00\x00\x00\x03name\x00\x03\x00"
    sub = struct.pack("<HHQQ", 1, 16, 1 << 40, len(text))
    files["size-subfield-lies.gz"] = gzip_member(text, extra=sub)
    files["usize-declared-short.gz"] = gzip_member(text, extra=struct.pack("<HHQQ", 1, 16, 0, len(text) // 2))
    files["bad-deflate.gz"] = gzip_member(text, body=b"\x07" + b"\x00" * 40)
    good = gzip_member(text)
    files["truncated-body.gz"] = good[:len(good) // 2] + good[-8:]
    files["wrong-isize.gz"] = gzip_member(text, isize=len(text) + 1)
    files["wrong-crc.gz"] = gzip_member(text, crc=zlib.crc32(text) ^ 1)
    files["short-record.enc"] = bytes(range(19))
    files["short-record.gze"] = gzip_member(text, flags=0x08 | 0x20, body=bytes(range(19)))

    # zip archives
    m = Member(b"hello.txt", text)
    files["comment.zip"] = build_zip([m], comment=b"archive comment PK\x05\x06 not an end record")

    m = Member(b"a.txt", text)
    files["cd-offset-past-end.zip"] = build_zip([m], cd_offset=1 << 30)

    m = Member(b"only.txt", text)
    files["count-ffff.zip"] = build_zip([m], count=0xFFFF)

    files["count-too-small.zip"] = build_zip([Member(b"one.txt", text), Member(b"two.txt", text)], count=1)
    files["count-zero.zip"] = build_zip([Member(b"lost.txt", text)], count=0)

    m = Member(b"extra.txt", text)
    m.c_extra_len = 0x7000
    files["extra-overruns.zip"] = build_zip([m])

    for fname, member in (("dotdot.zip", b"../x"), ("dotdot-backslash.zip", b"..\\x"), ("absolute.zip", b"/x"),
                          ("drive.zip", b"C:\\x"), ("nul-name.zip", b"a\x00b")):
        files[fname] = build_zip([Member(b"fine.txt", b"fine"), Member(member, b"escape attempt\n")])

    files["unsupported-method.zip"] = build_zip([Member(b"bzip2.txt", text, method=12, version=46)])
    m = Member(b"old.txt", text, flag=1)
    files["zipcrypto.zip"] = build_zip([m])

    # one.txt is stored; inside its data lies a complete local header and data of two.txt,
    # and the directory points at both.
    two_data = b"hidden member\n"
    inner = struct.pack("<IHHHIIIIHH", 0x04034B50, 20, 0, 0, DOS_TIME, zlib.crc32(two_data), len(two_data),
                        len(two_data), 7, 0) + b"two.txt" + two_data
    one_data = b"0123456789" + inner + b"tail of one\n"
    one = Member(b"one.txt", one_data, method=0)
    two = Member(b"two.txt", two_data, method=0)
    archive = bytearray()
    archive += struct.pack("<IHHHIIIIHH", 0x04034B50, 20, 0, 0, DOS_TIME, one.crc, len(one_data), len(one_data), 7, 0)
    archive += b"one.txt" + one_data
    two.offset = 30 + 7 + 10
    one.offset = 0
    cd_start = len(archive)
    cd = bytearray()
    for mm in (one, two):
        cd += struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, DOS_TIME, mm.crc, len(mm.data),
                          len(mm.data), len(mm.name), 0, 0, 0, 0, 0x20, mm.offset)
        cd += mm.name
    archive += cd + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, len(cd), cd_start, 0)
    files["overlap.zip"] = bytes(archive)

    m = Member(b"big.txt", text, method=0)
    m.c_csize = len(text) + 500
    m.c_usize = len(text) + 500
    files["lies-about-size.zip"] = build_zip([m])

    m = Member(b"bomb.txt", b"\x00" * 100000)
    m.c_usize = 1000
    files["usize-too-small.zip"] = build_zip([m])

    m = Member(b"short.txt", text)
    m.c_csize = len(m.packed) - 5
    files["csize-too-small.zip"] = build_zip([m])

    m = Member(b"crc.txt", text)
    m.c_crc = m.crc ^ 0x10000
    files["crc-wrong.zip"] = build_zip([m])

    m = Member(b"game.txt", text)
    m.c_name = b"name.txt"
    files["local-name-differs.zip"] = build_zip([m])

    os.makedirs(outdir, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
    return files


def expected_rows():
    rows = []
    doc = __doc__.split("file                      member")[1].split("\n\n")[0].splitlines()[1:]
    for line in doc:
        parts = line.split(None, 4)
        if len(parts) == 5:
            member = parts[1].replace("<NUL>", "\\0").replace("\\\\", "\\")
            rows.append((parts[0], member, parts[2], parts[3], parts[4]))
    return rows


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    outdir = sys.argv[1]
    files = make_all(outdir)
    rows = expected_rows()
    missing = {r[0] for r in rows} - set(files)
    if missing:
        sys.stderr.write("listed but not made: %s\n" % ", ".join(sorted(missing)))
        return 1
    with open(os.path.join(outdir, "expected.tsv"), "w") as f:
        f.write("# file\tmember\tcode\tstage\twhat\n")
        for r in rows:
            f.write("\t".join(r) + "\n")
        for name, member, code, what in ENGINE_MADE:
            f.write("\t".join((name, member, code, "engine", what)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
