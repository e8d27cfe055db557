"""A list's entries as the program gets them, with their archive lines."""
import json
import unittest

import yt_dlp.utils

from adapter import instance, listwalk, lists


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

    def test_a_new_count_goes_with_the_next_batch(self):
        sent = []
        reader = lists.ListReader(lambda batch: sent.append(json.loads(batch)) or True)
        reader.add({'index': 1})
        reader.recount(None)
        reader.flush()  # nothing pending but the count
        reader.add({'index': 2})
        reader.flush(done=True)
        self.assertNotIn('count', sent[0])
        self.assertEqual((sent[1]['count'], sent[1]['entries']), (None, []))
        self.assertNotIn('count', sent[2])


class ListTitle(unittest.TestCase):
    """An entry handed over transparently keeps the title its list gave it,
    carried in its address beside what the list smuggled there itself."""
    def test_title_goes_with_the_address(self):
        feed_item = yt_dlp.utils.smuggle_url('http://127.0.0.1/1.mp3', {'force_videoid': 'ep-1'})
        entry = lists.list_entry(1, {'_type': 'url_transparent', 'url': feed_item, 'title': 'Episode 1'}, 'Generic')
        url, title = instance.title_of(entry['url'])
        self.assertEqual(title, 'Episode 1')
        self.assertEqual(yt_dlp.utils.unsmuggle_url(url), ('http://127.0.0.1/1.mp3', {'force_videoid': 'ep-1'}))

    def test_plain_addresses_stay_plain(self):
        for entry in ({'_type': 'url', 'url': 'http://127.0.0.1/v', 'title': 'T'},
                      {'_type': 'url_transparent', 'url': 'http://127.0.0.1/v'}):
            with self.subTest(entry=entry):
                got = lists.list_entry(1, entry, 'Generic')['url']
                self.assertEqual(got, 'http://127.0.0.1/v')
                self.assertEqual(instance.title_of(got), ('http://127.0.0.1/v', None))


class FakeEngine:
    """What the walk asks of an engine: the kind each extractor returns."""
    class Extractor:
        _RETURN_TYPE = 'video'

    def get_info_extractor(self, key):
        return self.Extractor()


def inner(title, ids, url=''):
    return {'_type': 'playlist', 'title': title, 'webpage_url': url,
            'entries': [{'_type': 'url', 'ie_key': 'Video', 'id': i, 'url': 'http://127.0.0.1/' + i, 'title': i}
                        for i in ids]}


class InnerLists(unittest.TestCase):
    def read(self, result, limit=100):
        sent = []
        reader = lists.ListReader(lambda batch: sent.append(json.loads(batch)) or True)
        truncated, note = lists.read_entries(FakeEngine(), result, reader, limit)
        reader.flush(done=True, truncated=truncated)
        return [e for b in sent for e in b['entries']], sent

    def test_inner_lists_come_under_their_titles_each_entry_once(self):
        result = {'_type': 'playlist', 'extractor_key': 'Channel',
                  'entries': [inner('Videos', ['a', 'b']), inner('Shorts', ['b', 'c'], 'http://127.0.0.1/shorts')]}
        entries, sent = self.read(result)
        self.assertEqual([(e['index'], e['title'], e['group']) for e in entries],
                         [(1, 'a', 'Videos'), (2, 'b', 'Videos'), (3, 'c', 'Shorts')])
        # The first batch's count was of the lists; the reading says so.
        self.assertEqual(sent[0]['count'], None)

    def test_the_cap_counts_entries_not_lists(self):
        result = {'_type': 'playlist', 'entries': [inner('A', ['a', 'b']), inner('B', ['c', 'd'])]}
        entries, sent = self.read(result, limit=3)
        self.assertEqual([e['title'] for e in entries], ['a', 'b', 'c'])
        self.assertTrue(sent[-1]['truncated'])

    def test_an_entry_without_an_address_is_reached_through_its_list(self):
        holder = inner('Live', [], 'http://127.0.0.1/live')
        holder['entries'] = [{'id': 'x', 'title': 'inside'}, {'id': 'y', 'title': 'also inside'}]
        entries, _ = self.read({'_type': 'playlist', 'entries': [holder]})
        self.assertEqual([(e['url'], e['source'], e['place']) for e in entries],
                         [('', 'http://127.0.0.1/live', 1), ('', 'http://127.0.0.1/live', 2)])

    def test_media_files_are_never_looked_at(self):
        for url, media in (('http://127.0.0.1/e/1.mp3', True), ('http://127.0.0.1/e/1.m4a#x', True),
                           ('http://127.0.0.1/feed.xml', False), ('http://127.0.0.1/watch?v=1', False)):
            with self.subTest(url=url):
                self.assertEqual(listwalk.is_media_file(url), media)


if __name__ == '__main__':
    unittest.main()
