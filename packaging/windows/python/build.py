#!/usr/bin/env python3
"""Cross-builds CPython for Windows with mingw-w64.

The lists of sources and their macros come from the tree's own Windows
project files (PCbuild/*.vcxproj), so a newer source package brings its own
lists; what a project file cannot say for gcc (include folders, libraries,
the bundled third-party code) is in MODULES below. The frozen modules are
made with the build machine's python3.11, which must be the same minor
version: they are its bytecode.

    build.py --source DIR --deps DIR --out DIR [--jobs N]

DIR given to --deps holds include/ and lib/ of OpenSSL, libffi and liblzma,
and the zlib, bzip2 and sqlite (amalgamation) source folders as zlib/,
bzip2/ and sqlite/.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

MINGW = "x86_64-w64-mingw32-"
CC = MINGW + "gcc-posix"
NS = "{http://schemas.microsoft.com/developer/msbuild/2003}"
DLL = "python311"

# gcc's counterpart of what the project files set for x64 Release. MS_WIN64
# is set here and in the shipped pyconfig.h: the header sets it for MSVC
# only, and without it Py_ssize_t and the struct layouts are 32-bit.
COMMON_FLAGS = ["-O2", "-DNDEBUG", "-DWIN32", "-DMS_WIN64", "-D_WIN32_WINNT=0x0602",
                "-DPY3_DLLNAME=L\"python3.dll\"", "-fno-strict-aliasing", "-fwrapv", "-Wno-attributes"]

# name: (project, extra macros, extra include folders, libraries, extra sources)
MODULES = {
    "_asyncio": ("_asyncio", [], [], [], []),
    "_bz2": ("_bz2", [], ["{deps}/bzip2"], [], []),
    "_ctypes": ("_ctypes", ["FFI_STATIC_BUILD"], ["{deps}/include"], ["{deps}/lib/libffi.a", "-lole32", "-loleaut32", "-luuid"], []),
    "_decimal": ("_decimal", ["CONFIG_64", "ASM"], ["quote:{src}/Modules/_decimal/libmpdec"], [], []),
    "_elementtree": ("_elementtree", [], ["{src}/Modules/expat"], [], []),
    "_hashlib": ("_hashlib", [], ["{deps}/include"], ["{deps}/lib/libcrypto.dll.a", "-lws2_32"], []),
    "_lzma": ("_lzma", [], ["{deps}/include"], ["{deps}/lib/liblzma.a"], []),
    "_multiprocessing": ("_multiprocessing", [], [], ["-lws2_32"], []),
    "_overlapped": ("_overlapped", [], [], ["-lws2_32"], []),
    "_queue": ("_queue", [], [], [], []),
    "_socket": ("_socket", [], [], ["-lws2_32", "-liphlpapi"], []),
    "_sqlite3": ("_sqlite3", ["SQLITE_ENABLE_MATH_FUNCTIONS", "SQLITE_ENABLE_FTS4", "SQLITE_ENABLE_FTS5",
                              "SQLITE_ENABLE_RTREE", "SQLITE_OMIT_AUTOINIT", "SQLITE_THREADSAFE=1"],
                 ["{deps}/sqlite"], [], ["{deps}/sqlite/sqlite3.c"]),
    "_ssl": ("_ssl", [], ["{deps}/include"],
             ["{deps}/lib/libssl.dll.a", "{deps}/lib/libcrypto.dll.a", "-lws2_32", "-lcrypt32"], []),
    "_uuid": ("_uuid", [], [], ["-lrpcrt4"], []),
    "_zoneinfo": ("_zoneinfo", [], [], [], []),
    "pyexpat": ("pyexpat", [], ["{src}/Modules/expat"], [], []),
    "select": ("select", [], [], ["-lws2_32"], []),
    "unicodedata": ("unicodedata", [], [], [], []),
    "winsound": ("winsound", [], [], ["-lwinmm"], []),
}

# Sources a project names that gcc has no use for: OpenSSL's applink
# bridges two C runtimes, and here both sides share msvcrt.
SKIPPED_SOURCES = {"applink.c"}


def include_flag(folder):
    if folder.startswith("quote:"):
        return "-iquote" + folder[len("quote:"):]
    return "-I" + folder


def project(src, name):
    return ET.parse(os.path.join(src, "PCbuild", name + ".vcxproj")).getroot()


def split_macros(text):
    macros = []
    for m in re.split(r"[;\n]", text or ""):
        m = m.strip()
        if m and not m.startswith("%(") and not m.startswith("$("):
            macros.append(m)
    return macros


def expand(path, src, dirs):
    for key, value in dirs.items():
        path = path.replace("$(%s)" % key, value + "/")
    path = path.replace("\\", "/")
    if not os.path.isabs(path):
        path = os.path.join(src, "PCbuild", path)
    return os.path.normpath(path)


def project_sources(src, name, dirs):
    """(source, its own macros) for every compiled file, and the project's
    macros without a condition."""
    root = project(src, name)
    common = []
    for group in root.iter(NS + "ItemDefinitionGroup"):
        if group.get("Condition"):
            continue
        for cl in group.iter(NS + "ClCompile"):
            for d in cl.iter(NS + "PreprocessorDefinitions"):
                if not d.get("Condition"):
                    common += split_macros(d.text)
    sources = []
    for cl in root.iter(NS + "ClCompile"):
        inc = cl.get("Include")
        if not inc or os.path.basename(inc.replace("\\", "/")) in SKIPPED_SOURCES:
            continue
        own = []
        for d in cl.iter(NS + "PreprocessorDefinitions"):
            own += split_macros(d.text)
        sources.append((expand(inc, src, dirs), own))
    return sources, common


def substitute(macros):
    table = {"$(SysWinVer)": "3.11", "$(PyVPath)": "..\\\\..", "$(PyDebugExt)": ""}
    out = []
    for m in macros:
        for k, v in table.items():
            m = m.replace(k, v)
        out.append(m)
    return out


class Builder:
    def __init__(self, args):
        self.src = os.path.abspath(args.source)
        self.deps = os.path.abspath(args.deps)
        self.out = os.path.abspath(args.out)
        self.obj = os.path.join(self.out, "obj")
        self.jobs = args.jobs
        self.dirs = {"zlibDir": self.deps + "/zlib", "bz2Dir": self.deps + "/bzip2",
                     "lzmaDir": self.deps + "/xz", "opensslIncludeDir": self.deps + "/include",
                     "sqlite3Dir": self.deps + "/sqlite"}
        self.includes = ["-I" + os.path.join(self.src, d) for d in ("Include", "Include/internal", "PC")]

    def run(self, cmd, cwd=None):
        result = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            sys.stderr.write(" ".join(cmd) + "\n" + result.stdout[:4000])
            raise SystemExit("build failed")
        return result.stdout

    def compile_all(self, target, jobs):
        """jobs: (source, flags); returns the object files."""
        objs = []
        work = []
        for source, flags in jobs:
            rel = os.path.relpath(source, os.path.dirname(self.src)).replace("/", "_").replace("..", "up")
            obj = os.path.join(self.obj, target, rel + ".o")
            objs.append(obj)
            if os.path.exists(obj) and os.path.getmtime(obj) >= os.path.getmtime(source):
                continue
            work.append([CC, "-c", source, "-o", obj] + COMMON_FLAGS + flags)
        os.makedirs(os.path.join(self.obj, target), exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            for _ in pool.map(self.run, work):
                pass
        return objs

    def freeze(self):
        """The frozen standard modules and getpath, and their deep-frozen
        form, made with the build machine's Python."""
        root = project(self.src, "_freeze_module")
        frozen, deep = [], []
        for node in list(root.iter(NS + "None")) + list(root.iter(NS + "GetPath")):
            name = node.find(NS + "ModName")
            outfile = node.find(NS + "OutFile")
            if name is None or outfile is None:
                continue
            source = expand(node.get("Include"), self.src, {})
            header = os.path.join(self.src, outfile.text.replace("$(PySourcePath)", "").replace("\\", "/"))
            frozen.append([sys.executable, os.path.join(self.src, "Programs/_freeze_module.py"),
                           name.text, source, header])
            if node.tag == NS + "None":
                deep.append("%s:%s" % (header, name.text))
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            for _ in pool.map(self.run, frozen):
                pass
        self.run([sys.executable, os.path.join(self.src, "Tools/scripts/deepfreeze.py")] + deep +
                 ["-o", os.path.join(self.src, "Python/deepfreeze/deepfreeze.c")])

    def core(self):
        sources, common = project_sources(self.src, "pythoncore", self.dirs)
        base = self.includes + ["-I" + os.path.join(self.src, "Python"), "-I" + self.dirs["zlibDir"],
                                "-D_Py_HAVE_ZLIB"] + ["-D" + m for m in substitute(common)]
        objs = self.compile_all("core", [(s, base + ["-D" + m for m in substitute(own)]) for s, own in sources])
        self.run([CC, "-shared", "-o", os.path.join(self.out, DLL + ".dll")] + objs +
                 ["-Wl,--out-implib," + os.path.join(self.out, "libs", "lib%s.dll.a" % DLL),
                  "-static-libgcc", "-lversion", "-lws2_32", "-lpathcch", "-lbcrypt", "-s"])
        exe_sources, exe_common = project_sources(self.src, "python", self.dirs)
        flags = self.includes + ["-D" + m for m in substitute(exe_common)]
        exe_objs = self.compile_all("python", [(s, flags) for s, _ in exe_sources])
        self.run([CC, "-municode", "-o", os.path.join(self.out, "python.exe")] + exe_objs +
                 [os.path.join(self.out, "libs", "lib%s.dll.a" % DLL), "-static-libgcc", "-s"])

    def module(self, name):
        proj, macros, incs, libs, extra = MODULES[name]
        fill = lambda s: s.format(deps=self.deps, src=self.src)
        sources, common = project_sources(self.src, proj, self.dirs)
        # Quoted includes only: libmpdec has an io.h of its own, which would
        # hide the C runtime's from pyconfig.h.
        # As the Unix build does for every module of the standard library.
        flags = (self.includes + [include_flag(fill(i)) for i in incs] +
                 ["-DPy_BUILD_CORE_MODULE"] + ["-D" + m for m in substitute(common) + macros])
        jobs = [(s, flags + ["-D" + m for m in substitute(own)]) for s, own in sources]
        jobs += [(fill(s), flags) for s in extra]
        objs = self.compile_all(name, jobs)
        self.run([CC, "-shared", "-o", os.path.join(self.out, name + ".pyd")] + objs +
                 [fill(l) for l in libs] +
                 [os.path.join(self.out, "libs", "lib%s.dll.a" % DLL), "-static-libgcc", "-s"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--deps", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--modules", default=",".join(MODULES))
    parser.add_argument("--only", choices=["core", "modules", "all"], default="all")
    args = parser.parse_args()
    if sys.version_info[:2] != (3, 11):
        raise SystemExit("the frozen modules need python3.11 on the build machine")
    b = Builder(args)
    os.makedirs(os.path.join(b.out, "libs"), exist_ok=True)
    if args.only in ("core", "all"):
        b.freeze()
        b.core()
    if args.only in ("modules", "all"):
        for name in args.modules.split(","):
            if name:
                b.module(name)


if __name__ == "__main__":
    main()
