"""The file preferences in the engine's terms: which options and steps, in
which order, and what this engine can do of them."""
import contextlib
import io
import json
import unittest

from yt_dlp import YoutubeDL

from adapter import files

EVERYTHING = {'ratelimit': 204800, 'subtitle_languages': ['en', 'de'], 'audio': {'codec': 'mp3', 'quality': 128},
              'embed_subtitles': True, 'metadata': True, 'chapters': True, 'thumbnail': {'keep': False},
              'sponsorblock': {'categories': ['sponsor'], 'api': 'http://127.0.0.1:9'}}


class Apply(unittest.TestCase):
    def test_nothing_set_leaves_the_options_as_they_are(self):
        for params in ({'format': '0'}, {'format': '0', 'quillow_files': {}}):
            with self.subTest(params=params):
                self.assertEqual(files.apply(dict(params)), {'format': '0'})

    def test_steps_come_in_the_engines_own_order(self):
        params = files.apply({'writethumbnail': False, 'quillow_files': EVERYTHING})
        self.assertEqual([step['key'] for step in params['postprocessors']],
                         ['SponsorBlock', 'FFmpegExtractAudio', 'FFmpegEmbedSubtitle', 'ModifyChapters',
                          'FFmpegMetadata', 'EmbedThumbnail'])
        self.assertEqual(params['ratelimit'], 204800)
        self.assertEqual(params['subtitleslangs'], ['en', 'de'])
        self.assertTrue(params['writethumbnail'])  # the cover is made from it, then it goes
        steps = {step['key']: step for step in params['postprocessors']}
        self.assertEqual(steps['FFmpegExtractAudio']['preferredquality'], '128')
        self.assertEqual(steps['SponsorBlock']['api'], 'http://127.0.0.1:9')
        self.assertEqual(steps['ModifyChapters']['remove_sponsor_segments'], ['sponsor'])
        self.assertIs(steps['EmbedThumbnail']['already_have_thumbnail'], False)

    def test_the_engine_takes_every_step(self):
        params = files.apply({'quiet': True, 'quillow_files': EVERYTHING})
        with YoutubeDL(params) as ydl:
            names = [type(pp).__name__ for pps in ydl._pps.values() for pp in pps]
        for name in ('SponsorBlockPP', 'FFmpegExtractAudioPP', 'ModifyChaptersPP', 'EmbedThumbnailPP'):
            self.assertIn(name, names)

    def test_a_category_the_engine_lacks_is_said_not_hidden(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            params = files.apply({'quillow_files': {'sponsorblock': {'categories': ['sponsor', 'nosuch']}}})
        self.assertEqual(params['postprocessors'][0]['categories'], ['sponsor'])
        self.assertIn('knows no segment category nosuch', out.getvalue())
        with contextlib.redirect_stdout(io.StringIO()):
            params = files.apply({'quillow_files': {'sponsorblock': {'categories': ['nosuch']}}})
        self.assertEqual(params['postprocessors'], [])


class Support(unittest.TestCase):
    def test_this_engine_and_ffmpeg_serve_every_preference(self):
        answer = json.loads(files.support())
        self.assertEqual(answer['reasons'], {})
        self.assertIn('sponsor', answer['categories'])
        self.assertNotIn('chapter', answer['categories'])

    def test_a_missing_step_or_argument_is_told(self):
        self.assertEqual(files.lacks('NoSuchStep', ()), 'this engine has no NoSuchStep')
        self.assertIn('takes no colour', files.lacks('FFmpegExtractAudio', ('preferredcodec', 'colour')))
        self.assertEqual(files.lacks('FFmpegMetadata', ('add_metadata', 'add_chapters')), '')


if __name__ == '__main__':
    unittest.main()
