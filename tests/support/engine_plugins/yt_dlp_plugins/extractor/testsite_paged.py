"""The engine's reader of the test site's paged list, for the end-to-end tests.

The engine finds it on its module path (PYTHONPATH=tests/support/engine_plugins)
as a plugin. The list at /paged/list?n=N&size=S comes page by page from
/paged/page?n=N&size=S&p=P, each page read only when the engine gets to its
entries, the way lists of real sites come.
"""
import urllib.parse

from yt_dlp.extractor.common import InfoExtractor
from yt_dlp.utils import OnDemandPagedList, smuggle_url


def paged_entries(ie, base, list_id, query):
    """The entries of one paged list of the site, each page read only when
    the engine gets to it. `query` holds n, size and from."""
    size = int(query['size'])

    def page(number):  # from 0; the site counts from 1
        entries = ie._download_json(f'{base}/paged/page', list_id, f'Reading page {number + 1}',
                                    query={**query, 'p': number + 1})
        for entry in entries:
            # As the engine's feed reader does: the entry's own id comes
            # through to the full extraction of its page.
            yield ie.url_result(
                smuggle_url(entry['url'], {'force_videoid': entry['id']}), 'Generic',
                entry['id'], entry['title'], url_transparent=True, duration=entry.get('duration'))

    return OnDemandPagedList(page, size)


class TestSitePagedListIE(InfoExtractor):
    IE_NAME = 'testsite:paged'
    _VALID_URL = r'http://127\.0\.0\.1:\d+/paged/list\?(?P<query>[^#]+)'
    _RETURN_TYPE = 'playlist'  # what a real list extractor's tests tell the engine

    def _real_extract(self, url):
        base = url.partition('/paged/')[0]
        query = {k: v[0] for k, v in urllib.parse.parse_qs(self._match_valid_url(url).group('query')).items()}
        about = self._download_json(url, 'paged-%s' % query['n'], 'Reading the list')
        entries = paged_entries(self, base, about['id'],
                                {'n': query['n'], 'size': query['size'], 'from': query.get('from', '1')})
        return self.playlist_result(entries, about['id'], about['title'], playlist_count=int(about['count']))
