import json
import math
import os
import re
import shutil
import subprocess
import unicodedata

import yt_dlp
from yt_dlp.utils import (ContentTooShortError, DownloadError, ExtractorError,
                          UnavailableVideoError, determine_ext)

# Order matters: the most specific kinds first. Numbers match EngineFailureKind.
KINDS = ((ContentTooShortError, 2), (UnavailableVideoError, 4), (ExtractorError, 3),
         (DownloadError, 1))


def failure_kind(exc):
    for cls, kind in KINDS:
        if isinstance(exc, cls):
            return kind
    return 5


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


def identity():
    """The engine's version and the folder it was imported from."""
    try:
        from yt_dlp.version import __version__ as version
    except Exception:
        version = getattr(yt_dlp, '__version__', None) or 'of unknown version'
    where = getattr(yt_dlp, '__file__', None)
    where = os.path.dirname(where) if where else ' '.join(getattr(yt_dlp, '__path__', None) or ['?'])
    return str(version), where


# Overriding get_output_path relies on the engine naming every file through
# it, which its public interface does not promise. An engine without the
# method would write into the working folder, so the folder then goes into
# the template, where only '%' can be escaped.
NAMES_FILES_THROUGH_OUTPUT_PATH = callable(getattr(yt_dlp.YoutubeDL, 'get_output_path', None))


class FolderNotLiteral(Exception):
    pass


def template_with_folder(folder, name):
    # The engine expands a leading '~' and $NAME anywhere in a template, and
    # has no escape for either: refuse rather than write somewhere else.
    if folder.startswith('~') or '$' in folder:
        raise FolderNotLiteral(
            "this engine has no get_output_path and would expand the '~' or '$' in the folder %r" % folder)
    return os.path.join(folder.replace('%', '%%'), name)


class LiteralFolderYDL(yt_dlp.YoutubeDL):
    """Joins file names to a folder taken literally.

    The engine reads '%' in an output template as a field, and expands '~'
    and $VARS in it and in its 'paths'. A folder the user picked may contain
    any of those, so only the file name part goes through the template and
    the folder is joined here, untouched. Every file the engine writes (the
    media, its .part and fragment files, thumbnails, subtitles, the merged
    output) is named through get_output_path.
    """
    def __init__(self, params, folder):
        self._literal_folder = folder
        super().__init__(params)
        # Registered once through the public call; each download sets the list.
        self.quillow_hooks = hooks = []
        self.add_progress_hook(lambda progress: [hook(progress) for hook in hooks])

    def get_output_path(self, dir_type='', filename=None):
        if self._literal_folder is None:
            return super().get_output_path(dir_type, filename)
        return os.path.join(self._literal_folder, filename or '')


class MergeIncomplete(Exception):
    pass


def ffmpeg_program(params):
    location = params.get('ffmpeg_location')
    if location and os.path.isdir(location):
        return shutil.which('ffmpeg', path=location)
    return location or shutil.which('ffmpeg')


def streams_in(ffmpeg, path):
    """How many streams ffmpeg finds in a media file; 0 for one it cannot open."""
    run = subprocess.run([ffmpeg, '-hide_banner', '-nostdin', '-i', path], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120,
                         creationflags=getattr(subprocess, 'CREATE_NO_WINDOW', 0))
    text = run.stderr.decode('utf-8', 'replace')
    return len(re.findall(r'^\s*Stream #0:\d+', text, re.MULTILINE))


def merge_check(params):
    """A post-processing hook that fails the attempt when the merged file is
    not whole, before the engine deletes the streams it was made from.

    ffmpeg ends a merge whose trailer could not be written (a full disk) with
    success, and the engine would then delete both streams for a file without
    its index. Its error-level messages cannot tell that apart from the
    harmless ones of ordinary merges (time stamps going back at a join, a
    damaged packet), so the file itself is looked at instead."""
    def check(status):
        if status.get('status') != 'finished' or status.get('postprocessor') != 'Merger':
            return
        info = status.get('info_dict') or {}
        path = info.get('filepath')
        ffmpeg = ffmpeg_program(params)
        if not path or not ffmpeg:
            return
        wanted = max(1, len(info.get('requested_formats') or ()))
        found = streams_in(ffmpeg, path) if os.path.isfile(path) else 0
        if found >= wanted:
            return
        try:
            os.remove(path)  # or a retry would take it for done
        except OSError:
            pass
        raise MergeIncomplete('the merged file %s holds %d of its %d streams (a full disk?); '
                              'the streams are kept for a retry' % (path, found, wanted))
    return check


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
    return words + ('; ' + trouble if trouble else '')


def open_instance(params, folder):
    params = dict(params)
    params['logger'] = QuietLogger()
    params['postprocessor_hooks'] = list(params.get('postprocessor_hooks') or []) + [merge_check(params)]
    if JS_RUNTIMES and 'js_runtimes' not in params:
        params['js_runtimes'] = {name: dict(config) for name, config in JS_RUNTIMES.items()}
    if folder is not None and not NAMES_FILES_THROUGH_OUTPUT_PATH:
        params['outtmpl'], folder = template_with_folder(folder, params.get('outtmpl', '')), None
    ydl = LiteralFolderYDL(params, folder)
    ydl.__enter__()
    return ydl


def finite(value):
    """NaN and the infinities as None: JSON has no such numbers, and a reader
    that meets one (a manifest's bandwidth of "NaN") rejects the whole record."""
    if isinstance(value, float):
        return value if math.isfinite(value) else None
    if isinstance(value, dict):
        return {k: finite(v) for k, v in value.items()}
    if isinstance(value, list):
        return [finite(v) for v in value]
    return value


