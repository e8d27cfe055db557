import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import yt_dlp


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


def determine_ext(url, default_ext):
    """The extension at the end of an address's path, as the engine names
    thumbnails: letters and digits only, else the default."""
    tail = str(url).partition('?')[0].partition('#')[0].rpartition('/')[2]
    ext = tail.rpartition('.')[2] if '.' in tail else ''
    return ext if ext.isalnum() else default_ext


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
    def __init__(self, params, folder, target=None):
        self._literal_folder = folder
        super().__init__(params)
        # Registered once through the public call; each download sets the list.
        self.quillow_hooks = hooks = []
        self.add_progress_hook(lambda progress: [hook(progress) for hook in [stays_in(target)] + hooks])

    def run_pp(self, pp, infodict):
        # The step's check needs the record the step works on.
        previous = getattr(_step, 'info', None)
        _step.info = infodict
        try:
            return super().run_pp(pp, infodict)
        finally:
            _step.info = previous

    def get_output_path(self, dir_type='', filename=None):
        if self._literal_folder is None:
            return super().get_output_path(dir_type, filename)
        return os.path.join(self._literal_folder, filename or '')


# Every ffmpeg step of the engine (the merger, the fixups, subtitle and
# other conversions) writes a new file and then puts it in the place of its
# input. ffmpeg may end such a step with success though the disk filled up
# (a merge without its index), or fail half-way and leave its partial output
# behind; the engine would then keep the broken file, or on a retry take
# the un-fixed input for done. So each step is checked before and after, at
# the one call that runs them all, while its input is still untouched.
PostProcessingError = utils_name('PostProcessingError') or DownloadError


class StepFailed(PostProcessingError):
    """A post-processing step that could not run or did not write a whole
    file; the engine reports it as a failed post-processing, and its input
    stays for a retry."""


PROBE_SECONDS = 120
REMOVE_TRIES = 12  # a quarter of a second apart: a scanner holding the file lets go
STREAM_LINE = re.compile(r'^\s*Stream #\d+:\d+.*?: (Video|Audio|Subtitle|Data|Attachment)', re.MULTILINE)


def stream_kinds(ffmpeg, path):
    """The kinds of the streams ffmpeg finds in a file ('Video', 'Audio', ...),
    empty for one it cannot open. A probe that cannot run fails the step:
    it never lets a file pass unchecked."""
    try:
        run = subprocess.run([ffmpeg, '-hide_banner', '-nostdin', '-i', 'file:' + path], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=PROBE_SECONDS,
                             creationflags=getattr(subprocess, 'CREATE_NO_WINDOW', 0))
    except subprocess.TimeoutExpired:
        raise StepFailed('the probe of %s took longer than %d s' % (path, PROBE_SECONDS))
    except OSError as e:
        raise StepFailed('the probe of %s could not run %s: %s' % (path, ffmpeg, e))
    return STREAM_LINE.findall(run.stderr.decode('utf-8', 'replace'))


def remove_output(path):
    """Removes a step's output. On Windows a virus scanner may hold a file it
    has just seen written; the removal is tried again for a few seconds."""
    for attempt in range(REMOVE_TRIES):
        try:
            os.remove(path)
            return
        except FileNotFoundError:
            return
        except OSError:
            if attempt + 1 < REMOVE_TRIES:
                time.sleep(0.25)
    raise StepFailed('remove %s before retrying' % path)


def is_mpegts(path):
    try:
        with open(path, 'rb') as f:
            head = f.read(189)
    except OSError:
        return False
    return len(head) == 189 and head[0] == 0x47 and head[188] == 0x47


def streams_of(fmt):
    return int(fmt.get('acodec') != 'none') + int(fmt.get('vcodec') != 'none')


def codec_streams(pp, info):
    """The streams the step's output must hold, counted from the codecs of
    the formats it works on; None for a step that is no media step."""
    if not isinstance(info, dict):
        return None
    names = [cls.__name__ for cls in type(pp).__mro__]
    if 'FFmpegMergerPP' in names:
        return sum(streams_of(fmt) for fmt in info.get('requested_formats') or [] if isinstance(fmt, dict))
    if 'FFmpegFixupPostProcessor' in names:
        return streams_of(info)
    return None


