"""How the engine's failures are told apart, and the engine's internals the
adapter looks up: where one is missing, that is said, never worked around
quietly."""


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
