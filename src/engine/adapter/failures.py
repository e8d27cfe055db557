"""How the engine's failures are told apart, and the engine's internals the
adapter looks up: where one is missing, that is said, never worked around
quietly."""
import errno
import socket
import ssl


class EngineChanged(Exception):
    """An engine internal the adapter relies on is missing or behaves
    differently; the attempt fails with this rather than quietly doing
    something else."""


_said = set()


def trace(text, once=False):
    if once and text in _said:
        return
    _said.add(text)
    print('engine: ' + text, flush=True)


MISSING_UTILS = []  # said with the first instance, after the start line


def utils_name(name):
    """A name from yt_dlp.utils, or None when this engine lacks it."""
    try:
        import yt_dlp.utils as utils
        return getattr(utils, name)
    except (ImportError, AttributeError):
        MISSING_UTILS.append(name)
        return None


# Looked up one by one: a newer engine that drops one of them (the old
# UnavailableVideoError) must still load, not show "engine missing".
DownloadError = utils_name('DownloadError') or type('DownloadError', (Exception,), {})
# Order matters: the most specific kinds first. Numbers match EngineFailureKind.
KINDS = tuple((cls, kind) for cls, kind in ((utils_name('ContentTooShortError'), 2),
                                            (utils_name('UnavailableVideoError'), 4),
                                            (utils_name('ExtractorError'), 3), (DownloadError, 1))
              if isinstance(cls, type))


def failure_kind(exc):
    for cls, kind in KINDS:
        if isinstance(exc, cls):
            return kind
    return 5


def engine_call(obj, name):
    """A method of the engine the adapter cannot do without."""
    method = getattr(obj, name, None)
    if not callable(method):
        raise EngineChanged('this engine has no YoutubeDL.%s' % name)
    return method


class QuietLogger:
    """The caller reports failures itself; the engine prints nothing."""
    def debug(self, msg):
        pass

    def info(self, msg):
        pass

    def warning(self, msg):
        pass

    def error(self, msg):
        pass


def first_line(exc):
    text = str(exc).strip().splitlines()
    return type(exc).__name__ + (': ' + text[0] if text else '')


# ---- What the engine raised, in words that read the same in any language ---
# The program tells the user why an attempt failed. The engine's message holds
# the system's words (in the user's language) and the address, so the reason
# is read off the exceptions instead: the engine's own classes, the HTTP
# status, the errno's name. Engine versions differ in their classes
# (urllib's HTTPError with .code, then the engine's own with .status) and in
# how they chain the cause (exc_info, cause, a URLError's reason, __cause__,
# __context__), so every link is looked at, by name where a class may be
# missing.

def _class_names(exc):
    return {cls.__name__ for cls in type(exc).__mro__}


def _chain(exc):
    """exc and the exceptions behind it, nearest first."""
    seen, waiting = set(), [exc]
    while waiting and len(seen) < 32:
        current = waiting.pop(0)
        if not isinstance(current, BaseException) or id(current) in seen:
            continue
        seen.add(id(current))
        yield current
        info = getattr(current, 'exc_info', None)
        if isinstance(info, tuple) and len(info) > 1:
            waiting.append(info[1])
        for name in ('cause', 'reason', '__cause__', '__context__'):
            waiting.append(getattr(current, name, None))


def _own_tag(exc):
    tag = getattr(exc, 'quillow_tag', None)
    return tag if isinstance(tag, str) else ''


def _http_status(exc):
    if 'HTTPError' not in _class_names(exc):
        return ''
    for name in ('status', 'code'):
        value = getattr(exc, name, None)
        if isinstance(value, int) and 100 <= value <= 599:
            return 'http:%d' % value
    return ''


def _tls(exc):
    return 'net:tls' if isinstance(exc, ssl.SSLError) or _class_names(exc) & {'SSLError', 'CertificateVerifyError'} \
        else ''


# Windows errors Python turns into a vaguer errno: a path too long becomes
# "no such file".
WINDOWS_ERRORS = {206: 'ENAMETOOLONG', 111: 'ENAMETOOLONG', 39: 'ENOSPC', 112: 'ENOSPC'}


def _errno_name(exc):
    if not isinstance(exc, OSError):
        return ''
    windows = WINDOWS_ERRORS.get(getattr(exc, 'winerror', None))
    if windows:
        return 'errno:' + windows
    if isinstance(exc.errno, int) and exc.errno in errno.errorcode:
        # Windows names its socket errors WSAECONNREFUSED and so on.
        name = errno.errorcode[exc.errno]
        return 'errno:' + (name[3:] if name.startswith('WSAE') else name)
    return ''


def _class(name):
    return lambda exc: 'class:' + name if name in _class_names(exc) else ''


# The first that any link answers decides: the engine's verdict on the page,
# then a cause of the adapter's own, what the server said, and the
# connection's layers from the top (urllib3's connection errors are
# TimeoutErrors as well as carriers of the real errno).
TAG_CHECKS = (
    _class('GeoRestrictedError'),
    _class('UnsupportedError'),
    _own_tag,
    _http_status,
    _tls,
    lambda exc: 'net:dns' if isinstance(exc, socket.gaierror) else '',
    _errno_name,
    lambda exc: 'net:timeout' if isinstance(exc, TimeoutError) else '',
)


def failure_tag(exc):
    """A short tag for what the engine raised ("http:403", "errno:ENOSPC",
    "class:GeoRestrictedError", "cookies:locked"), or '' when nothing
    says more than the message."""
    try:
        links = list(_chain(exc))
        for check in TAG_CHECKS:
            for link in links:
                tag = check(link)
                if tag:
                    return tag
    except Exception:
        pass  # the message alone still tells something
    return ''
