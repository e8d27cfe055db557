"""Naming the files: the folder the user picked, taken literally, and titles
fitted to what the folder's file system takes."""
import os

import yt_dlp

from .failures import EngineChanged, engine_call
from .guard import step_record


def determine_ext(url, default_ext):
    """The extension at the end of an address's path, as the engine names
    thumbnails: letters and digits only, else the default."""
    tail = str(url).partition('?')[0].partition('#')[0].rpartition('/')[2]
    ext = tail.rpartition('.')[2] if '.' in tail else ''
    return ext if ext.isalnum() else default_ext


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
    def __init__(self, params, folder, target=None):
        self._literal_folder = folder
        super().__init__(params)
        # Registered once through the public call; each download sets the list.
        self.quillow_hooks = hooks = []
        self.add_progress_hook(lambda progress: [hook(progress) for hook in [stays_in(target)] + hooks])

    def run_pp(self, pp, infodict):
        # The step's check needs the record the step works on.
        previous = getattr(step_record, 'info', None)
        step_record.info = infodict
        try:
            return super().run_pp(pp, infodict)
        finally:
            step_record.info = previous

    def get_output_path(self, dir_type='', filename=None):
        if self._literal_folder is None:
            return super().get_output_path(dir_type, filename)
        return os.path.join(self._literal_folder, filename or '')


def inside(path, folder):
    try:
        return os.path.commonpath([os.path.abspath(path), os.path.abspath(folder)]) == os.path.abspath(folder)
    except ValueError:  # another drive
        return False


def stays_in(folder):
    """A progress hook that stops a download the engine writes outside the
    chosen folder: an engine that stopped naming some file through
    get_output_path."""
    def check(progress):
        for key in ('filename', 'tmpfilename'):
            name = progress.get(key)
            if folder is not None and isinstance(name, str) and not inside(name, folder):
                raise EngineChanged('this engine writes %r outside the folder %r: it no longer names every file '
                                    'through get_output_path' % (name, folder))
    return check


def honours_output_path(ydl, folder):
    probe = {'id': 'probe', 'title': 'probe', 'ext': 'mp4'}
    try:
        return all(inside(ydl.prepare_filename(probe, kind), folder) for kind in ('', 'subtitle', 'thumbnail'))
    except Exception:
        return False


NAME_MAX = 255  # bytes on Linux and macOS, UTF-16 units on Windows
PATH_MAX = 4096  # with its terminating NUL, as pathconf gives it


def name_length(name):
    if os.name == 'nt':
        return len(name.encode('utf-16-le', 'surrogatepass')) // 2
    return len(os.fsencode(name))


def windows_path_max():
    """MAX_PATH, unless this process may use long paths: the program's
    manifest says it is long-path aware and the system allows it."""
    try:
        import ctypes
        if ctypes.WinDLL('ntdll').RtlAreLongPathsEnabled():
            return 32767
    except Exception:
        pass
    return 260


def file_system_limits(folder):
    """The longest file name and the longest path the folder's file system
    takes, from the file system itself where it tells (eCryptfs: 143-byte
    names). The folder may not exist yet: its nearest existing parent decides."""
    if os.name == 'nt':
        return NAME_MAX, windows_path_max()
    probe = os.path.abspath(folder or '.')
    while not os.path.isdir(probe) and os.path.dirname(probe) != probe:
        probe = os.path.dirname(probe)
    limits = []
    for key, default in (('PC_NAME_MAX', NAME_MAX), ('PC_PATH_MAX', PATH_MAX)):
        try:
            value = os.pathconf(probe, key)
        except (OSError, ValueError, AttributeError):
            value = -1
        limits.append(value if value and value > 0 else default)
    return limits[0], limits[1]


def protocol_of(entry):
    protocol = entry.get('protocol')
    if protocol:
        return str(protocol)
    url = str(entry.get('url') or '').partition('?')[0].lower()
    if url.endswith('.m3u8'):
        return 'm3u8_native'
    if url.endswith('.mpd'):
        return 'http_dash_segments'
    return url.partition(':')[0] or 'https'


def fragment_suffix(fmt):
    """What a fragmented download puts after '<name>.part' for its pieces."""
    fragments = fmt.get('fragments')
    if isinstance(fragments, list) and fragments:
        return '-Frag%d.part' % len(fragments)
    if protocol_of(fmt) in ('http', 'https', 'ftp', 'ftps', 'file'):
        return ''
    return '-Frag999999.part'  # pieces not known before the download


def engine_suffixes(ydl, record):
    """Everything the engine may append to '<time stamp>_<title>' for this job:
    the final extension, the streams' part and fragment files, the merger's
    temporary file, subtitles (in pieces too: HLS, DASH, live chat) and the
    thumbnail."""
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
                sub = sub if isinstance(sub, dict) else {}
                suffixes.append('.%s.%s.part' % (lang, sub.get('ext') or 'vtt') + fragment_suffix(sub))
    if ydl.params.get('writethumbnail'):
        suffixes += ['.jpg', '.webp', '.png']
        for thumb in record.get('thumbnails') or []:
            if thumb.get('url'):
                suffixes.append('.' + (thumb.get('ext') or determine_ext(thumb['url'], 'jpg')))
    return suffixes


def cut_points(title, cuts):
    """The places where the title may be cut, in code points: the caller's
    grapheme-cluster boundaries when they belong to this title, else every
    code point."""
    if isinstance(cuts, (list, tuple)) and cuts and cuts[-1] == len(title) \
            and all(isinstance(c, int) and 0 <= c <= len(title) for c in cuts):
        return sorted(set(cuts) | {0})
    return list(range(len(title) + 1))


SHORT_TITLE = 100  # bytes: fits any file system with the longest additions


def check_naming(ydl, record):
    """Shortening the title shortens the names only if the engine puts the
    title into them as it stands and ends them with the extension."""
    probe = dict(record, title='quillowprobe')
    name = engine_call(ydl, 'prepare_filename')(probe)
    ext = '.' + str(record.get('ext') or '')
    if not isinstance(name, str) or 'quillowprobe' not in os.path.basename(name) \
            or (ext != '.' and not name.endswith(ext)):
        raise EngineChanged('this engine names files in a way titles cannot be fitted to: %r' % (name,))


def fit_title(ydl, record, cuts=None):
    """Shortens the title, and nothing else, until the longest name the engine
    will write for the job fits the file system, as a name and as a whole
    path. Cuts only where `cuts` allows. Titles that fit stay whole."""
    title = record.get('title')
    if not isinstance(title, str) or not title:
        return
    reserve = max(name_length(s) for s in engine_suffixes(ydl, record))
    ext = '.' + str(record.get('ext') or '')
    limits = []

    def fits(text):
        record['title'] = text
        path = os.path.abspath(ydl.prepare_filename(record))
        if not limits:
            limits.extend(file_system_limits(os.path.dirname(path)))
        stem = path[:-len(ext)] if ext != '.' and path.endswith(ext) else path
        # PATH_MAX counts the terminating NUL.
        return (name_length(os.path.basename(stem)) + reserve <= limits[0]
                and name_length(stem) + reserve < limits[1])

    if fits(title):
        return
    # The engine's own sanitising may lengthen what it keeps ('/' becomes a
    # three-byte glyph), so measure the names it makes, not the title.
    points = cut_points(title, cuts)
    keep, too_long = 0, len(points) - 1
    while too_long - keep > 1:
        middle = (keep + too_long) // 2
        if fits(title[:points[middle]].rstrip()):
            keep = middle
        else:
            too_long = middle
    record['title'] = title[:points[keep]].rstrip() or title[:points[1]]
