"""What the step check reads of a media file: ffmpeg's description of it,
and how much of an MPEG-TS file is container."""
import os
import shutil
import subprocess
import tempfile
import unittest

from adapter import probe

FFMPEG = shutil.which('ffmpeg') or 'ffmpeg'  # the program's own dependency: missing, the test fails

# As ffmpeg 5.1 describes an HLS transfer and its remux.
TS_TEXT = '''Input #0, mpegts, from 'file:a.mp4':
  Duration: 00:01:04.04, start: 1.400000, bitrate: 26 kb/s
  Program 1
  Stream #0:0[0x100]: Video: h264 (High) ([27][0][0][0] / 0x001B), yuv420p(progressive), 320x180, 25 fps, 25 tbr, 90k tbn
  Stream #0:1[0x101]: Audio: aac (LC) ([15][0][0][0] / 0x000F), 44100 Hz, mono, fltp, 17 kb/s
  Stream #0:2[0x102]: Data: timed_id3 (ID3  / 0x20334449)
'''
MP4_TEXT = '''Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:b.mp4':
  Duration: 01:00:00.50, start: 0.000000, bitrate: 18 kb/s
  Stream #0:0[0x1](und): Audio: mp3 (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, 128 kb/s (default)
  Stream #0:1[0x2](und): Subtitle: mov_text (tx3g / 0x67337874), 0 kb/s (default)
'''


def made(folder, name, *options):
    path = os.path.join(folder, name)
    subprocess.run([FFMPEG, '-v', 'error', '-y', *options, path], check=True, stdin=subprocess.DEVNULL, timeout=60)
    return path


class Description(unittest.TestCase):
    def test_read_probe(self):
        cases = [
            (TS_TEXT, 64.04, [('Video', 'h264', 25.0), ('Audio', 'aac', 44100 / 960), ('Data', 'timed_id3', None)]),
            (MP4_TEXT, 3600.5, [('Audio', 'mp3', 50.0), ('Subtitle', 'mov_text', None)]),
            ("file:c.mp4: Invalid data found when processing input\n", None, []),
            ("  Duration: N/A, bitrate: N/A\n    Stream #0:0: Video: vp9, yuv420p, 640x360\n", None,
             [('Video', 'vp9', None)]),
        ]
        for text, duration, streams in cases:
            with self.subTest(text=text.splitlines()[0]):
                found = probe.read_probe(text)
                self.assertEqual([tuple(s) for s in found.streams], streams)
                self.assertEqual(found.duration if duration is None else round(found.duration, 2), duration)

    def test_a_probe_that_cannot_run(self):
        with self.assertRaises(probe.ProbeFailed):
            probe.probe(os.path.join(tempfile.gettempdir(), 'no-such-ffmpeg'), __file__)


class TsContainer(unittest.TestCase):
    """Against real ffmpeg: the container bytes counted never leave fewer
    bytes than the remux to MP4 really keeps, and leave most of them where
    the packets are full."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_bound_against_a_real_remux(self):
        tone = ['-f', 'lavfi', '-i', 'sine=duration=4']
        video = ['-f', 'lavfi', '-i', 'testsrc=size=640x360:rate=25:duration=4']
        cases = [  # what, ffmpeg's options, the least share of the file that must count as media
            ('2 Mbit/s video and audio', [*video, *tone, '-c:v', 'libx264', '-preset', 'ultrafast', '-b:v', '2M',
                                          '-c:a', 'aac'], 0.8),
            ('48 kbit/s audio, frames packed', [*tone, '-c:a', 'aac', '-b:a', '48k'], 0.5),
            ('12 kbit/s audio, a frame a packet', [*tone, '-c:a', 'aac', '-b:a', '12k', '-pes_payload_size', '0'], 0),
        ]
        for what, options, share in cases:
            with self.subTest(what):
                ts = made(self.folder, 'in.ts', *options, '-f', 'mpegts')
                mp4 = made(self.folder, 'out.mp4', '-i', ts, '-c', 'copy', '-bsf:a', 'aac_adtstoasc')
                media = os.path.getsize(ts) - probe.ts_container_bytes(ts)
                self.assertLessEqual(media, os.path.getsize(mp4))
                self.assertGreaterEqual(media, share * os.path.getsize(ts))

    def test_files_that_are_no_clean_ts(self):
        ts = made(self.folder, 'whole.ts', '-f', 'lavfi', '-i', 'sine=duration=1', '-c:a', 'aac', '-f', 'mpegts')
        with open(ts, 'rb') as f:
            data = f.read()
        torn = os.path.join(self.folder, 'torn.ts')
        with open(torn, 'wb') as f:
            f.write(data + data[:100])  # a last packet cut off: all of it container
        self.assertEqual(probe.ts_container_bytes(torn), probe.ts_container_bytes(ts) + 100)
        garbled = os.path.join(self.folder, 'garbled.ts')
        with open(garbled, 'wb') as f:
            f.write(data[:188 * 3] + b'\0' + data[188 * 3 + 1:])
        self.assertIsNone(probe.ts_container_bytes(garbled))


if __name__ == '__main__':
    unittest.main()
