"""A list's entries as the program gets them, with their archive lines."""
import json
import unittest

import yt_dlp.utils

from adapter import lists


class ArchiveId(unittest.TestCase):
    def test_archive_id(self):
        smuggled = yt_dlp.utils.smuggle_url('http://127.0.0.1/watch', {'force_videoid': 'v9'})
        cases = [  # entry, the list's extractor, the line
            ({'id': 'a1', 'ie_key': 'Youtube', 'url': 'a1'}, 'YoutubeTab', 'youtube a1'),
            ({'id': 'a1', 'extractor_key': 'Vimeo', 'ie_key': 'Other', 'url': 'x'}, None, 'vimeo a1'),
            ({'id': '7', 'url': 'http://127.0.0.1/7.mp3'}, 'Generic', '? 7'),  # a feed's entry
            ({'id': '7', 'title': 'inside the page'}, 'Generic', 'generic 7'),
            ({'id': '7'}, None, '? 7'),
            ({'url': smuggled, 'ie_key': 'Generic'}, None, 'generic v9'),
            ({'url': 'http://127.0.0.1/no-id'}, 'Generic', ''),
            ({'id': ''}, 'Generic', ''),
        ]
        for entry, extractor, line in cases:
            with self.subTest(entry=entry):
                self.assertEqual(lists.archive_id(entry, extractor), line)


class ListEntry(unittest.TestCase):
    def test_list_entry(self):
        cases = [  # entry, url, title, duration
            ({'_type': 'url', 'url': 'https://127.0.0.1/v', 'title': 'T', 'duration': 61.5},
             'https://127.0.0.1/v', 'T', 61.5),
            ({'_type': 'url_transparent', 'url': 'HTTP://127.0.0.1/v', 'duration': 3}, 'HTTP://127.0.0.1/v', '', 3),
            ({'_type': 'url', 'url': 'file:///etc/passwd', 'title': 5}, '', '', None),
            ({'_type': 'url', 'url': 'javascript:alert(1)'}, '', '', None),
            ({'url': 'https://127.0.0.1/v', 'title': 'a whole video'}, '', 'a whole video', None),
            ({'_type': 'url', 'url': 'https://127.0.0.1/v', 'duration': float('nan')}, 'https://127.0.0.1/v', '', None),
            ({'_type': 'url', 'url': 'https://127.0.0.1/v', 'duration': True}, 'https://127.0.0.1/v', '', None),
        ]
        for entry, url, title, duration in cases:
            with self.subTest(entry=entry):
                got = lists.list_entry(4, dict(entry, id='e'), 'Generic')
                self.assertEqual((got['index'], got['url'], got['title'], got['duration']), (4, url, title, duration))
                json.dumps(got, allow_nan=False)

    def test_entries_of(self):
        def pages(n):
            return [{'id': str(n * 2)}, {'id': str(n * 2 + 1)}]
        cases = [('none', None, []),
                 ('a list', [{'id': '0'}, {'id': '1'}], ['0', '1']),
                 ('a generator', (dict(id=str(i)) for i in range(3)), ['0', '1', '2']),
                 ('pages on demand', yt_dlp.utils.OnDemandPagedList(pages, 2), [str(i) for i in range(6)]),
                 ('a lazy list', yt_dlp.utils.LazyList(dict(id=str(i)) for i in range(2)), ['0', '1'])]
        for what, entries, ids in cases:
            with self.subTest(what):
                got = []
                for entry in lists.entries_of(entries):
                    got.append(entry['id'])
                    if len(got) == 6:
                        break  # pages on demand go on for ever
                self.assertEqual(got, ids)


class Batches(unittest.TestCase):
    def test_batches(self):
        sent = []
        reader = lists.ListReader(lambda batch: sent.append(json.loads(batch)) or True)
        for i in range(1500):
            reader.add({'index': i + 1})
        reader.flush(done=True)
        self.assertEqual(len(sent[0]['entries']), 1)  # the first at once
        self.assertEqual(sum(len(b['entries']) for b in sent), 1500)
        self.assertTrue(all(len(b['entries']) <= 1000 for b in sent))
        self.assertEqual([b['done'] for b in sent], [False] * (len(sent) - 1) + [True])
        self.assertEqual([e['index'] for b in sent for e in b['entries']], list(range(1, 1501)))

    def test_a_refused_batch_stops_the_reading(self):
        reader = lists.ListReader(lambda batch: False)
        reader.add({'index': 1})
        self.assertFalse(reader.going)


if __name__ == '__main__':
    unittest.main()
