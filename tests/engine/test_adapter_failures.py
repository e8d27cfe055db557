"""The failure kinds the program tells apart (numbered as EngineFailureKind)."""
import unittest

import yt_dlp.utils as utils

from adapter import failures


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


if __name__ == '__main__':
    unittest.main()
