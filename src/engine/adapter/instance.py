"""An engine instance: opened for a folder, it extracts a video's record and
downloads it, reports progress to the hooks it is given, and closes."""
import json
import math
import os
import tempfile

import yt_dlp

from . import files, runtime
from .failures import DownloadError, EngineChanged, MISSING_UTILS, QuietLogger, engine_call, trace, utils_name
from .guard import STEPS_UNGUARDED
from .naming import (NAMES_FILES_THROUGH_OUTPUT_PATH, SHORT_TITLE, LiteralFolderYDL, check_naming, fit_title,
                     honours_output_path, name_length, template_with_folder)


def open_instance(params, folder):
    for name in MISSING_UTILS:
        trace('this engine has no yt_dlp.utils.%s; that failure kind is not told apart' % name, once=True)
    params = files.apply(dict(params))
    params['logger'] = QuietLogger()
    if STEPS_UNGUARDED:
        trace('post-processing steps are not checked: ' + STEPS_UNGUARDED, once=True)
    # A retry finds the transfer of a failed step under its final name and
    # would skip the fixups that "only follow a real download": run them
    # again, each checks for itself whether its file still needs it.
    params.setdefault('fixup', 'force')
    if runtime.JS_RUNTIMES and 'js_runtimes' not in params:
        params['js_runtimes'] = {name: dict(config) for name, config in runtime.JS_RUNTIMES.items()}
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


def take_audio_out(ydl):
    """After the download, the audio goes into a file of its own, copied as
    it is where its container allows (AAC into M4A, Opus, MP3), and the file
    with the video is removed."""
    from yt_dlp.postprocessor import FFmpegExtractAudioPP
    ydl.add_post_processor(FFmpegExtractAudioPP(ydl, preferredcodec='best'), when='post_process')


def remove_quietly(path):
    if path:
        try:
            os.remove(path)
        except OSError:
            pass


def close_instance(ydl):
    try:
        ydl.__exit__(None, None, None)  # writes the jar back: to the private copy
    finally:
        remove_quietly(getattr(ydl, 'quillow_cookie_copy', None))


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


SMUGGLE = utils_name('smuggle_url')
UNSMUGGLE = utils_name('unsmuggle_url')
TITLE_KEY = 'quillow_title'


def with_title(url, title):
    """The entry's address carrying the title its list gave it, which wins
    over the one its page has, as the engine's transparent hand-over does."""
    if not SMUGGLE or not isinstance(title, str) or not title:
        return url
    return SMUGGLE(url, {TITLE_KEY: title})


def title_of(url):
    """(the address without the list's title, that title or None)."""
    if not UNSMUGGLE or not isinstance(url, str) or '#__youtubedl_smuggle=' not in url:
        return url, None
    plain, data = UNSMUGGLE(url)
    data = dict(data or {})
    title = data.pop(TITLE_KEY, None)
    if title is None:
        return url, None
    return (SMUGGLE(plain, data) if data else plain), title


def extract(ydl, url):
    url, title = title_of(url)
    if title is None:
        info = ydl.extract_info(url, download=False)
    else:
        info = ydl.process_ie_result({'_type': 'url_transparent', 'url': url, 'title': title}, download=False)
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
    # The engine tells its post hooks the file a download ended as, after
    # every conversion; '' when it told none.
    finals = []
    add_post_hook = getattr(ydl, 'add_post_hook', None)
    if callable(add_post_hook):
        add_post_hook(finals.append)
    if process is not None:
        process(record, download=True)
    else:
        download_through_file(ydl, record)
    return finals[-1] if finals and isinstance(finals[-1], str) else ''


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
