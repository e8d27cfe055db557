"""The engine's reader of the test site's /sponsored/ID.html pages, for the
end-to-end tests of sponsor segments.

The engine asks SponsorBlock only about the videos of the one service the
database covers, YouTube, by the record's extractor key. These pages say
they are such a video, so that the engine's own SponsorBlock step asks the
site's loopback API (/api/skipSegments/) about them and cuts what it answers.
"""
from yt_dlp.extractor.common import InfoExtractor


class TestSiteSponsoredIE(InfoExtractor):
    IE_NAME = 'testsite:sponsored'
    _VALID_URL = r'(?P<base>http://127\.0\.0\.1:\d+)/sponsored/(?P<id>[\w-]+)\.html'

    def _real_extract(self, url):
        base, video_id = self._match_valid_url(url).group('base', 'id')
        return {
            'id': video_id,
            'title': 'Sponsored Clip Test',
            'duration': 8,
            'thumbnail': base + '/thumb.jpg',
            'extractor_key': 'Youtube',
            'formats': [{'format_id': '0', 'url': base + '/sponsored.mp4', 'ext': 'mp4', 'width': 320, 'height': 180,
                         'vcodec': 'avc1.64000d', 'acodec': 'mp4a.40.2'}],
        }
