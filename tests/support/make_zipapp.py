#!/usr/bin/python3
"""Packs a yt_dlp package folder into the one-file engine that yt-dlp
publishes as its platform-independent build, made the way its own build
makes it: a first line "#!/usr/bin/env python3", then a zip archive that
holds the yt_dlp package (every file of it, the JavaScript solver scripts
included, without compiled caches) and, at its top, the package's
__main__.py. Python imports yt_dlp from such a file when the file itself is
on sys.path.

    /usr/bin/python3 make_zipapp.py OUTPUT [FOLDER]

FOLDER is the folder that holds the yt_dlp package; without it, the package
that this Python imports (mind PYTHONPATH). Prints the engine's version, alone,
on one line. The archive's times are fixed, so the same package always gives
the same bytes.
"""

import argparse
import os
import stat
import sys
import zipfile

FIXED_TIME = (2000, 1, 1, 1, 1, 0)


def package_folder(parent):
    if parent:
        return os.path.join(os.path.abspath(parent), 'yt_dlp')
    import yt_dlp
    return os.path.dirname(os.path.abspath(yt_dlp.__file__))


def read_version(package):
    scope = {}
    with open(os.path.join(package, 'version.py'), encoding='utf-8') as f:
        exec(compile(f.read(), 'version.py', 'exec'), scope)
    return scope['__version__']


def members(package):
    """(path in the archive, path on disk), sorted, __main__.py moved to the top."""
    root = os.path.dirname(package)
    found = []
    for folder, dirs, files in os.walk(package):
        dirs[:] = sorted(d for d in dirs if d != '__pycache__')
        for name in files:
            if name.endswith(('.pyc', '.pyo')):
                continue
            disk = os.path.join(folder, name)
            found.append((os.path.relpath(disk, root).replace(os.sep, '/'), disk))
    found.sort()
    return [('__main__.py', disk) if arc == 'yt_dlp/__main__.py' else (arc, disk) for arc, disk in found]


def write(output, package):
    partial = output + '.partial'
    with open(partial, 'wb') as f:
        f.write(b'#!/usr/bin/env python3\n')
        # The archive goes after the first line; zipfile records its offsets
        # from the start of the file, which zipimport reads either way.
        with zipfile.ZipFile(f, 'w', zipfile.ZIP_DEFLATED) as archive:
            for arc, disk in members(package):
                info = zipfile.ZipInfo(arc, FIXED_TIME)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = (stat.S_IFREG | 0o644) << 16
                with open(disk, 'rb') as source:
                    archive.writestr(info, source.read())
    os.chmod(partial, 0o755)
    os.replace(partial, output)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('output')
    parser.add_argument('folder', nargs='?')
    args = parser.parse_args()
    package = package_folder(args.folder)
    if not os.path.isfile(os.path.join(package, '__init__.py')):
        sys.exit('no yt_dlp package in %s' % os.path.dirname(package))
    write(args.output, package)
    print(read_version(package))


if __name__ == '__main__':
    main()