def is_stream_copy(options):
    options = list(options)
    return any(options[i] in ('-c', '-codec') and options[i + 1] == 'copy' for i in range(len(options) - 1))


# A stream copy keeps nearly every byte; MPEG-TS spends 4 bytes of every 188
# on packet headers and pads each frame's last packet, plus ADTS headers on
# its audio, all of which a remux to MP4 drops: measured 73 % for 32 kbit/s
# audio, 91 % for 300 kbit/s video, 94 % for 3 Mbit/s video.
COPY_SHARE = 0.95
COPY_SHARE_FROM_MPEGTS = 0.70


class StepCheck:
    """What one ffmpeg step must leave, worked out before it runs."""
    def __init__(self, pp, info, inputs, outputs):
        self.pp = pp
        self.program = getattr(pp, 'executable', None)
        self.inputs = [path for path in inputs if path and os.path.isfile(path)]
        self.outputs = [path for path in outputs if path and path != '-']
        self.size = sum(os.path.getsize(path) for path in self.inputs)
        self.info = info

    def ensure_room(self):
        """The output takes about as much room as the inputs; a step that
        cannot fit fails before it writes anything. The margin covers an
        index larger than the inputs' and what the file system rounds up."""
        need = self.size + self.size // 50 + (64 << 10)
        for path in self.outputs:
            try:
                free = shutil.disk_usage(os.path.dirname(os.path.abspath(path))).free
            except OSError:
                continue
            if free < need:
                raise StepFailed('%d bytes free beside %s, %d needed; %s is kept for a retry'
                                 % (free, path, need, ', '.join(self.inputs) or 'the input'))

    def expected_streams(self):
        """At least one stream; as many as the codecs say, but no more than
        the inputs hold (a format whose codecs are not known counts both)."""
        wanted = codec_streams(self.pp, self.info)
        if wanted is None:
            return 1
        held = sum(len([k for k in stream_kinds(self.program, path) if k in ('Video', 'Audio')])
                   for path in self.inputs)
        return max(1, min(wanted, held) if held else wanted)

    def verify(self, path, options, wanted):
        found = stream_kinds(self.program, path) if os.path.isfile(path) else []
        if len(found) < wanted:
            raise StepFailed('%s holds %d of its %d streams (a full disk?)' % (path, len(found), wanted))
        if not is_stream_copy(options):
            return
        share = COPY_SHARE_FROM_MPEGTS if any(is_mpegts(p) for p in self.inputs) else COPY_SHARE
        size = os.path.getsize(path)
        if size < self.size * share:
            raise StepFailed('%s has %d bytes, too few for a stream copy of %d bytes (a full disk?)'
                             % (path, size, self.size))


_step = threading.local()  # the record the running post-processing step works on


def guarded_run(run_ffmpeg):
    def run(self, input_path_opts, output_path_opts, *args, **kwargs):
        check = StepCheck(self, getattr(_step, 'info', None), [path for path, _ in input_path_opts],
                          [path for path, _ in output_path_opts])
        if not check.program:
            raise StepFailed('the engine found no ffmpeg for this step')
        check.ensure_room()
        wanted = check.expected_streams()
        try:
            result = run_ffmpeg(self, input_path_opts, output_path_opts, *args, **kwargs)
            for path, options in output_path_opts:
                if path in check.outputs:
                    check.verify(path, options, wanted)
        except BaseException:
            for path in check.outputs:
                if path not in check.inputs:
                    remove_output(path)
            raise
        return result
    run.quillow_guarded = True
    return run


def guard_ffmpeg_steps():
    """Puts the check around the engine's one call that runs ffmpeg for a
    step. Returns why it could not, if it could not."""
    try:
        from yt_dlp.postprocessor.ffmpeg import FFmpegPostProcessor
    except Exception as e:
        return 'this engine has no FFmpegPostProcessor (%s)' % e
    run_ffmpeg = getattr(FFmpegPostProcessor, 'real_run_ffmpeg', None)
    if not callable(run_ffmpeg):
        return 'this engine has no FFmpegPostProcessor.real_run_ffmpeg'
    if not getattr(run_ffmpeg, 'quillow_guarded', False):
        FFmpegPostProcessor.real_run_ffmpeg = guarded_run(run_ffmpeg)
    return ''


