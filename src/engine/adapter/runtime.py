"""The engine this process runs, and the JavaScript runtime handed to it."""
import os

import yt_dlp

from .failures import QuietLogger


def identity():
    """The engine's version and the folder it was imported from."""
    try:
        from yt_dlp.version import __version__ as version
    except Exception:
        version = getattr(yt_dlp, '__version__', None) or 'of unknown version'
    where = getattr(yt_dlp, '__file__', None)
    where = os.path.dirname(where) if where else ' '.join(getattr(yt_dlp, '__path__', None) or ['?'])
    return str(version), where


# {name: {'path': path}}: the JavaScript runtime the engine is told to use.
JS_RUNTIMES = None


def known_js_runtimes():
    """The runtimes the engine can be told to use, or None for an engine
    without the js_runtimes setting (those before 2025.11), which must not
    be given it."""
    try:
        from yt_dlp.globals import supported_js_runtimes
    except Exception:
        return None
    known = getattr(supported_js_runtimes, 'value', None)
    return known if isinstance(known, dict) else None


def engine_view(name):
    """The runtime as the engine itself sees it, with our settings: its
    version, or why the engine cannot use it. The engine's table of runtimes
    is no part of its public interface, so an engine without it says nothing."""
    ydl = yt_dlp.YoutubeDL({'quiet': True, 'logger': QuietLogger(), 'js_runtimes': dict(JS_RUNTIMES)})
    runtime = (getattr(ydl, '_js_runtimes', None) or {}).get(name)
    info = getattr(runtime, 'info', None)
    if runtime is None or not hasattr(runtime, 'info'):
        return None, None
    if info is None:
        return None, 'the engine cannot run it'
    if getattr(info, 'supported', True) is False:
        return info.version, 'the engine finds it too old'
    return getattr(info, 'version', None), None


def use_js_runtime(name, path, version):
    """Hands the runtime found to an engine that takes one; returns the start
    line's words about it."""
    global JS_RUNTIMES
    if not name:
        return 'no JavaScript runtime (deno, node, quickjs or bun) found: YouTube may fail'
    known = known_js_runtimes()
    if known is None:
        return 'JavaScript runtime %s %s (%s) not used: this engine takes none' % (name, version, path)
    if name not in known:
        return 'JavaScript runtime %s %s (%s) not used: this engine does not know it' % (name, version, path)
    JS_RUNTIMES = {name: {'path': path}}
    try:
        seen, trouble = engine_view(name)
    except Exception as e:
        seen, trouble = None, '%s: %s' % (type(e).__name__, e)
    words = 'JavaScript runtime: %s %s (%s)' % (name, seen or version, path)
    if trouble:
        return words + '; ' + trouble
    return words if seen else words + ', unconfirmed by the engine'
