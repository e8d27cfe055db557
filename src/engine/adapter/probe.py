"""What ffmpeg finds in a media file, and what an MPEG-TS file spends on
its container: what the check around the engine's ffmpeg steps compares."""
import re
import subprocess
from collections import namedtuple
from operator import or_

PROBE_SECONDS = 120
STREAM_LINE = re.compile(r'^\s*Stream #\d+:\d+.*?: (Video|Audio|Subtitle|Data|Attachment)(?:: ([^\s,]+))?(.*)$',
                         re.MULTILINE)
DURATION_LINE = re.compile(r'^\s*Duration: (\d+):(\d\d):(\d\d(?:\.\d+)?)', re.MULTILINE)
SAMPLE_RATE = re.compile(r'\b(\d+) Hz\b')
FRAME_RATE = re.compile(r'\b(\d+(?:\.\d+)?) fps\b')
MEDIA = ('Video', 'Audio')

# A stream's kind ('Video', 'Audio', 'Subtitle', ...), its codec as ffmpeg
# names it ('h264', 'aac'; '' when not said) and its frames a second (None
# when not said).
Stream = namedtuple('Stream', 'kind codec rate')
Probe = namedtuple('Probe', 'streams duration')  # duration in seconds, None when not known


class ProbeFailed(Exception):
    """ffmpeg could not be run on the file: nothing is known of it."""


def audio_frames_a_second(sample_rate):
    # 960 samples a frame is the least of the common codecs (AAC has 1024,
    # MP3 1152, AC-3 1536), so no stream has more frames than this says.
    return sample_rate / 960.0


def stream_of(kind, codec, rest):
    rate = None
    if kind == 'Audio':
        hz = SAMPLE_RATE.search(rest)
        rate = audio_frames_a_second(int(hz.group(1))) if hz else None
    elif kind == 'Video':
        fps = FRAME_RATE.search(rest)
        rate = float(fps.group(1)) if fps else None
    return Stream(kind, codec or '', rate)


def read_probe(text):
    """The streams and the duration that ffmpeg's description of its input says."""
    streams = [stream_of(*found) for found in STREAM_LINE.findall(text)]
    duration = DURATION_LINE.search(text)
    seconds = None
    if duration:
        seconds = int(duration.group(1)) * 3600 + int(duration.group(2)) * 60 + float(duration.group(3))
    return Probe(streams, seconds)


def probe(ffmpeg, path, input_options=()):
    """What ffmpeg finds in a file: no streams and no duration for one it
    cannot open. Raises ProbeFailed when ffmpeg itself cannot run.
    `input_options` say how to read it (a concat list: -f concat -safe 0)."""
    try:
        run = subprocess.run([ffmpeg, '-hide_banner', '-nostdin', *input_options, '-i', 'file:' + path],
                             stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=PROBE_SECONDS,
                             creationflags=getattr(subprocess, 'CREATE_NO_WINDOW', 0))
    except subprocess.TimeoutExpired:
        raise ProbeFailed('the probe of %s took longer than %d s' % (path, PROBE_SECONDS))
    except OSError as e:
        raise ProbeFailed('the probe of %s could not run %s: %s' % (path, ffmpeg, e))
    return read_probe(run.stderr.decode('utf-8', 'replace'))


# ---- MPEG-TS: how much of a file is container ------------------------------
# A TS file is 188-byte packets, each with a 4-byte header. A packet that
# starts a PES packet (a frame or a few) or a table may hold nothing else of
# the media: its PES header, its adaptation field and its padding fill it
# when the frame is small. A packet with an adaptation field may be all
# padding too (the last packet of a frame), and so may a packet of the null
# PID. A remux to MP4 keeps none of this, so at low bit rates, with a small
# frame in each PES packet, it keeps only about half of the bytes.
TS_PACKET = 188
TS_CHUNK = TS_PACKET * 65536  # read so much at a time: the counting runs in C
STARTS_UNIT = bytes(int(bool(b & 0x40)) for b in range(256))  # byte 1: payload unit start
HAS_FIELD = bytes(int(bool(b & 0x20)) for b in range(256))    # byte 3: adaptation field
# Byte 2 of the null PID 0x1FFF; packets of other PIDs that end so are
# counted too, which only widens the bound.
NULL_PID_LOW = bytes(int(b == 0xFF) for b in range(256))


def ts_container_bytes(path):
    """At most how many bytes of an MPEG-TS file are container, not media;
    None when the file is not whole 188-byte packets from its first byte."""
    headers = full = rest = 0
    with open(path, 'rb') as f:
        while True:
            chunk = f.read(TS_CHUNK)
            if not chunk:
                break
            whole = len(chunk) - len(chunk) % TS_PACKET
            rest += len(chunk) - whole  # a torn last packet is dropped whole
            chunk = chunk[:whole]
            packets = whole // TS_PACKET
            if chunk[0::TS_PACKET].count(0x47) != packets:
                return None
            headers += 4 * packets
            # Each packet once, whichever of the three it is.
            starts = chunk[1::TS_PACKET].translate(STARTS_UNIT)
            fields = chunk[3::TS_PACKET].translate(HAS_FIELD)
            nulls = chunk[2::TS_PACKET].translate(NULL_PID_LOW)
            full += bytes(map(or_, map(or_, starts, fields), nulls)).count(1)
    return headers + (TS_PACKET - 4) * full + rest
