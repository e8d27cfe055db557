"""The check around the engine's ffmpeg steps: what a step must leave, and
what happens to a step's output that falls short."""
import os
import shutil
import subprocess
import tempfile
import unittest

from yt_dlp.postprocessor import FFmpegExtractAudioPP, FFmpegFixupM3u8PP, FFmpegMergerPP

from adapter import guard

FFMPEG = shutil.which('ffmpeg') or 'ffmpeg'  # the program's own dependency: missing, the test fails
VIDEO = {'vcodec': 'avc1', 'acodec': 'none'}
AUDIO = {'vcodec': 'none', 'acodec': 'mp4a'}
BOTH = {'vcodec': 'avc1', 'acodec': 'mp4a'}


def step(cls):
    return cls.__new__(cls)  # the check looks at the step's kind only


class Decisions(unittest.TestCase):
    def test_codec_streams(self):
        cases = [(FFmpegMergerPP, {'requested_formats': [VIDEO, AUDIO]}, 2),
                 (FFmpegMergerPP, {'requested_formats': [BOTH, AUDIO]}, 3),
                 (FFmpegMergerPP, {'requested_formats': [{}, {}]}, 4),  # unknown codecs count both
                 (FFmpegFixupM3u8PP, dict(AUDIO), 1),
                 (FFmpegFixupM3u8PP, dict(BOTH), 2),
                 (FFmpegExtractAudioPP, dict(BOTH), None),
                 (FFmpegMergerPP, None, None)]
        for cls, info, streams in cases:
            with self.subTest(step=cls.__name__, info=info):
                self.assertEqual(guard.codec_streams(step(cls), info), streams)

    def test_is_stream_copy(self):
        cases = [(['-c', 'copy', '-map', '0'], True), (['-codec', 'copy'], True), (['-c:v', 'libx264'], False),
                 (['-acodec', 'copy'], False), (['-c'], False), ([], False)]
        for options, copy in cases:
            with self.subTest(options=options):
                self.assertEqual(guard.is_stream_copy(options), copy)


class GuardedStep(unittest.TestCase):
    """A real ffmpeg probes what a stand-in step writes."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.media = {}
        for ext in ('mp4', 'ts'):
            cls.media[ext] = os.path.join(cls.folder, 'input.' + ext)
            subprocess.run([FFMPEG, '-v', 'error', '-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=25', '-f', 'lavfi',
                            '-i', 'sine', '-t', '2', '-c:v', 'mpeg4', '-c:a', 'aac', cls.media[ext]], check=True,
                           stdin=subprocess.DEVNULL, timeout=60)
        # Low bit rate audio with a frame in each PES packet, as live
        # packagers write it: most of the file is TS container.
        cls.media['low'] = os.path.join(cls.folder, 'low.ts')
        subprocess.run([FFMPEG, '-v', 'error', '-f', 'lavfi', '-i', 'sine', '-t', '4', '-c:a', 'aac', '-b:a', '24k',
                        '-f', 'mpegts', '-pes_payload_size', '0', cls.media['low']], check=True,
                       stdin=subprocess.DEVNULL, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def run_step(self, source, write, options, info=None):
        class Step:
            executable = FFMPEG
        output = os.path.join(self.folder, 'output.mp4')
        guard.step_record.info = info

        def run_ffmpeg(pp, inputs, outputs):
            write(outputs[0][0])
            return 'ran'
        try:
            return guard.guarded_run(run_ffmpeg)(step(Step), [(source, [])], [(output, options)]), output
        finally:
            guard.step_record.info = None

    def test_outputs(self):
        def copy_of(source, share=1.0):
            def write(path):
                with open(source, 'rb') as f, open(path, 'wb') as out:
                    data = f.read()
                    out.write(data[:int(len(data) * share)] if share < 1 else data)
            return write

        def remux(source, *options):
            return lambda path: subprocess.run([FFMPEG, '-v', 'error', '-y', '-i', source, '-c', 'copy', *options, path],
                                               check=True, stdin=subprocess.DEVNULL, timeout=60)

        def recode(source):
            return lambda path: subprocess.run([FFMPEG, '-v', 'error', '-y', '-i', source, '-c:v', 'copy', '-c:a', 'mp3',
                                                path], check=True, stdin=subprocess.DEVNULL, timeout=60)
        def garbage(path):
            with open(path, 'wb') as f:
                f.write(b'\0' * 4096)
        mp4, ts = self.media['mp4'], self.media['ts']
        cases = [  # what, input, how the step writes, its options, whether it passes
            ('a whole copy', mp4, copy_of(mp4), ['-c', 'copy'], True),
            ('a remux from MPEG-TS (some 90 % of its bytes)', ts, remux(ts), ['-c', 'copy'], True),
            ('a remux of low bit rate TS audio (some 60 % of its bytes)', self.media['low'], remux(self.media['low']),
             ['-c', 'copy'], True),
            ('a remux that lost its second half', ts, remux(ts, '-t', '1'), ['-c', 'copy'], False),
            ('a low bit rate remux that lost its second half', self.media['low'], remux(self.media['low'], '-t', '2'),
             ['-c', 'copy'], False),
            ('a copy whose audio is of another codec', mp4, recode(mp4), ['-c', 'copy'], False),
            ('a step asked for the first second', ts, remux(ts, '-t', '1'), ['-c', 'copy', '-t', '1'], True),
            ('garbage', mp4, garbage, ['-c', 'copy'], False),
            ('nothing written', mp4, lambda path: None, [], False),
            ('the first half of a copy', mp4, copy_of(mp4, 0.5), ['-c', 'copy'], False),
        ]
        for what, source, write, options, passes in cases:
            with self.subTest(what):
                if passes:
                    result, output = self.run_step(source, write, options)
                    self.assertEqual(result, 'ran')
                    os.remove(output)
                else:
                    with self.assertRaises(guard.StepFailed):
                        self.run_step(source, write, options)
                    self.assertFalse(os.path.exists(os.path.join(self.folder, 'output.mp4')))  # removed
                self.assertTrue(os.path.isfile(source))  # kept for a retry

    def test_why_a_copy_fails(self):
        short = os.path.join(self.folder, 'short.mp4')
        subprocess.run([FFMPEG, '-v', 'error', '-y', '-i', self.media['low'], '-c', 'copy', '-t', '2', short],
                       check=True, stdin=subprocess.DEVNULL, timeout=60)
        check = guard.StepCheck(step(FFmpegFixupM3u8PP), dict(AUDIO), [self.media['low']], [short])
        check.program = FFMPEG
        with self.assertRaisesRegex(guard.StepFailed, r'lasts 2\.\d+ s, too short for a stream copy of 4\.\d+ s'):
            check.verify(short, ['-c', 'copy'], check.expected_streams())

    def test_a_merge_must_hold_both_streams(self):
        video_only = os.path.join(self.folder, 'video.mp4')
        subprocess.run([FFMPEG, '-v', 'error', '-y', '-i', self.media['mp4'], '-an', '-c', 'copy', video_only],
                       check=True, stdin=subprocess.DEVNULL, timeout=60)
        check = guard.StepCheck(step(FFmpegMergerPP), {'requested_formats': [VIDEO, AUDIO]},
                                [self.media['mp4']], [video_only])
        check.program = FFMPEG
        self.assertEqual(check.expected_streams(), 2)
        with self.assertRaisesRegex(guard.StepFailed, 'holds 1 of its 2 streams'):
            check.verify(video_only, ['-c', 'copy'], 2)


if __name__ == '__main__':
    unittest.main()