STEPS_UNGUARDED = guard_ffmpeg_steps()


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


def open_instance(params, folder):
    for name in MISSING_UTILS:
        trace('this engine has no yt_dlp.utils.%s; that failure kind is not told apart' % name, once=True)
    params = dict(params)
    params['logger'] = QuietLogger()
    if STEPS_UNGUARDED:
        trace('post-processing steps are not checked: ' + STEPS_UNGUARDED, once=True)
    # A retry finds the transfer of a failed step under its final name and
    # would skip the fixups that "only follow a real download": run them
    # again, each checks for itself whether its file still needs it.
    params.setdefault('fixup', 'force')
    if JS_RUNTIMES and 'js_runtimes' not in params:
        params['js_runtimes'] = {name: dict(config) for name, config in JS_RUNTIMES.items()}
    target = folder
    if folder is not None and NAMES_FILES_THROUGH_OUTPUT_PATH:
        ydl = LiteralFolderYDL(dict(params), folder, target)  # the engine rewrites what it is given
        if honours_output_path(ydl, folder):
            ydl.__enter__()
            return ydl
        trace('this engine does not name its files through get_output_path; the folder goes into the template')
        ydl.__exit__(None, None, None)
    if folder is not None:
        params['outtmpl'] = template_with_folder(folder, params.get('outtmpl', ''))
    ydl = LiteralFolderYDL(params, None, target)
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


def resolution_text(fmt):
    """The engine fills every format's 'resolution' as it processes the
    information ("audio only", "1920x1080", or none when it knows no size)."""
    value = fmt.get('resolution')
    return value if isinstance(value, str) and value else 'unknown'


def extract(ydl, url):
    info = ydl.extract_info(url, download=False)
    if info is None:
        raise DownloadError('no information for ' + url)
    return video_record(ydl, single_entry(ydl, info))


LIST_TYPES = ('playlist', 'multi_video')


def single_entry(ydl, info):
    """An entry reached through its list (playlist_items names it) comes
    back as a list of one: the entry itself is the video."""
    if ydl.params.get('playlist_items') and info.get('_type') in LIST_TYPES:
        entries = [e for e in (info.get('entries') or []) if e]
        if len(entries) != 1:
            raise DownloadError('the list no longer holds entry %s' % ydl.params.get('playlist_items'))
        return entries[0]
    return info


def video_record(ydl, info):
    clean = engine_call(ydl, 'sanitize_info')(dict(info))
    for fmt in clean.get('formats') or []:
        if isinstance(fmt, dict):
            fmt['resolution'] = resolution_text(fmt)
    return info, json.dumps(finite(clean), default=str)  # ASCII: safe whatever the titles hold


def entries_of(entries):
    """The entries of a list as the engine holds them: a plain list, a list
    read page by page on demand, or a generator that reads as it goes."""
    if entries is None:
        return
    if isinstance(entries, (list, tuple)):
        yield from entries
        return
    pages = getattr(entries, '_getslice', None)
    if callable(pages):
        yield from pages(0, None)
        return
    getslice = getattr(entries, 'getslice', None)
    if callable(getslice):
        yield from getslice(0, None)
        return
    yield from entries


def smuggled_id(url):
    unsmuggle = utils_name('unsmuggle_url')
    if not unsmuggle or not isinstance(url, str):
        return None
    try:
        return (unsmuggle(url)[1] or {}).get('force_videoid')
    except Exception:
        return None


def archive_id(entry, list_extractor):
    """The line the engine's own download archive would hold for the entry,
    when the entry tells enough to make it. An entry that names no
    extractor gets '? <id>': finding its extractor would try every
    extractor's address pattern on it, milliseconds an entry, which on a
    long feed is most of the reading."""
    video_id = entry.get('id') or smuggled_id(entry.get('url'))
    if not video_id:
        return ''
    extractor = entry.get('extractor_key') or entry.get('ie_key')
    if not extractor and not entry.get('url'):
        extractor = list_extractor  # a whole video inside the list's own page
    return '%s %s' % (str(extractor).lower() if extractor else '?', video_id)


