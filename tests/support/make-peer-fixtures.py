#!/usr/bin/env python3
"""Makes the files that the Windows tests read instead of starting the peer tools (gzip, 7z, zip, Python's
zipfile), which a program under wine cannot start. scripts/test-windows.sh runs it on the Linux side before the
Windows run and names the folder in QV_PEER_FIXTURES.
Usage: make-peer-fixtures.py OUTDIR"""
import os
import shutil
import subprocess
import sys
import tempfile


def run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def password(length):
    # The passwords of tests/crypt/ZipPeerTest.cpp (MakePassword).
    letters = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"
    return "".join(letters[(i * 7 + 3) % 57] for i in range(length))


def aes_members(out, work):
    """7z-aes/<method>-<size>.zip: one stored AES member made by 7z of <method>-<size>.bin."""
    folder = os.path.join(out, "7z-aes")
    os.makedirs(folder, exist_ok=True)
    for length, method in ((10, "AES128"), (40, "AES192"), (50, "AES256")):
        for size in (0, 1, 1000, 1300 * 1000 + 7):
            stem = os.path.join(folder, f"{method}-{size}")
            data = os.urandom(size)
            with open(os.path.join(work, "data.bin"), "wb") as f:
                f.write(data)
            with open(stem + ".bin", "wb") as f:
                f.write(data)
            zip_path = os.path.join(work, "peer.zip")
            if os.path.exists(zip_path):
                os.remove(zip_path)
            run(["7z", "a", "-tzip", f"-mem={method}", "-mm=Copy", f"-p{password(length)}", "peer.zip", "data.bin"], work)
            shutil.move(zip_path, stem + ".zip")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    with tempfile.TemporaryDirectory(prefix="qv-fixtures-") as work:
        aes_members(out, work)


if __name__ == "__main__":
    main()
