"""Signed in, every stream goes through the engine's own downloaders.

When the engine hands a stream to ffmpeg, it puts the cookies on ffmpeg's
command line (as a Cookie header on the oldest engines, as -cookies on the
newer), which every user of the computer can read. So a signed-in instance
takes HLS and DASH natively, and the few streams only ffmpeg can take (a
live stream, an encryption the native downloader lacks) are refused rather
than handed over with the cookies.
"""
from .failures import DownloadError, trace


class CookiesWouldShow(DownloadError):
    pass


def signed_in_params(params, cookie_copy):
    params = dict(params, cookiefile=cookie_copy)
    params['external_downloader'] = {'default': 'native'}
    params['hls_prefer_native'] = True
    _guard_ffmpeg_downloads()
    return params


def _cookies_for(ydl, info_dict):
    jar = getattr(ydl, 'cookiejar', None)
    if jar is None:
        return False
    urls = [f.get('url') for f in info_dict.get('requested_formats') or [info_dict]]
    lookup = getattr(jar, 'get_cookies_for_url', None)
    if not callable(lookup):
        return len(jar) > 0  # no telling which site they are for
    return any(url and lookup(url) for url in urls)


_GUARDED = []


def _guard_ffmpeg_downloads():
    if _GUARDED:
        return
    _GUARDED.append(True)
    try:
        from yt_dlp.downloader.external import FFmpegFD
    except ImportError:
        return
    call = getattr(FFmpegFD, '_call_downloader', None)
    if not callable(call):
        trace('this engine has no FFmpegFD._call_downloader: a signed-in stream taken by ffmpeg is not checked',
              once=True)
        return

    def guarded(self, tmpfilename, info_dict, *args, **kwargs):
        if getattr(self.ydl, 'quillow_cookie_copy', None) and _cookies_for(self.ydl, info_dict):
            raise CookiesWouldShow(
                'This stream can only be fetched by ffmpeg, which would show your cookies to every user of this '
                'computer, so it is not fetched while you are signed in. Choose None under Sign in\u2026 to '
                'fetch it without them.')
        return call(self, tmpfilename, info_dict, *args, **kwargs)
    FFmpegFD._call_downloader = guarded
