"""Reading a pasted list flat: its entries, each with the line the engine's
download archive would hold for it, handed over in batches."""
import json
import math
import re
import time

from .failures import DownloadError, utils_name
from .instance import LIST_TYPES, video_record, with_title
from .listwalk import Walk, follow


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


def list_entry(index, entry, list_extractor, group='', source='', place=0):
    """The entry as the program takes it. One the list hands over
    transparently keeps the list's title for it (a feed's item title over
    its file's name). One without an address of its own is reached through
    `source` (the inner list that holds it, or the pasted list when empty)
    at `place`."""
    kind = entry.get('_type')
    url = entry.get('url') if kind in ('url', 'url_transparent') else None
    url = url if isinstance(url, str) and re.match(r'(?i)https?://', url) else ''
    title = entry.get('title') if isinstance(entry.get('title'), str) else ''
    if url and kind == 'url_transparent':
        url = with_title(url, title)
    return {'index': index, 'url': url, 'title': title,
            'duration': finite_number(entry.get('duration')),
            'archive': archive_id(entry, list_extractor),
            'group': group, 'source': '' if url else source, 'place': 0 if url else place}


def list_count(result):
    """The number of entries the list says it holds, when it says; a list
    whose entries are all here counts itself."""
    count = finite_number(result.get('playlist_count'))
    if count is None and isinstance(result.get('entries'), (list, tuple)):
        count = len(result['entries'])
    return count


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
        self.count = None  # a new count to tell, as ('count', value)

    def recount(self, count):
        """The count told at first means something else (the lists inside
        the list, not their entries): the next batch says so."""
        self.count = ('count', count)

    def add(self, entry):
        self.pending.append(entry)
        if self.sent == 0 or len(self.pending) >= 1000 or time.monotonic() - self.last >= 0.1:
            self.flush()

    def flush(self, done=False, truncated=False, note=''):
        if not self.pending and not done and self.count is None:
            return
        batch = {'entries': self.pending, 'done': done, 'truncated': truncated, 'note': note}
        if self.count is not None:
            batch[self.count[0]] = self.count[1]
            self.count = None
        batch = json.dumps(batch)
        self.sent += len(self.pending)
        self.pending = []
        self.last = time.monotonic()
        if not self.on_batch(batch):
            self.going = False


def read_list(ydl, url, on_batch, limit, request_sleep):
    """Reads a pasted address flat. A video comes back whole, as extract
    gives it: ('video', record, json). A list gives ('list', title, '')
    and its entries go to on_batch as they are read, at most `limit`; the
    entries of lists inside it come too, each once."""
    result = ydl.extract_info(url, download=False, process=False)
    if result is None:
        raise DownloadError('no information for ' + url)
    # A redirect, or an extractor that hands over to another: followed
    # unprocessed, so that a list is read page by page from its first.
    result = follow(ydl, result)
    if result.get('_type') not in LIST_TYPES:
        info = ydl.process_ie_result(result, download=False)
        if info is None:
            raise DownloadError('no information for ' + url)
        if info.get('_type') not in LIST_TYPES:
            record, text = video_record(ydl, info)
            return 'video', record, text
        result = info
    title = str(result.get('title') or result.get('id') or url)
    if not on_batch(json.dumps({'title': title, 'count': list_count(result)})):
        return 'list', title, ''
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
    try:
        truncated, note = read_entries(ydl, result, reader, limit)
    finally:
        ydl.urlopen = plain_urlopen
        ydl.params['sleep_interval_requests'] = plain_sleep
    if reader.going:
        reader.flush(done=True, truncated=truncated, note=note)
    return 'list', title, ''


def read_entries(ydl, result, reader, limit):
    """Hands the list's entries to the reader until the limit; (whether
    more were left, why the reading stopped early if it did)."""
    list_extractor = result.get('extractor_key') or result.get('ie_key')
    walk = Walk(ydl, lambda: reader.recount(None))
    read, seen = 0, set()
    try:
        for entry, group, source, place in walk.entries(result, entries_of):
            if not reader.going:
                break
            line = archive_id(entry, list_extractor if not group else None)
            # The same video in two inner lists (or twice in one) is one entry.
            if same_entry(seen, line):
                continue
            if read == limit:
                return True, ''
            read += 1
            reader.add(list_entry(read, entry, list_extractor if not group else None, group, source, place))
    except Exception as e:
        if read == 0:
            raise
        return False, 'the list could not be read past entry %d: %s' % (
            read, str(e).splitlines()[0] if str(e) else type(e).__name__)
    return False, ''


def same_entry(seen, line):
    """True when the archive line came before in this list; an entry
    without one is never the same as another."""
    if not line:
        return False
    if line in seen:
        return True
    seen.add(line)
    return False
