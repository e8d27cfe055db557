"""The engine's reader of the test site's /geo/ pages, for the end-to-end tests.

A site that offers its videos in some countries only: the extractor says so
through the engine's own geo-restriction failure, as the extractors of such
sites do, once the engine has tried its own way around it.
"""
from yt_dlp.extractor.common import InfoExtractor


class TestSiteGeoIE(InfoExtractor):
    IE_NAME = 'testsite:geo'
    _VALID_URL = r'http://127\.0\.0\.1:\d+/geo/(?P<id>[^/?#]+)'

    def _real_extract(self, url):
        self.raise_geo_restricted(countries=['NZ'], metadata_available=False)
