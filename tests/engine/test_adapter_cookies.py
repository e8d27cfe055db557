"""Reading a Netscape cookies file, and counting what it holds; a browser's
database read with what it has not yet written into it."""
import contextlib
import http.cookiejar
import io
import os
import shutil
import sqlite3
import tempfile
import unittest

from yt_dlp.cookies import YoutubeDLCookieJar

from adapter import cookiedb, cookielines, cookies
from adapter.failures import failure_tag

FIRST = '# Netscape HTTP Cookie File\n'


class CookiesFile(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def file_with(self, content):
        path = os.path.join(self.folder.name, 'cookies.txt')
        with open(path, 'wb') as f:
            f.write(content if isinstance(content, bytes) else content.encode('utf-8'))
        return path

    def test_lines_kept(self):
        cases = [  # the file after its first line, the cookie lines kept
            ('.site.test\tTRUE\t/\tFALSE\t0\tsid\tv1\n', ['.site.test\tTRUE\t/\tFALSE\t0\tsid\tv1']),
            ('#HttpOnly_.site.test\tTRUE\t/\tTRUE\t2000000000\tsid\tv\n',
             ['#HttpOnly_.site.test\tTRUE\t/\tTRUE\t2000000000\tsid\tv']),
            ('# a comment\n\nsite.test\tFALSE\t/\tFALSE\t\tsid\tv\n', ['site.test\tFALSE\t/\tFALSE\t\tsid\tv']),
            # The subdomain flag follows the domain's dot, as the engine insists.
            ('site.test\tTRUE\t/\tFALSE\t0\tsid\tv\n', ['site.test\tFALSE\t/\tFALSE\t0\tsid\tv']),
            ('.site.test\tFALSE\t/\tFALSE\t0\tsid\tv\n', ['.site.test\tTRUE\t/\tFALSE\t0\tsid\tv']),
            ('bad\tline\n.site.test\tTRUE\t/\tFALSE\tsoon\tsid\tv\nok.test\tFALSE\t/\tFALSE\t0\ta\tb\n',
             ['ok.test\tFALSE\t/\tFALSE\t0\ta\tb']),
            ('ok.test\tFALSE\t/\tFALSE\t0\ta\tb\r\n', ['ok.test\tFALSE\t/\tFALSE\t0\ta\tb']),
            # Lines the engine's reader, or the parser under it, would refuse and quote.
            ('a.test\tFALSE\t/\tFALSE\t' + '9' * 309 + '\tx\tv\n', []),
            ('a.test\tFALSE\t/\tFALSE\t' + '9' * 308 + '\tx\tv\n', ['a.test\tFALSE\t/\tFALSE\t' + '9' * 308 + '\tx\tv']),
            ('a.test\tFALSE\t/\tFALSE\t\u00b2\tx\tv\n', []),
            ('a.test\tFALSE\t/\tFALSE\t\u0663\tx\tv\n', []),
            ('a.test\tFALSE\t/\tFALSE\t2000000000.5\tx\tv\n', []),
            # Where the engine splits lines: at a lone \r too.
            ('a.test\tFALSE\t/\tFALSE\t0\tx\tv\rb.test\tFALSE\t/\tFALSE\t0\ty\tw\n',
             ['a.test\tFALSE\t/\tFALSE\t0\tx\tv', 'b.test\tFALSE\t/\tFALSE\t0\ty\tw']),
            # Comments the reader skips, which a first blank does not make a cookie.
            ('  # a note\twith\ttabs\n$x\n#HttpOnly_# not a cookie\n', []),
        ]
        for body, kept in cases:
            if not kept:
                body += 'ok.test\tFALSE\t/\tFALSE\t0\ta\tb\n'
                kept = ['ok.test\tFALSE\t/\tFALSE\t0\ta\tb']
            with self.subTest(body=body):
                text = cookies._read_file(self.file_with(FIRST + body))
                self.assertEqual(text, FIRST + ''.join(line + '\n' for line in kept))
                self.assertEqual(cookielines.counts(text)[0], len(kept))

    def test_unreadable_files_say_why(self):
        cases = [('[{"name": "sid"}]', 'is JSON, not the Netscape format'),
                 ('sid=v; other=w', 'is not in the Netscape format'),
                 ('', 'is not in the Netscape format'),
                 (FIRST + '# only comments\n', 'holds no cookie in the Netscape format'),
                 (b'\x89PNG\r\n\x1a\n\0\0garbage', 'could not be read: UnicodeDecodeError')]
        for content, why in cases:
            with self.subTest(content=content), self.assertRaises(cookies.CookiesUnreadable) as caught:
                cookies._read_file(self.file_with(content))
            self.assertIn(why, str(caught.exception))
            self.assertNotIn('garbage', str(caught.exception))  # a file's content is never quoted
            self.assertEqual(failure_tag(caught.exception), 'cookies:damaged')
        with self.assertRaisesRegex(cookies.CookiesUnreadable, 'does not exist') as caught:
            cookies._read_file(os.path.join(self.folder.name, 'missing.txt'))
        self.assertEqual(failure_tag(caught.exception), 'cookies:filemissing')

    def test_refused_lines_are_told_by_number_alone(self):
        said = io.StringIO()
        with contextlib.redirect_stdout(said):
            cookies._read_file(self.file_with(FIRST + 'a.test\tFALSE\t/\tFALSE\t' + '9' * 400 + '\tx\tsecret-1\n'
                                              '\nb.test\tFALSE\t/\tsecret-2\na.test\tFALSE\t/\tFALSE\t0\ty\tz\n'))
        self.assertEqual(said.getvalue(), 'engine: cookies file line 2 skipped: its expiry is too large\n'
                                          'engine: cookies file line 4 skipped: it has 4 fields, not 7\n')

    def test_kept_lines_read_back_in_the_engine_without_a_word(self):
        text = cookies._read_file(self.file_with(
            FIRST + 'a.test\tFALSE\t/\tFALSE\t' + '9' * 308 + '\tx\tv\n\u00b2\t\t\t\t\t\t\n'
            'a.test\tTRUE\t/\tFALSE\t\u00b2\ty\tw\n#HttpOnly_.b.test\tTRUE\t/\tFALSE\t\tz\tu\n'))
        path = self.file_with(text)
        said = io.StringIO()
        with contextlib.redirect_stderr(said), contextlib.redirect_stdout(said):
            jar = YoutubeDLCookieJar(path)
            jar.load(ignore_discard=True, ignore_expires=True)
        self.assertEqual(said.getvalue(), '')
        self.assertEqual(len(jar), cookielines.counts(text)[0])

    def test_counts(self):
        text = (FIRST + '.a.test\tTRUE\t/\tFALSE\t0\tx\t1\nA.test\tFALSE\t/\tFALSE\t0\ty\t2\n'
                '#HttpOnly_b.test\tFALSE\t/\tFALSE\t0\tz\t3\n# c.test\tFALSE\t/\tFALSE\t0\tz\t3\n'
                # The same site, path and name again: one cookie in the jar.
                '.a.test\tTRUE\t/\tFALSE\t0\tx\t4\n')
        self.assertEqual(cookielines.counts(text), (3, 2))

    def test_a_changed_file_is_read_again(self):
        path = self.file_with(FIRST + 'a.test\tFALSE\t/\tFALSE\t0\tx\t1\n')
        self.assertEqual(cookies.count_cookies({'file': path, 'stamp': 'one'}), (1, 1))
        self.file_with(FIRST + 'a.test\tFALSE\t/\tFALSE\t0\tx\t1\nb.test\tFALSE\t/\tFALSE\t0\tx\t1\n')
        self.assertEqual(cookies.count_cookies({'file': path, 'stamp': 'one'}), (1, 1))  # kept in memory
        self.assertEqual(cookies.count_cookies({'file': path, 'stamp': 'two'}), (2, 2))
        self.assertEqual(cookies.count_cookies({'file': path}), (2, 2))


class BrowserCookies(unittest.TestCase):
    def test_each_failure_says_its_fix(self):
        missing = tempfile.mkdtemp()
        self.addCleanup(os.rmdir, missing)
        cases = [(('nosuchbrowser', None, None, None), 'cookies:browser'),
                 (('firefox', missing, None, None), 'cookies:browser'),  # a profile without a cookie database
                 ('chromium:Default', 'cookies:browser')]  # not the engine's form
        for setting, tag in cases:
            with self.subTest(setting), self.assertRaises(cookies.CookiesUnreadable) as caught:
                cookies._read_browser(setting)
            self.assertEqual(failure_tag(caught.exception), tag)

    def test_the_engines_reader_failures(self):
        cases = [  # what the engine's reader raises or warns about, by version's words
            (FileNotFoundError('could not find chromium cookies database in "/home/u/.config/chromium"'), 'browser'),
            (ValueError('unknown browser: netscape'), 'browser'),
            (sqlite3.OperationalError('database is locked'), 'locked'),
            (PermissionError('Could not copy Chrome cookie database. See  https://x/7271  for more info'), 'locked'),
            (Exception('secretstorage not available as the `secretstorage` module is not installed. '), 'keyring'),
            (Exception('failed to decrypt cookie (AES-CBC) because UTF-8 decoding failed. Possibly the key is wrong?'),
             'decrypt'),
            (ValueError('unsupported keyring: "x"'), 'other'),
        ]
        for exc, how in cases:
            with self.subTest(exc=str(exc)):
                self.assertEqual(cookies._how_reading_failed(exc), how)

    def test_netscape_text_reads_back(self):
        def cookie(name, value, domain, secure=False, expires=None):
            return http.cookiejar.Cookie(0, name, value, None, False, domain, True, domain.startswith('.'), '/',
                                         True, secure, expires, False, None, None, {})
        jar = [cookie('sid', 'v', '.a.test', secure=True, expires=2000000000), cookie('bare', None, 'b.test'),
               cookie('bad', 'a\tb', 'c.test')]  # a tab would split the line
        text = cookies._netscape(jar)
        self.assertEqual(cookielines.counts(text), (2, 2))
        path = os.path.join(tempfile.mkdtemp(), 'jar.txt')
        self.addCleanup(os.remove, path)
        with open(path, 'w') as f:
            f.write(text)
        back = YoutubeDLCookieJar(path)  # as the engine reads it
        back.load(ignore_expires=True)
        self.assertEqual(sorted((c.domain, c.name, c.value, c.secure) for c in back),
                         [('.a.test', 'sid', 'v', True), ('b.test', 'bare', None, False)])


class BrowserDatabase(unittest.TestCase):
    def test_the_copy_holds_what_is_only_in_the_log(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        private = os.path.join(folder.name, 'private')
        os.mkdir(private)
        database = os.path.join(folder.name, 'cookies.sqlite')
        # As Firefox runs: its connection open, new rows in the log alone.
        browser = sqlite3.connect(database)
        self.addCleanup(browser.close)
        browser.execute('PRAGMA journal_mode=WAL')
        browser.execute('PRAGMA wal_autocheckpoint=0')
        browser.execute('CREATE TABLE moz_cookies (host TEXT, name TEXT, value TEXT)')
        browser.commit()
        browser.execute("INSERT INTO moz_cookies VALUES ('127.0.0.1', 'member', 'new-session')")
        browser.commit()
        self.assertGreater(os.path.getsize(database + '-wal'), 0)
        # The database file alone, as the engine copies it, holds none of it.
        alone = os.path.join(folder.name, 'alone.sqlite')
        shutil.copyfile(database, alone)
        with contextlib.closing(sqlite3.connect(alone)) as copy:
            self.assertEqual(copy.execute('SELECT name FROM sqlite_master').fetchall(), [])

        cookiedb.read_copies_in(private)
        import yt_dlp.cookies as engine
        self.assertIs(engine._open_database_copy, cookiedb.open_database_copy)
        cursor = engine._open_database_copy(database, tempfile.gettempdir())
        self.assertEqual(cursor.execute('SELECT name, value FROM moz_cookies').fetchall(), [('member', 'new-session')])
        cursor.connection.close()
        self.assertEqual(os.listdir(private), [])  # nothing stays on disk
        # The browser's own files are as they were.
        self.assertGreater(os.path.getsize(database + '-wal'), 0)


if __name__ == '__main__':
    unittest.main()
