"""Run by the package's own python.exe under wine (windows_python.sh):
whether that Python has what the engine needs.

    python.exe windows_python_check.py ENGINE_FILE CA_FILE HTTPS_PORT BODY_SHA256

Prints "ok   ..." or "FAIL ..." a line per check and exits non-zero on any
failure.
"""
import hashlib
import os
import pkgutil
import re
import sys
import traceback

failures = 0


def check(name, ok, detail=""):
    global failures
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail), flush=True)
    if not ok:
        failures += 1


def path_is_sealed(engine):
    # The ._pth file names the whole path: the standard library's zip, the
    # program's folder and (put there by the test) the engine file. A
    # PYTHONPATH the test set, or any installed Python, must not appear.
    home = os.path.dirname(sys.executable).lower()
    outside = [p for p in sys.path if not p.lower().startswith(home)]
    check("sys.path holds only the package's folder", not outside, repr(sys.path))
    check("no PYTHONPATH leaks in", "PYTHONPATH" in os.environ and
          all("leak" not in p for p in sys.path), repr(os.environ.get("PYTHONPATH")))
    check("site is not imported", "site" not in sys.modules and sys.flags.no_site == 1)
    check("64-bit sizes", sys.maxsize == 2**63 - 1, str(sys.maxsize))


def extension_modules():
    names = ("_ssl _hashlib _sqlite3 _ctypes _lzma _bz2 zlib pyexpat _socket select _overlapped "
             "_asyncio unicodedata _decimal _uuid _multiprocessing _elementtree _queue _zoneinfo").split()
    failed = []
    for name in names:
        try:
            __import__(name)
        except Exception as e:
            failed.append("%s (%r)" % (name, e))
    check("%d extension modules import" % len(names), not failed, ", ".join(failed))


def libraries_work():
    import bz2, ctypes, lzma, sqlite3, uuid, zlib, decimal
    data = os.urandom(4096) * 4
    check("zlib, bz2 and lzma round-trip",
          zlib.decompress(zlib.compress(data)) == data and bz2.decompress(bz2.compress(data)) == data and
          lzma.decompress(lzma.compress(data)) == data)
    db = sqlite3.connect(":memory:")
    db.execute("create table t (host text, value blob)")
    db.execute("insert into t values (?, ?)", ("127.0.0.1", b"\x00\x01"))
    check("sqlite3 runs a query", db.execute("select value from t").fetchone()[0] == b"\x00\x01")
    # What the engine reaches through ctypes on Windows (among others for
    # Chromium's DPAPI): a call into a system DLL with a structure.
    check("ctypes calls into kernel32", ctypes.windll.kernel32.GetCurrentProcessId() == os.getpid())
    check("uuid and decimal", len(str(uuid.uuid4())) == 36 and str(decimal.Decimal(1) / 8) == "0.125")


def optional_dependency(error):
    """The name of the third-party package an import failed for (the engine
    has several optional ones: requests, websockets, curl_cffi...), or None
    when what is missing is part of Python or of the engine itself."""
    if not isinstance(error, ImportError):
        return None
    name = error.name
    if not name:
        found = re.match(r"(\w+)( module)? is not installed", str(error))
        name = found and found.group(1)
    top = (name or "").split(".")[0]
    if not top or top == "yt_dlp" or top in sys.stdlib_module_names:
        return None
    return top


def engine_imports(engine):
    import yt_dlp, yt_dlp.extractor.lazy_extractors
    check("yt_dlp comes from the engine file",
          os.path.normcase(yt_dlp.__file__).startswith(os.path.normcase(engine)), yt_dlp.__file__)
    failed, optional, count = [], set(), 0
    for info in pkgutil.walk_packages(yt_dlp.__path__, "yt_dlp.", onerror=lambda name: failed.append(name)):
        count += 1
        try:
            __import__(info.name)
        except Exception as e:
            if optional_dependency(e):
                optional.add(optional_dependency(e))
            else:
                failed.append("%s: %s" % (info.name, traceback.format_exc(limit=1).strip().splitlines()[-1]))
    check("every module of the engine imports (%d; optional packages not shipped: %s)"
          % (count, ", ".join(sorted(optional)) or "none"), count > 100 and not failed, "; ".join(failed[:10]))


def https_request(ca, port, digest):
    import ssl
    import urllib.error
    import urllib.request
    url = "https://127.0.0.1:%d/probe" % port
    context = ssl.create_default_context(cafile=ca)
    with urllib.request.urlopen(url, context=context, timeout=20) as reply:
        body = reply.read()
    check("HTTPS to the loopback server, its certificate verified",
          hashlib.sha256(body).hexdigest() == digest, "%d bytes" % len(body))
    try:
        urllib.request.urlopen(url, context=ssl.create_default_context(), timeout=20).read()
        check("an unknown certificate is refused", False, "the request went through")
    except urllib.error.URLError as e:
        check("an unknown certificate is refused", isinstance(e.reason, ssl.SSLCertVerificationError), repr(e))
    check("the system's certificate store can be read", isinstance(ssl.enum_certificates("CA"), list))


def main():
    engine, ca, port, digest = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    for step in (lambda: path_is_sealed(engine), extension_modules, libraries_work,
                 lambda: engine_imports(engine), lambda: https_request(ca, port, digest)):
        try:
            step()
        except Exception:
            check("no error", False, traceback.format_exc())
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
