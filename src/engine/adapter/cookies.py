"""Signing in: the visitor's cookies.

The cookies come from a browser or from a Netscape cookies file. They are
read once and kept in memory for as long as the source and its files on disk
stay the same: decrypting a browser's database costs far more than a paste.
Each engine instance gets a private copy (mode 0600, removed when the
instance closes), since the engine writes its jar back to its cookie file:
the user's own file is never handed to it. The copies go into the folder the
program hands over (use_cookie_folder), which it removes however it ends. No
cookie value is ever traced.
"""
import os
import re
import sys
import tempfile

from . import cookiedb, cookielines, streams
from .failures import first_line, trace
from .instance import open_instance, remove_quietly


class CookiesUnreadable(Exception):
    """The cookies could not be read; `how` says which fix applies (the
    program's reason for it): filemissing, damaged, decrypt, keyring,
    locked, browser or other."""
    def __init__(self, message, how='other'):
        super().__init__(message)
        self.quillow_tag = 'cookies:' + how


def _how_reading_failed(exc):
    """Which fix applies to a failure of the engine's browser reader: its
    classes say what they can, its own fixed English words (and sqlite's)
    the rest; they name a browser and a folder, never a cookie."""
    text = str(exc).lower()
    if isinstance(exc, PermissionError) or 'database is locked' in text or 'could not copy' in text:
        return 'locked'  # sqlite's words, and the engine's when the running browser holds the file
    if isinstance(exc, FileNotFoundError) or 'unknown browser' in text or 'unsupported browser' in text:
        return 'browser'
    if 'secretstorage' in text:
        return 'keyring'
    if 'decrypt' in text:
        return 'decrypt'
    return 'other'


class CookieLogger:
    """Keeps what the engine says while reading a browser's cookies: a
    decryption or keyring failure is only a warning to it. Those messages
    name no cookie value."""
    def __init__(self):
        self.said = []

    def debug(self, msg, *args, **kwargs):
        pass

    def info(self, msg, *args, **kwargs):
        pass

    def warning(self, msg, *args, **kwargs):
        self.said.append(str(msg))

    def error(self, msg, *args, **kwargs):
        self.said.append(str(msg))


class SignInRefused(Exception):
    """This engine must not be given the user's cookies."""


_COOKIES = {}  # {source: (stamp, Netscape text, cookies, sites)}; one source at a time
_COOKIE_FOLDER = []
# Before it, the engine kept the cookie header on a format's requests when a
# redirection took them to another host.
SIGNS_IN_SINCE = '2023.07.06'


def use_cookie_folder(path):
    """The program's private folder for this run's copies (empty: none could be had)."""
    _COOKIE_FOLDER[:] = [path] if path else []


def cookie_folder():
    if not _COOKIE_FOLDER or not os.path.isdir(_COOKIE_FOLDER[0]):
        # None from the program: one of our own, 0700, which a later start removes if it stays.
        _COOKIE_FOLDER[:] = [tempfile.mkdtemp(prefix='quillow-cookies-')]
    return _COOKIE_FOLDER[0]


def _release(version):
    try:
        return tuple(int(part) for part in str(version).split('.')[:3])
    except ValueError:
        return None


def refuse_old_engine():
    try:
        from yt_dlp.version import __version__ as version
    except ImportError:
        return
    release = _release(version)
    if release is not None and release < _release(SIGNS_IN_SINCE):
        raise SignInRefused(
            'Signing in needs yt-dlp %s or newer: this engine, yt-dlp %s, would pass your cookies on to any site '
            'a video\'s address redirects to. Update the engine: quillow --update-engine' % (SIGNS_IN_SINCE, version))


def _netscape(cookies, browser=''):
    """The cookies as a Netscape cookies file, which every engine version reads."""
    lines = ['# Netscape HTTP Cookie File', '']
    skipped = 0
    for c in cookies:
        name, value = c.name, c.value
        if value is None:
            name, value = '', name
        fields = (c.domain, 'TRUE' if c.domain.startswith('.') else 'FALSE', c.path or '/',
                  'TRUE' if c.secure else 'FALSE', str(int(c.expires)) if c.expires else '0', name, value)
        # A line the reader would split wrongly, or refuse: either way it would print it.
        if any(ch in field for field in fields for ch in '\t\r\n') or cookielines.problem(list(fields)):
            skipped += 1
            continue
        lines.append('\t'.join(fields))
    if skipped:
        trace('%d cookies of %s skipped: the engine could not read them back' % (skipped, browser or 'the browser'))
    return '\n'.join(lines) + '\n'


def _read_browser(setting):
    if not isinstance(setting, (list, tuple)) or len(setting) != 4:
        raise CookiesUnreadable('the browser setting %r is not in the form BROWSER[+KEYRING][:PROFILE][::CONTAINER]'
                                % (setting,), 'browser')
    browser, profile, keyring, container = [part or None for part in setting]
    try:
        from yt_dlp.cookies import extract_cookies_from_browser
    except ImportError as e:
        raise CookiesUnreadable('this engine cannot read browsers\' cookies: %s' % first_line(e))
    logger = CookieLogger()
    cookiedb.read_copies_in(cookie_folder())
    try:
        jar = extract_cookies_from_browser(browser, profile, logger, keyring=keyring, container=container)
    except Exception as e:
        raise CookiesUnreadable('the cookies of %s could not be read: %s' % (browser, first_line(e)),
                                _how_reading_failed(e))
    if len(jar) == 0 and logger.said:
        said = logger.said[0]
        raise CookiesUnreadable('the cookies of %s could not be read: %s' % (browser, said),
                                _how_reading_failed(Exception(said)))
    return list(jar)


