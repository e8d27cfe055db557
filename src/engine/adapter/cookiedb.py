"""Where the engine copies a browser's cookie database before it reads it.

The engine copies the database file alone into a temporary folder. Firefox
keeps what changed since it started in cookies.sqlite-wal (and its index in
cookies.sqlite-shm) until it closes, so a user who signed in and left
Firefox open, as everyone does, gets none of the new cookies. Here the copy
takes the log and index along (and Chromium's rollback journal, which keeps
a copy made mid-write whole), into the program's private folder, and is
read into memory at once: no copy stays on disk for longer than the read.
"""
import os
import shutil
import sqlite3
import tempfile

from .failures import trace

COMPANIONS = ('-wal', '-shm', '-journal')
ATTEMPTS = 5  # a browser writing meanwhile: copied again
_FOLDER = []


def _stamps(database):
    stamps = []
    for path in [database] + [database + suffix for suffix in COMPANIONS]:
        try:
            info = os.stat(path)
            stamps.append((path, info.st_size, info.st_mtime_ns))
        except OSError:
            stamps.append((path, None, None))
    return stamps


def _copy_whole(database, copy):
    """The database and its companions as they were at one moment."""
    for _ in range(ATTEMPTS):
        before = _stamps(database)
        shutil.copyfile(database, copy)
        for suffix in COMPANIONS:
            if os.path.isfile(database + suffix):
                shutil.copyfile(database + suffix, copy + suffix)
        if _stamps(database) == before:
            return
        for suffix in COMPANIONS:
            if os.path.exists(copy + suffix):
                os.remove(copy + suffix)
    trace('a cookie database kept changing while it was copied; read as it was last copied')


def open_database_copy(database_path, tmpdir=None):
    """The engine's _open_database_copy: a cursor on the database as the
    browser sees it now, with its log applied."""
    folder = tempfile.mkdtemp(dir=_FOLDER[0] if _FOLDER else None, prefix='db-')  # 0700
    try:
        copy = os.path.join(folder, 'cookies.sqlite')
        _copy_whole(database_path, copy)
        disk = sqlite3.connect(copy)
        try:
            memory = sqlite3.connect(':memory:')
            disk.backup(memory)
        finally:
            disk.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return memory.cursor()


def read_copies_in(folder):
    """Has the engine read its database copies this way, in `folder`."""
    _FOLDER[:] = [folder]
    try:
        import yt_dlp.cookies as engine
    except ImportError:
        return
    if getattr(engine, '_open_database_copy', None) is open_database_copy:
        return
    if not callable(getattr(engine, '_open_database_copy', None)):
        trace('this engine has no yt_dlp.cookies._open_database_copy: a browser left open may not give its '
              'newest cookies', once=True)
        return
    engine._open_database_copy = open_database_copy
