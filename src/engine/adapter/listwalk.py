"""Finding a list's entries where real sites put them: behind a redirect or
an extractor that hands the list to another one, and inside lists that are
entries of the list (a channel's tabs, a page of playlists). Everything is
read flat, page by page as the entries are wanted; no entry is resolved."""
from .failures import DownloadError, utils_name
from .instance import LIST_TYPES

HAND_OVERS = ('url', 'url_transparent')
MOST_HAND_OVERS = 10  # a chain longer than this is a loop
DEEPEST = 3  # lists inside lists inside lists, and no further


def hand_over(ydl, result):
    """One step of a handed-over result, as the engine itself takes it, but
    unprocessed: a list comes back with its entries still unread. What an
    extractor said of a transparent hand-over wins over what the next one
    finds, but for the identity of what is found."""
    found = ydl.extract_info(result['url'], download=False, ie_key=result.get('ie_key'), process=False)
    if found is None:
        raise DownloadError('no information for ' + result['url'])
    if result.get('_type') != 'url_transparent':
        return found
    exempt = {'_type', 'url', 'ie_key', 'id', 'extractor', 'extractor_key'}
    merged = dict(found)
    merged.update({k: v for k, v in result.items() if v is not None and k not in exempt})
    if merged.get('_type') == 'url':
        merged['_type'] = 'url_transparent'
    return merged


def follow(ydl, result):
    """The result at the end of its hand-overs: a list, or a video still to
    be processed."""
    for _ in range(MOST_HAND_OVERS):
        if result.get('_type') not in HAND_OVERS or not isinstance(result.get('url'), str):
            return result
        result = hand_over(ydl, result)
    raise DownloadError('handed over more than %d times' % MOST_HAND_OVERS)


def return_type(ydl, entry):
    """What the entry's extractor says it returns ('video', 'playlist',
    'any'), or None when it says nothing."""
    key = entry.get('ie_key')
    if not key:
        return None
    try:
        return type(ydl.get_info_extractor(key))._RETURN_TYPE
    except Exception:
        return None


def head_request():
    try:
        from yt_dlp.networking import HEADRequest
        return HEADRequest
    except ImportError:
        return utils_name('HEADRequest')


MEDIA = utils_name('MEDIA_EXTENSIONS')
FEED_TYPES = ('rss', 'atom', 'xml')


def is_media_file(url):
    """An address that names a media file (a podcast's enclosure) is no list."""
    determine_ext = utils_name('determine_ext')
    if not MEDIA or not determine_ext:
        return False
    ext = determine_ext(url.split('#')[0], None)
    known = set(getattr(MEDIA, 'video', ())) | set(getattr(MEDIA, 'audio', ())) | set(getattr(MEDIA, 'manifests', ()))
    return ext in known


def is_feed(ydl, url):
    """Whether the generic reader would take the address as a feed, told
    from its answer's headers alone: nothing of a page or its media is read."""
    unsmuggle, request = utils_name('unsmuggle_url'), head_request()
    if not unsmuggle or not request:
        return False
    try:
        response = ydl.urlopen(request(unsmuggle(url)[0]))
    except Exception:
        return False
    try:
        kind = (response.headers.get('Content-Type') or '').lower()
    finally:
        response.close()
    return any(name in kind for name in FEED_TYPES)


def may_be_list(ydl, entry, kind):
    """Whether an address of unknown kind is worth reading as a list."""
    url = entry.get('url')
    if is_media_file(url):
        return False
    if (entry.get('ie_key') or 'Generic') == 'Generic':
        return is_feed(ydl, url)
    return kind != 'video'


def list_address(entry):
    for key in ('webpage_url', 'original_url', 'url'):
        value = entry.get(key)
        if isinstance(value, str) and value.lower().startswith(('http://', 'https://')):
            return value
    return ''


class Walk:
    """The entries of a list and of the lists inside it, in order: each as
    (entry, the inner list's title or '', the inner list's address or '',
    its place in the list that holds it). Lists inside come as lists, or
    as addresses whose extractor returns lists. Of the pasted list's own
    entries, an address of unknown kind is looked at, the first: when it
    is a list, every such entry is read as one; when it is not, none is
    looked at again. Inside an inner list nothing is looked at: its
    entries are left for their turn."""

    def __init__(self, ydl, on_inner_list):
        self.ydl = ydl
        self.on_inner_list = on_inner_list  # told once, when the first inner list is found
        self.found_inner = False

    def entries(self, result, entries_of, title='', source='', depth=0):
        probing = depth == 0  # this list's addresses may be lists
        place = 0
        for entry in entries_of(result.get('entries')):
            place += 1
            if not isinstance(entry, dict):
                continue
            inner = None
            if depth < DEEPEST and entry.get('_type') in LIST_TYPES:
                inner = entry
            elif depth < DEEPEST and entry.get('_type') in HAND_OVERS:
                kind = return_type(self.ydl, entry)
                if kind == 'playlist':
                    inner = follow(self.ydl, entry)
                elif kind != 'video' and probing:
                    found = follow(self.ydl, entry) if may_be_list(self.ydl, entry, kind) else {}
                    probing = found.get('_type') in LIST_TYPES
                    inner = found if probing else None
                if inner is not None and inner.get('_type') not in LIST_TYPES:
                    inner = None
            if inner is None:
                yield entry, title, source, place
                continue
            if not self.found_inner:
                self.found_inner = True
                self.on_inner_list()
            name = str(inner.get('title') or inner.get('id') or list_address(inner) or entry.get('title') or '')
            yield from self.entries(inner, entries_of, ' / '.join(t for t in (title, name) if t),
                                    list_address(inner) or list_address(entry), depth + 1)