def finite_number(value):
    return value if isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value) else None


def list_entry(index, entry, list_extractor):
    kind = entry.get('_type')
    url = entry.get('url') if kind in ('url', 'url_transparent') else None
    title = entry.get('title')
    return {'index': index,
            'url': url if isinstance(url, str) and re.match(r'(?i)https?://', url) else '',
            'title': title if isinstance(title, str) else '',
            'duration': finite_number(entry.get('duration')),
            'archive': archive_id(entry, list_extractor)}


class ListReader:
    """Hands a list's entries over in batches while the engine reads on:
    at once for the first, before every further page request, and every
    tenth of a second or thousand entries in between."""

    def __init__(self, on_batch):
        self.on_batch = on_batch
        self.pending = []
        self.sent = 0
        self.last = time.monotonic()
        self.going = True

    def add(self, entry):
        self.pending.append(entry)
        if self.sent == 0 or len(self.pending) >= 1000 or time.monotonic() - self.last >= 0.1:
            self.flush()

    def flush(self, done=False, truncated=False, note=''):
        if not self.pending and not done:
            return
        batch = json.dumps({'entries': self.pending, 'done': done, 'truncated': truncated, 'note': note})
        self.sent += len(self.pending)
        self.pending = []
        self.last = time.monotonic()
        if not self.on_batch(batch):
            self.going = False


def read_list(ydl, url, on_batch, limit, request_sleep):
    """Reads a pasted address flat. A video comes back whole, as extract
    gives it: ('video', record, json). A list gives ('list', title, '')
    and its entries go to on_batch as they are read, at most `limit`."""
    result = ydl.extract_info(url, download=False, process=False)
    if result is None:
        raise DownloadError('no information for ' + url)
    if result.get('_type') not in LIST_TYPES:
        # A video, or an address that leads to one elsewhere: resolved whole.
        info = ydl.process_ie_result(result, download=False)
        if info is None:
            raise DownloadError('no information for ' + url)
        if info.get('_type') not in LIST_TYPES:
            record, text = video_record(ydl, info)
            return 'video', record, text
        result = info
    title = result.get('title') or result.get('id') or url
    on_title = on_batch(json.dumps({'title': str(title), 'count': finite_number(result.get('playlist_count'))}))
    if not on_title:
        return 'list', str(title), ''
    reader = ListReader(on_batch)
    # Between the pages of a list the engine waits as a person would, so
    # that the site does not refuse the rest; a single video never waits.
    plain_sleep = ydl.params.get('sleep_interval_requests')
    ydl.params['sleep_interval_requests'] = request_sleep
    plain_urlopen = ydl.urlopen

    def urlopen(*args, **kwargs):
        reader.flush()  # the engine goes for the next page: show what it has
        return plain_urlopen(*args, **kwargs)
    ydl.urlopen = urlopen
    list_extractor = result.get('extractor_key') or result.get('ie_key')
    read, truncated, note = 0, False, ''
    try:
        for entry in entries_of(result.get('entries')):
            if not reader.going:
                break
            if not isinstance(entry, dict):
                continue
            if read == limit:
                truncated = True
                break
            read += 1
            reader.add(list_entry(read, entry, list_extractor))
    except Exception as e:
        if read == 0:
            raise
        note = 'the list could not be read past entry %d: %s' % (read, str(e).splitlines()[0] if str(e) else type(e).__name__)
    finally:
        ydl.urlopen = plain_urlopen
        ydl.params['sleep_interval_requests'] = plain_sleep
    if reader.going:
        reader.flush(done=True, truncated=truncated, note=note)
    return 'list', str(title), ''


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


