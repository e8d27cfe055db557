"""Fitting titles to the file system, and the folder taken literally."""
import os
import tempfile
import unittest

from adapter import instance, naming

TEMPLATE = '2021-05-01-10-20-30_%(title)s.%(ext)s'


def record(title, **fields):
    fmt = {'format_id': '0', 'ext': 'mp4', 'url': 'http://127.0.0.1/a.mp4', 'protocol': 'http'}
    return dict({'id': 'x', 'title': title, 'ext': 'mp4', 'formats': [fmt]}, **fields)


class FitTitle(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        self.addCleanup(self.root.cleanup)

    def fitted(self, title, folder, cuts=None, **params):
        ydl = instance.open_instance(dict({'outtmpl': TEMPLATE, 'format': '0'}, **params), folder)
        self.addCleanup(instance.close_instance, ydl)
        job = record(title)
        naming.check_naming(ydl, job)
        naming.fit_title(ydl, job, cuts)
        stem = os.path.abspath(ydl.prepare_filename(job))[:-len('.mp4')]
        reserve = max(naming.name_length(s) for s in naming.engine_suffixes(ydl, job))
        return job['title'], stem, reserve

    def test_longest_name_fits(self):
        deep = os.path.join(self.root.name, *['d' * 200] * 20)  # need not exist yet
        name_max, path_max = naming.file_system_limits(self.root.name)
        cases = [  # title, folder, whether it stays whole
            ('a short title', self.root.name, True),
            ('x' * 400, self.root.name, False),
            ('é' * 300, self.root.name, False),  # two bytes each
            ('a/b' * 200, self.root.name, False),  # '/' becomes a three-byte glyph
            ('emoji \U0001F600' * 60, self.root.name, False),
            ('a title that fits a name but not the path ' * 3, deep, False),
        ]
        for title, folder, whole in cases:
            with self.subTest(title=title[:20], deep=folder is deep):
                fitted, stem, reserve = self.fitted(title, folder)
                self.assertLessEqual(naming.name_length(os.path.basename(stem)) + reserve, name_max)
                self.assertLess(naming.name_length(stem) + reserve, path_max)
                self.assertTrue(title.startswith(fitted) and fitted)
                self.assertEqual(fitted == title, whole)

    def test_cuts_only_between_graphemes(self):
        title = 'e\u0301' * 300  # each an 'e' and its combining accent
        fitted, _, _ = self.fitted(title, self.root.name, cuts=list(range(0, len(title) + 1, 2)))
        self.assertEqual(len(fitted) % 2, 0)
        # Cuts that belong to another title are not taken.
        fitted, _, _ = self.fitted('x' * 400, self.root.name, cuts=[0, 2, 4])
        self.assertGreater(len(fitted), 4)

    def test_subtitles_and_thumbnail_reserve_their_room(self):
        plain = self.fitted('x' * 400, self.root.name)[0]
        more = self.fitted('x' * 400, self.root.name, writesubtitles=True, writethumbnail=True)
        self.assertLessEqual(len(more[0]), len(plain))


class Suffixes(unittest.TestCase):
    def test_fragment_suffix(self):
        cases = [({'protocol': 'https'}, ''),
                 ({'url': 'http://h/a.mp4'}, ''),
                 ({'url': 'http://h/a.m3u8?x=1'}, '-Frag999999.part'),
                 ({'protocol': 'http_dash_segments', 'fragments': [{}] * 12}, '-Frag12.part')]
        for fmt, suffix in cases:
            with self.subTest(fmt=fmt):
                self.assertEqual(naming.fragment_suffix(fmt), suffix)

    def test_cut_points(self):
        cases = [('abc', [1, 3], [0, 1, 3]),
                 ('abc', [1, 2], [0, 1, 2, 3]),  # not ending at the title's end: every code point
                 ('abc', [1, 9, 3], [0, 1, 2, 3]),
                 ('abc', None, [0, 1, 2, 3])]
        for title, cuts, points in cases:
            with self.subTest(cuts=cuts):
                self.assertEqual(naming.cut_points(title, cuts), points)


class LiteralFolder(unittest.TestCase):
    def test_template_with_folder(self):
        self.assertEqual(naming.template_with_folder('/a/100%', 'n.%(ext)s'), os.path.join('/a/100%%', 'n.%(ext)s'))
        for folder in ('~/videos', '/a/$HOME/b'):
            with self.subTest(folder=folder), self.assertRaises(naming.FolderNotLiteral):
                naming.template_with_folder(folder, 'n')

    def test_folder_characters_stay_as_they_are(self):
        with tempfile.TemporaryDirectory() as root:
            folder = os.path.join(root, '100% $HOME ~x %(id)s')
            ydl = instance.open_instance({'outtmpl': TEMPLATE}, folder)
            try:
                self.assertEqual(os.path.dirname(ydl.prepare_filename(record('t'))), folder)
            finally:
                instance.close_instance(ydl)


if __name__ == '__main__':
    unittest.main()
