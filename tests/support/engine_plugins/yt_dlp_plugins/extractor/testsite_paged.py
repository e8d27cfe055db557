"""The engine's reader of the test site's paged list, for the end-to-end tests.

The engine finds it on its module path (PYTHONPATH=tests/support/engine_plugins)
as a plugin. The list at /paged/list?n=N&size=S comes page by page from
/paged/page?n=N&size=S&p=P, each page read only when the engine gets to its
entries, the way lists of real sites come.
"""
import urllib.parse

from yt_dlp.extractor.common import InfoExtractor
from yt_dlp.utils import OnDemandPagedList, smuggle_url


class TestSitePagedListIE(InfoExtractor):
    IE_NAME = 'testsite:paged'
    _VALID_URL = r'http://127\.0\.0\.1:\d+/paged/list\?(?P<query>[^#]+)'

    def _real_extract(self, url):
        base = url.partition('/paged/')[0]
        query = urllib.parse.parse_qs(self._match_valid_url(url).group('query'))
        n, size = query['n'][0], int(query['size'][0])
        about = self._download_json(url, f'paged-{n}', 'Reading the list')

        def page(number):  # from 0; the site counts from 1
            entries = self._download_json(
                f'{base}/paged/page', about['id'], f'Reading page {number + 1}',
                query={'n': n, 'size': size, 'p': number + 1})
            for entry in entries:
                # As the engine's feed reader does: the entry's own id comes
                # through to the full extraction of its page.
                yield self.url_result(
                    smuggle_url(entry['url'], {'force_videoid': entry['id']}), 'Generic',
                    entry['id'], entry['title'], url_transparent=True, duration=entry.get('duration'))

        return self.playlist_result(OnDemandPagedList(page, size), about['id'], about['title'])