def download(ydl, info, cuts=None):
    # The same path as loading a saved info file: no second extraction.
    record = engine_call(ydl, 'sanitize_info')(dict(info), ydl.params.get('clean_infojson', True))
    # Not among the engine's documented calls, but the one that downloads a
    # record as it is; without it the engine's public file route serves.
    process = getattr(ydl, 'process_ie_result', None)
    if not callable(process):
        process = None
        trace('this engine has no process_ie_result; records go through download_with_info_file', once=True)
    title = record.get('title')
    try:
        check_naming(ydl, record)
        fit_title(ydl, record, cuts)
    except Exception as e:
        record['title'] = title
        # A short title fits whatever the names look like; a long one would
        # fail later with a less telling "File name too long".
        if isinstance(title, str) and name_length(title) > SHORT_TITLE:
            raise EngineChanged('cannot fit the title to the file system: %s' % e) from e
        trace('title left whole, it cannot be measured: %s' % e)
    if process is not None:
        process(record, download=True)
    else:
        download_through_file(ydl, record)


def download_through_file(ydl, record):
    """The engine's public way to download a saved record. On a failure it
    tries again from the page's address, a second extraction."""
    load = engine_call(ydl, 'download_with_info_file')
    handle, path = tempfile.mkstemp(prefix='quillow-', suffix='.info.json')
    try:
        with os.fdopen(handle, 'w', encoding='utf-8') as f:
            json.dump(finite(record), f, default=str)
        if load(path):
            raise DownloadError('the engine reported a failed download of %s' % record.get('webpage_url'))
    finally:
        os.remove(path)


def set_progress_hooks(ydl, hooks):
    ydl.quillow_hooks[:] = hooks


def clear_cache(ydl):
    # The cache object is no documented call; an engine without it cannot
    # have cached anything of ours that way either.
    remove = getattr(getattr(ydl, 'cache', None), 'remove', None)
    if not callable(remove):
        trace('this engine has no cache to clear', once=True)
        return
    try:
        remove()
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


# ---- Signing in: the visitor's cookies --------------------------------------
# The cookies come from a browser or from a Netscape cookies file. They are
# read once and kept in memory for as long as the source and its files on disk
# stay the same: decrypting a browser's database costs far more than a paste.
# Each engine instance gets a private copy (mode 0600, removed when the
# instance closes), since the engine writes its jar back to its cookie file:
# the user's own file is never handed to it. No cookie value is ever traced.

class CookiesUnreadable(Exception):
    pass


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


_COOKIES = {}  # {source: (stamp, Netscape text, cookies, sites)}; one source at a time
_COOKIE_FOLDER = []


def _first_line(exc):
    text = str(exc).strip().splitlines()
    return type(exc).__name__ + (': ' + text[0] if text else '')


def _netscape(cookies):
    """The cookies as a Netscape cookies file, which every engine version reads."""
    lines = ['# Netscape HTTP Cookie File', '']
    for c in cookies:
        name, value = c.name, c.value
        if value is None:
            name, value = '', name
        fields = (c.domain, 'TRUE' if c.domain.startswith('.') else 'FALSE', c.path or '/',
                  'TRUE' if c.secure else 'FALSE', str(int(c.expires)) if c.expires else '0', name, value)
        if any(ch in field for field in fields for ch in '\t\r\n'):
            continue  # a line the reader would split wrongly (and print)
        lines.append('\t'.join(fields))
    return '\n'.join(lines) + '\n'


def _read_browser(setting):
    if not isinstance(setting, (list, tuple)) or len(setting) != 4:
        raise CookiesUnreadable('the browser setting %r is not in the form BROWSER[+KEYRING][:PROFILE][::CONTAINER]'
                                % (setting,))
    browser, profile, keyring, container = [part or None for part in setting]
    try:
        from yt_dlp.cookies import extract_cookies_from_browser
    except ImportError as e:
        raise CookiesUnreadable('this engine cannot read browsers\' cookies: %s' % _first_line(e))
    logger = CookieLogger()
    try:
        jar = extract_cookies_from_browser(browser, profile, logger, keyring=keyring, container=container)
    except Exception as e:
        raise CookiesUnreadable('the cookies of %s could not be read: %s' % (browser, _first_line(e)))
    if len(jar) == 0 and logger.said:
        raise CookiesUnreadable('the cookies of %s could not be read: %s' % (browser, logger.said[0]))
    return list(jar)


NETSCAPE_FIRST_LINE = re.compile(r'#( Netscape)? HTTP Cookie File')


