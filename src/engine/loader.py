"""Imports yt_dlp from the first of several places that works.

A place is a folder that holds the yt_dlp package or an engine file (a zip
archive behind a first line, imported by putting the file itself on
sys.path); None stands for the system's engine, found on the module path as
it is. Runs before the adapter, which imports yt_dlp at its top.
"""
import importlib
import os
import sys


class PassedOver(Exception):
    pass


def _inside(path, root):
    path, root = os.path.realpath(path), os.path.realpath(root)
    try:
        return os.path.commonpath([path, root]) == root
    except ValueError:  # different drives
        return False


def _forget(place):
    """Undoes a failed try: a failed import leaves the modules it had got to
    in sys.modules, and the next try would find them there."""
    for name in list(sys.modules):
        if name == 'yt_dlp' or name.startswith('yt_dlp.'):
            del sys.modules[name]
    if place is not None:
        while place in sys.path:
            sys.path.remove(place)
        sys.path_importer_cache.pop(place, None)
        try:
            import zipimport
            zipimport._zip_directory_cache.pop(place, None)
        except Exception:
            pass
    importlib.invalidate_caches()


def _first_line(exc):
    text = str(exc).strip().splitlines()
    return type(exc).__name__ + (': ' + text[0] if text else '')


def _import(place):
    if place is not None:
        if not os.path.exists(place):
            raise PassedOver('not found')
        if os.path.isfile(place):
            # A file that is no zip archive at all would be skipped by the
            # import system without a word; ask zipimport why.
            import zipimport
            try:
                zipimport.zipimporter(place)
            except Exception as e:
                raise PassedOver(_first_line(e).replace(': %r' % place, ''))
        sys.path.insert(0, place)
    try:
        import yt_dlp
    except BaseException as e:
        if isinstance(e, KeyboardInterrupt):
            raise
        raise PassedOver(_first_line(e))
    where = getattr(yt_dlp, '__file__', None)
    if place is not None and not (where and _inside(where, place)):
        # Python went on to the next entry of its path and found another
        # engine there.
        raise PassedOver('holds no yt_dlp package')
    return yt_dlp


def version_of(yt_dlp):
    try:
        from yt_dlp.version import __version__ as version
    except Exception:
        version = getattr(yt_dlp, '__version__', None)
    return str(version) if version else ''


def load(places):
    """places: (path or None, what it is) pairs, in order. Returns the
    version, where it was loaded from, what that place is, and one
    "<what> <path>: <why>" text for each place passed over. Raises
    ImportError naming every place when none works."""
    passed = []
    for place, what in places:
        try:
            yt_dlp = _import(place)
        except PassedOver as e:
            _forget(place)
            passed.append('%s%s: %s' % (what, '' if place is None else ' ' + place, e))
            continue
        if place is not None and os.path.isfile(place):
            where = place
        else:
            where = os.path.dirname(getattr(yt_dlp, '__file__', None) or '?')
        return version_of(yt_dlp) or 'of unknown version', where, what, passed
    raise ImportError('; '.join(passed) or 'no engine to load')


def check(place):
    """The version of the engine in that one place, or PassedOver."""
    try:
        version = version_of(_import(place))
    except PassedOver:
        _forget(place)
        raise
    if not version:
        raise PassedOver('the engine names no version')
    return version


def describe(loaded):
    """The start line's words: which engine, from where, and why the places
    before it were passed over."""
    version, where, what, passed = loaded
    line = 'yt-dlp %s loaded from %s (%s)' % (version, where, what)
    if passed:
        line += '; passed over: ' + '; '.join(passed)
    return line