NETSCAPE_FIRST_LINE = re.compile(r'#( Netscape)? HTTP Cookie File')


def _read_file(path):
    """Reads the user's file, never writing it. Lines the engine would
    refuse are left out here, told by their number: its warning would print
    the whole line."""
    if not os.path.isfile(path):
        raise CookiesUnreadable('the cookies file %s does not exist' % path, 'filemissing')
    try:
        with open(path, 'rb') as f:
            text = f.read().decode('utf-8')
    except (OSError, UnicodeDecodeError) as e:
        raise CookiesUnreadable('the cookies file %s could not be read: %s' % (path, first_line(e)),
                                'damaged' if isinstance(e, UnicodeDecodeError) else 'other')
    # Split where the engine's reader splits: at \n, \r\n and \r alone.
    lines = text.replace('\r\n', '\n').replace('\r', '\n').split('\n')
    if lines and not lines[-1]:
        lines.pop()
    if not lines or not NETSCAPE_FIRST_LINE.match(lines[0]):
        shape = 'JSON, not the Netscape format' if text.lstrip()[:1] in ('[', '{') else 'not in the Netscape format'
        raise CookiesUnreadable('the cookies file %s is %s' % (path, shape), 'damaged')
    kept = [lines[0]]
    for number, line in enumerate(lines[1:], 2):
        entry = line[len('#HttpOnly_'):] if line.startswith('#HttpOnly_') else line
        if cookielines.is_comment(entry):
            continue  # '#HttpOnly_' lines are cookies
        fields = entry.split('\t')
        why = cookielines.problem(fields)
        if why:
            trace('cookies file line %d skipped: %s' % (number, why))
            continue
        # The reader refuses a line whose subdomain flag disagrees with the
        # domain's leading dot, quoting the whole line, value and all.
        fields[1] = 'TRUE' if fields[0].startswith('.') else 'FALSE'
        kept.append(line[:len(line) - len(entry)] + '\t'.join(fields))
    if len(kept) == 1:
        raise CookiesUnreadable('the cookies file %s holds no cookie in the Netscape format' % path, 'damaged')
    return '\n'.join(kept) + '\n'


def _source(signin):
    if 'browser' in signin:
        setting = signin['browser']
        return ('browser', tuple(setting) if isinstance(setting, (list, tuple)) else setting)
    return ('file', signin.get('file'))


def signed_in_cookies(signin):
    """The Netscape text of the source's cookies, from memory while the
    source's files on disk are unchanged. A source that cannot be read says
    so first; an engine that must not have them is refused then."""
    source = _source(signin)
    stamp = signin.get('stamp')
    kept = _COOKIES.get(source)
    if kept and stamp and kept[0] == stamp:  # no stamp: no telling, so read again
        refuse_old_engine()
        return kept[1]
    if source[0] == 'browser':
        text = _netscape(_read_browser(source[1]), str(source[1][0]) if isinstance(source[1], tuple) else '')
    else:
        text = _read_file(source[1])
    _COOKIES.clear()  # the old source's cookies leave memory
    _COOKIES[source] = (stamp, text) + cookielines.counts(text)
    refuse_old_engine()
    return text


def count_cookies(signin):
    """How many cookies from how many sites the source holds."""
    signed_in_cookies(signin)
    entry = _COOKIES.get(_source(signin))
    return entry[2], entry[3]


def _private_copy(text):
    handle, path = tempfile.mkstemp(dir=cookie_folder(), suffix='.txt')  # 0600
    try:
        with os.fdopen(handle, 'w', encoding='utf-8') as f:
            f.write(text)
    except BaseException:
        remove_quietly(path)  # a full runtime folder: no half copy stays
        raise
    return path


def open_signed_in(params, folder, signin):
    """An instance that sends the source's cookies, from a private copy."""
    copy = _private_copy(signed_in_cookies(signin))
    try:
        ydl = open_instance(streams.signed_in_params(params, copy), folder)
    except BaseException:
        remove_quietly(copy)
        raise
    ydl.quillow_cookie_copy = copy
    return ydl


def signin_note():
    """The start line's word on signing in: Chromium-family browsers keep
    their cookie key in the GNOME keyring, readable only with secretstorage."""
    if not sys.platform.startswith('linux'):
        return ''
    try:
        # The engine's own view: a module it found but could not import counts as missing.
        from yt_dlp.dependencies import secretstorage as engines
        found = engines is not None
    except Exception:
        import importlib.util
        found = importlib.util.find_spec('secretstorage') is not None
    if not found:
        return ('python3-secretstorage missing: cookies of Chromium-family browsers kept '
                'in the GNOME keyring cannot be read')
    return ''