def _read_file(path):
    """Reads the user's file, never writing it. Lines the engine would skip
    are left out here, quietly: its warning would print the whole line."""
    if not os.path.isfile(path):
        raise CookiesUnreadable('the cookies file %s does not exist' % path)
    try:
        with open(path, 'rb') as f:
            text = f.read().decode('utf-8')
    except (OSError, UnicodeDecodeError) as e:
        raise CookiesUnreadable('the cookies file %s could not be read: %s' % (path, _first_line(e)))
    lines = text.splitlines()
    if not lines or not NETSCAPE_FIRST_LINE.match(lines[0]):
        shape = 'JSON, not the Netscape format' if text.lstrip()[:1] in ('[', '{') else 'not in the Netscape format'
        raise CookiesUnreadable('the cookies file %s is %s' % (path, shape))
    kept = [lines[0]]
    for line in lines[1:]:
        entry = line[len('#HttpOnly_'):] if line.startswith('#HttpOnly_') else line
        if not line.strip() or (line.startswith('#') and entry is line):
            continue  # a comment; '#HttpOnly_' lines are cookies
        fields = entry.split('\t')
        if len(fields) != 7 or (fields[4] and not fields[4].isdigit()):
            continue
        # The reader refuses a line whose subdomain flag disagrees with the
        # domain's leading dot, quoting the whole line, value and all.
        fields[1] = 'TRUE' if fields[0].startswith('.') else 'FALSE'
        kept.append(line[:len(line) - len(entry)] + '\t'.join(fields))
    if len(kept) == 1:
        raise CookiesUnreadable('the cookies file %s holds no cookie in the Netscape format' % path)
    return '\n'.join(kept) + '\n'


def _counts(text):
    sites = set()
    cookies = 0
    for line in text.splitlines():
        if line.startswith('#HttpOnly_'):
            line = line[len('#HttpOnly_'):]
        if not line or line.startswith('#'):
            continue
        cookies += 1
        sites.add(line.split('\t', 1)[0].lstrip('.').lower())
    return cookies, len(sites)


def _source(signin):
    if 'browser' in signin:
        setting = signin['browser']
        return ('browser', tuple(setting) if isinstance(setting, (list, tuple)) else setting)
    return ('file', signin.get('file'))


def signed_in_cookies(signin):
    """The Netscape text of the source's cookies, from memory while the
    source's files on disk are unchanged."""
    source = _source(signin)
    stamp = signin.get('stamp')
    kept = _COOKIES.get(source)
    if kept and stamp and kept[0] == stamp:  # no stamp: no telling, so read again
        return kept[1]
    if source[0] == 'browser':
        text = _netscape(_read_browser(source[1]))
    else:
        text = _read_file(source[1])
    _COOKIES.clear()  # the old source's cookies leave memory
    _COOKIES[source] = (stamp, text) + _counts(text)
    return text


def count_cookies(signin):
    """How many cookies from how many sites the source holds."""
    signed_in_cookies(signin)
    entry = _COOKIES.get(_source(signin))
    return entry[2], entry[3]


def _private_copy(text):
    if not _COOKIE_FOLDER or not os.path.isdir(_COOKIE_FOLDER[0]):
        _COOKIE_FOLDER[:] = [tempfile.mkdtemp(prefix='quillow-cookies-')]  # 0700
    handle, path = tempfile.mkstemp(dir=_COOKIE_FOLDER[0], suffix='.txt')  # 0600
    with os.fdopen(handle, 'w', encoding='utf-8') as f:
        f.write(text)
    return path


def _remove(path):
    if path:
        try:
            os.remove(path)
        except OSError:
            pass


def open_signed_in(params, folder, signin):
    """An instance that sends the source's cookies, from a private copy."""
    copy = _private_copy(signed_in_cookies(signin))
    try:
        ydl = open_instance(dict(params, cookiefile=copy), folder)
    except BaseException:
        _remove(copy)
        raise
    ydl.quillow_cookie_copy = copy
    return ydl


def close_instance(ydl):
    try:
        ydl.__exit__(None, None, None)  # writes the jar back: to the private copy
    finally:
        _remove(getattr(ydl, 'quillow_cookie_copy', None))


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
