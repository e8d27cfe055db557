#!/usr/bin/env python3
"""Packs the standard library into one zip of compiled modules, the form
Windows' embedded Python reads it in: pythonXY.zip beside the DLL.

    stdlib_zip.py LIBDIR OUTPUT.zip

Run with the same Python minor version as the target: the zip holds its
bytecode. Only .pyc files go in, so nothing is compiled on the user's machine
and nothing is written beside the program. Left out: the test suites, the
IDE, Tk and the other parts that need what the package does not ship.
"""
import importlib._bootstrap_external as external
import os
import sys
import zipfile

LEFT_OUT_DIRS = {"test", "tests", "idle_test", "idlelib", "tkinter", "turtledemo", "ensurepip",
                 "lib2to3", "site-packages", "__pycache__", "venv", "pydoc_data", "distutils"}
LEFT_OUT_FILES = {"turtle.py", "antigravity.py", "this.py"}
FIXED_TIME = (2000, 1, 1, 0, 0, 0)


def modules(libdir):
    for root, dirs, files in os.walk(libdir):
        dirs[:] = sorted(d for d in dirs if d not in LEFT_OUT_DIRS)
        for name in sorted(files):
            if name.endswith(".py") and name not in LEFT_OUT_FILES:
                path = os.path.join(root, name)
                yield path, os.path.relpath(path, libdir).replace(os.sep, "/")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    libdir, output = sys.argv[1:]
    with zipfile.ZipFile(output + ".tmp", "w", zipfile.ZIP_DEFLATED) as zf:
        for path, rel in modules(libdir):
            with open(path, "rb") as f:
                source = f.read()
            code = compile(source, rel, "exec", dont_inherit=True, optimize=0)
            # The source is not shipped, so its time is not checked; a fixed
            # one keeps the zip the same from build to build.
            data = external._code_to_timestamp_pyc(code, 0, len(source))
            info = zipfile.ZipInfo(rel + "c", FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            zf.writestr(info, bytes(data))
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
