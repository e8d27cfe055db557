"""A stand-in engine for tests: the engine's public calls only.

It has none of the engine's internals that the program must not depend on:
no extractor table and no get_output_path. Every address gives the same
one-format clip; a download writes a small file named by the output template,
with '%%' meaning '%' as in the engine's own templates.
"""
import os

from .utils import DownloadError
from .version import __version__


class _Cache:
    def remove(self):
        pass


class YoutubeDL:
    def __init__(self, params=None):
        self.params = dict(params or {})
        self.cache = _Cache()
        self._hooks = list(self.params.get('progress_hooks') or [])

    def __enter__(self):
        return self

    def __exit__(self, *args):
        return False

    def add_progress_hook(self, hook):
        self._hooks.append(hook)

    def extract_info(self, url, download=True):
        if not url.startswith('http'):
            raise DownloadError('stand-in: not an address: %s' % url)
        return {'id': 'clip', 'title': 'Stand-in Clip', 'ext': 'mp4', 'duration': 3,
                'thumbnail': 'http://127.0.0.1:9/thumb.jpg', 'webpage_url': url,
                'formats': [{'format_id': '0', 'ext': 'mp4', 'width': 640, 'height': 360,
                             'url': url + '.mp4'}]}

    @staticmethod
    def sanitize_info(info, remove_private_keys=False):
        return dict(info)

    @staticmethod
    def format_resolution(fmt, default='unknown'):
        if fmt.get('width') and fmt.get('height'):
            return '%dx%d' % (fmt['width'], fmt['height'])
        return default

    def prepare_filename(self, info):
        return self.params.get('outtmpl', '%(title)s.%(ext)s') % {'title': info['title'], 'ext': info['ext']}

    def process_ie_result(self, info, download=True):
        name = self.prepare_filename(info)
        folder = os.path.dirname(name)
        if folder:
            os.makedirs(folder, exist_ok=True)
        data = b'stand-in media\n' * 64
        for done in (0, len(data)):
            for hook in self._hooks:
                hook({'status': 'downloading', 'filename': name, 'downloaded_bytes': done,
                      'total_bytes': len(data), 'speed': 1000.0, 'info_dict': {'format_id': '0'}})
        with open(name, 'wb') as f:
            f.write(data)
        for hook in self._hooks:
            hook({'status': 'finished', 'filename': name, 'downloaded_bytes': len(data),
                  'total_bytes': len(data), 'info_dict': {'format_id': '0'}})
        return info
