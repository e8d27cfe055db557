"""The failure kinds the program tells apart (numbered as EngineFailureKind),
and the tags for what the engine raised."""
import errno
import io
import os
import socket
import ssl
import unittest
import urllib.error

import yt_dlp.utils as utils

from adapter import failures
from adapter.guard import StepFailed


class FailureKind(unittest.TestCase):
    def test_failure_kind(self):
        cases = [(utils.DownloadError('x'), 1),
                 (utils.ContentTooShortError(10, 20), 2),
                 (utils.ExtractorError('x'), 3),
                 (utils.GeoRestrictedError('x'), 3),  # a kind of extractor failure
                 (utils.UnavailableVideoError('x'), 4),
                 (utils.PostProcessingError('x'), 5),
                 (OSError('x'), 5)]
        for exc, kind in cases:
            with self.subTest(type(exc).__name__):
                self.assertEqual(failures.failure_kind(exc), kind)

    def test_first_line(self):
        cases = [(ValueError('first\nsecond'), 'ValueError: first'),
                 (ValueError('  \n'), 'ValueError'),
                 (OSError(2, 'No such file'), 'FileNotFoundError: [Errno 2] No such file')]
        for exc, line in cases:
            with self.subTest(line):
                self.assertEqual(failures.first_line(exc), line)

    def test_a_missing_engine_call_is_said(self):
        with self.assertRaisesRegex(failures.EngineChanged, 'YoutubeDL.no_such_call'):
            failures.engine_call(object(), 'no_such_call')



def download_error(cause):
    """As the engine reports a failure it caught: the cause in exc_info."""
    return utils.DownloadError('ERROR: x', (type(cause), cause, None))


def extractor_error(cause):
    return download_error(utils.ExtractorError('Unable to download webpage: x', cause=cause))


def raised_while(handling, exc):
    try:
        try:
            raise handling
        except Exception:
            raise exc
    except Exception as e:
        return e


class ConnectionFailed(TimeoutError):
    """As urllib3's connection error: a TimeoutError by class, the errno behind it."""


class FailureTag(unittest.TestCase):
    def test_tags(self):
        refused = ConnectionRefusedError(errno.ECONNREFUSED, 'Verbindungsaufbau abgelehnt')
        full = OSError(errno.ENOSPC, 'Auf dem Ger\u00e4t ist kein Speicherplatz mehr verf\u00fcgbar')
        wrapped_refusal = ConnectionFailed('x')
        wrapped_refusal.__cause__ = refused
        no_room = StepFailed('10 bytes free beside /x, 20 needed')
        no_room.quillow_tag = 'errno:ENOSPC'
        cases = [
            (extractor_error(urllib.error.HTTPError('http://h/x', 403, 'Forbidden', {}, None)), 'http:403'),
            (download_error(utils.GeoRestrictedError('x', countries=['NZ'])), 'class:GeoRestrictedError'),
            (download_error(utils.UnsupportedError('https://example.com/members-only/tour')), 'class:UnsupportedError'),
            (download_error(full), 'errno:ENOSPC'),
            (download_error(OSError(errno.ENAMETOOLONG, 'x')), 'errno:ENAMETOOLONG'),
            (extractor_error(urllib.error.URLError(refused)), 'errno:ECONNREFUSED'),
            (extractor_error(urllib.error.URLError(socket.gaierror(socket.EAI_NONAME, 'x'))), 'net:dns'),
            (extractor_error(urllib.error.URLError(ssl.SSLError(1, '[SSL: WRONG_VERSION_NUMBER] x'))), 'net:tls'),
            (extractor_error(wrapped_refusal), 'errno:ECONNREFUSED'),
            (extractor_error(ConnectionFailed('timed out')), 'net:timeout'),
            (raised_while(full, ValueError('x')), 'errno:ENOSPC'),  # through __context__
            (download_error(no_room), 'errno:ENOSPC'),
            (utils.ExtractorError('Sign in to confirm you\'re not a bot'), ''),
            (ValueError('x'), ''),
        ]
        for exc, tag in cases:
            with self.subTest(tag=tag, exc=repr(exc)):
                self.assertEqual(failures.failure_tag(exc), tag)

    def test_the_engines_own_http_error(self):
        try:
            from yt_dlp.networking import Response
            from yt_dlp.networking.exceptions import HTTPError
        except ImportError:
            self.skipTest('this engine has no HTTPError of its own (before 2023.06)')
        response = Response(io.BytesIO(b''), 'http://h/x', {}, status=429)
        self.assertEqual(failures.failure_tag(extractor_error(HTTPError(response))), 'http:429')

    def test_a_loop_of_causes_ends(self):
        first, second = OSError('x'), ValueError('y')
        first.__context__, second.__context__ = second, first
        self.assertEqual(failures.failure_tag(first), '')

    def test_windows_errors(self):
        too_long = OSError(errno.ENOENT, 'x')
        too_long.winerror = 206  # ERROR_FILENAME_EXCED_RANGE, which Python tells as ENOENT
        self.assertEqual(failures.failure_tag(download_error(too_long)), 'errno:ENAMETOOLONG')

    def test_errno_names_are_the_systems_numbers(self):
        for name in ('ECONNREFUSED', 'ENOSPC', 'ENAMETOOLONG', 'EACCES'):
            with self.subTest(name):
                number = getattr(errno, name)
                self.assertEqual(failures.failure_tag(OSError(number, os.strerror(number))), 'errno:' + name)


if __name__ == '__main__':
    unittest.main()
