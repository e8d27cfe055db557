"""More list shapes of the test site, as real sites send them, for the
end-to-end tests and the benchmarks (found like testsite_paged, beside it).

  /channel?lists=L&n=N&size=S[&overlap=V][&tabs=url]   "Test Channel": L
      sub-lists "Part j" of N entries each, read page by page from the
      paged list (part j from entry 1 + (j - 1) * (N - V)). The sub-lists
      come inside the channel's own result, as a channel's tabs do; with
      tabs=url each is an address that the paged reader reads instead.
  /watch?v=K&list=N   entry K of the paged list of N: the one video
      (entry-K, as the paged list gives it) when the engine is told to take
      single videos only, the whole list otherwise.
  /handover?n=N   hands the feed /feed.xml?n=N over to the engine's own
      feed reader, titled "Handed Over N".
"""
import urllib.parse

from yt_dlp.extractor.common import InfoExtractor
from yt_dlp.utils import smuggle_url

from .testsite_paged import TestSitePagedListIE, paged_entries


def query_of(ie, url):
    return {k: v[0] for k, v in urllib.parse.parse_qs(ie._match_valid_url(url).group('query')).items()}


class TestSiteChannelIE(InfoExtractor):
    IE_NAME = 'testsite:channel'
    _VALID_URL = r'(?P<base>http://127\.0\.0\.1:\d+)/channel\?(?P<query>[^#]+)'

    def _real_extract(self, url):
        base = self._match_valid_url(url).group('base')
        query = query_of(self, url)
        lists, n, size = int(query['lists']), int(query['n']), query['size']
        step = n - int(query.get('overlap', 0))
        parts = []
        for j in range(1, lists + 1):
            first = 1 + (j - 1) * step
            part = {'n': n, 'size': size, 'from': first}
            address = f'{base}/paged/list?' + urllib.parse.urlencode({**part, 'title': f'Part {j}'})
            list_id = f'paged-{n}' + (f'-from-{first}' if first > 1 else '')
            if query.get('tabs') == 'url':
                parts.append(self.url_result(address, TestSitePagedListIE.ie_key(), list_id, f'Part {j}'))
            else:
                # As the engine's own list results inside a result: they
                # name their extractor, which the engine asks of each list.
                parts.append({'_type': 'playlist', 'id': list_id, 'title': f'Part {j}', 'webpage_url': address,
                              'extractor': self.IE_NAME, 'extractor_key': self.ie_key(),
                              'entries': paged_entries(self, base, list_id, part)})
        return self.playlist_result(parts, 'channel', 'Test Channel')


class TestSiteWatchIE(InfoExtractor):
    IE_NAME = 'testsite:watch'
    _VALID_URL = r'(?P<base>http://127\.0\.0\.1:\d+)/watch\?(?P<query>[^#]+)'

    def _real_extract(self, url):
        base = self._match_valid_url(url).group('base')
        query = query_of(self, url)
        video, n = query['v'], query['list']
        if self._yes_playlist(f'paged-{n}', f'entry-{video}'):
            return self.url_result(f'{base}/paged/list?n={n}&size=50', TestSitePagedListIE.ie_key())
        return self.url_result(smuggle_url(f'{base}/entry/{video}.html', {'force_videoid': f'entry-{video}'}),
                               'Generic', f'entry-{video}', url_transparent=True)


class TestSiteHandoverIE(InfoExtractor):
    IE_NAME = 'testsite:handover'
    _VALID_URL = r'(?P<base>http://127\.0\.0\.1:\d+)/handover\?(?P<query>[^#]+)'

    def _real_extract(self, url):
        base = self._match_valid_url(url).group('base')
        n = query_of(self, url)['n']
        return self.url_result(f'{base}/feed.xml?n={n}', 'Generic', url_transparent=True, title=f'Handed Over {n}')