def extract(ydl, url):
    info = ydl.extract_info(url, download=False)
    if info is None:
        raise DownloadError('no information for ' + url)
    clean = ydl.sanitize_info(dict(info))
    for fmt in clean.get('formats') or []:
        fmt['resolution'] = ydl.format_resolution(fmt)
    return info, json.dumps(finite(clean), default=str)  # ASCII: safe whatever the titles hold


NAME_MAX = 255  # bytes on Linux and macOS, UTF-16 units on Windows


def name_length(name):
    if os.name == 'nt':
        return len(name.encode('utf-16-le', 'surrogatepass')) // 2
    return len(os.fsencode(name))


def fragment_suffix(fmt):
    """What a fragmented download puts after '<name>.part' for its pieces."""
    fragments = fmt.get('fragments')
    if isinstance(fragments, list) and fragments:
        return '-Frag%d.part' % len(fragments)
    if str(fmt.get('protocol') or 'https') in ('http', 'https', 'ftp', 'ftps', 'file'):
        return ''
    return '-Frag999999.part'  # pieces not known before the download


def engine_suffixes(ydl, record):
    """Everything the engine may append to '<time stamp>_<title>' for this job:
    the final extension, the streams' part and fragment files, the merger's
    temporary file, subtitles and the thumbnail."""
    ext = record.get('ext') or 'mp4'
    suffixes = ['.' + ext + '.part', '.temp.' + ext]
    formats = [f for f in record.get('formats') or [] if isinstance(f, dict)]
    ids = str(ydl.params.get('format') or '').split('+')
    chosen = [f for f in formats if str(f.get('format_id')) in ids] or formats or [record]
    merged = len(ids) > 1
    for fmt in chosen:
        name = '.f%s.%s' % (fmt.get('format_id'), fmt.get('ext') or ext) if merged else '.' + ext
        suffixes += [name + '.part' + fragment_suffix(fmt), name + '.ytdl']
    if ydl.params.get('writesubtitles'):
        for lang, subs in (record.get('subtitles') or {}).items():
            for sub in subs or []:
                suffixes.append('.%s.%s.part' % (lang, (sub or {}).get('ext') or 'vtt'))
    if ydl.params.get('writethumbnail'):
        suffixes += ['.jpg', '.webp', '.png']
        for thumb in record.get('thumbnails') or []:
            if thumb.get('url'):
                suffixes.append('.' + (thumb.get('ext') or determine_ext(thumb['url'], 'jpg')))
    return suffixes


def shortened(title, length):
    """The first `length` characters, stepping back so that no accent or
    joiner is parted from its character."""
    while 0 < length < len(title) and (unicodedata.combining(title[length])
                                        or unicodedata.category(title[length]) in ('Mn', 'Me', 'Mc')
                                        or '\u200d' in title[length - 1:length + 1]):
        length -= 1
    return title[:length].rstrip()


def fit_title(ydl, record):
    """Shortens the title, and nothing else, until the longest name the engine
    will write for the job fits the file system. Titles that fit stay whole."""
    title = record.get('title')
    if not isinstance(title, str) or not title:
        return
    reserve = max(name_length(s) for s in engine_suffixes(ydl, record))
    ext = '.' + str(record.get('ext') or '')

    def fits(text):
        record['title'] = text
        name = os.path.basename(ydl.prepare_filename(record))
        stem = name[:-len(ext)] if ext != '.' and name.endswith(ext) else name
        return name_length(stem) + reserve <= NAME_MAX

    if fits(title):
        return
    # The engine's own sanitising may lengthen what it keeps ('/' becomes a
    # three-byte glyph), so measure the names it makes, not the title.
    keep, too_long = 0, len(title)
    while too_long - keep > 1:
        middle = (keep + too_long) // 2
        if fits(shortened(title, middle)):
            keep = middle
        else:
            too_long = middle
    record['title'] = shortened(title, keep) or title[:1]


def download(ydl, info):
    # The same path as loading a saved info file: no second extraction.
    record = ydl.sanitize_info(dict(info), ydl.params.get('clean_infojson', True))
    title = record.get('title')
    try:
        fit_title(ydl, record)
    except Exception:
        record['title'] = title  # names we cannot measure are left as the engine makes them
    ydl.process_ie_result(record, download=True)


def set_progress_hooks(ydl, hooks):
    ydl.quillow_hooks[:] = hooks


def clear_cache(ydl):
    try:
        ydl.cache.remove()
    except Exception:
        pass  # another attempt may be clearing it at the same moment


def warm_up():
    # The first extraction of a process spends most of its time compiling the
    # address patterns of every extractor and loading the extractor classes
    # that the generic extractor asks about embeds. Do both now, on an empty page.
    # The extractor table is no part of the engine's public interface: an
    # engine without it gets no warm-up. Returns why it was skipped, if it was.
    ydl = yt_dlp.YoutubeDL({'quiet': True, 'logger': QuietLogger()})
    ies = getattr(ydl, '_ies', None)
    if not isinstance(ies, dict):
        return 'this engine has no extractor table'
    address, page = 'http://127.0.0.1/', '<html><head></head><body></body></html>'
    for ie in ies.values():
        try:
            ie.suitable(address)
            for _ in ie.extract_from_webpage(ydl, address, page):
                pass
        except Exception:
            pass
    return ''
