"""A stand-in engine for tests: the engine's public calls only.

It has none of the engine's internals that the program must not depend on:
no extractor table, no get_output_path, no format_resolution, no
process_ie_result, no cache object, and no UnavailableVideoError among its
utilities. Every
address gives the same one-format clip; a download writes a small file named
by the output template, with '%%' meaning '%' as in the engine's own templates.

The address's query makes it an engine that has changed further:
  title=T        the clip is titled T
  lacks=a,b      the instance has no calls a and b
  names=odd      file names do not carry the title
  outside=1      the download is written beside the folder, not into it
"""
import json
import os
import urllib.parse

from .utils import DownloadError
from .version import __version__


class YoutubeDL:
    def __init__(self, params=None):
        self.params = dict(params or {})
        self._hooks = list(self.params.get('progress_hooks') or [])
        self._odd_names = False
        self._outside = False

    def __enter__(self):
        return self

    def __exit__(self, *args):
        return False

    def add_progress_hook(self, hook):
        self._hooks.append(hook)

    def extract_info(self, url, download=True):
        if not url.startswith('http'):
            raise DownloadError('stand-in: not an address: %s' % url)
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(url).query)
        for name in ','.join(query.get('lacks', [])).split(','):
            if name:
                setattr(self, name, None)
        self._odd_names = query.get('names') == ['odd']
        self._outside = query.get('outside') == ['1']
        # The engine fills each format's resolution as it processes the page.
        return {'id': 'clip', 'title': query.get('title', ['Stand-in Clip'])[0], 'ext': 'mp4', 'duration': 3,
                'thumbnail': 'http://127.0.0.1:9/thumb.jpg', 'webpage_url': url,
                'formats': [{'format_id': '0', 'ext': 'mp4', 'width': 640, 'height': 360,
                             'resolution': '640x360', 'url': url + '.mp4'}]}

    @staticmethod
    def sanitize_info(info, remove_private_keys=False):
        return dict(info)

    def prepare_filename(self, info):
        name = self.params.get('outtmpl', '%(title)s.%(ext)s') % {'title': info['title'], 'ext': info['ext']}
        if self._odd_names:
            name = os.path.join(os.path.dirname(name), 'clip')
        if self._outside:
            folder = os.path.dirname(name)
            name = os.path.join(folder + '-beside', os.path.basename(name))
        return name

    def download_with_info_file(self, info_filename):
        with open(info_filename, encoding='utf-8') as f:
            info = json.load(f)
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
        return 0
