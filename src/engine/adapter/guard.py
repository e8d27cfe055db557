"""The check around every ffmpeg step of the engine's post-processing."""
import os
import re
import shutil
import subprocess
import threading
import time
from collections import Counter

from .failures import DownloadError, utils_name
from .probe import MEDIA, PROBE_SECONDS, Probe, ProbeFailed, probe, ts_container_bytes


# Every ffmpeg step of the engine (the merger, the fixups, subtitle and
# other conversions) writes a new file and then puts it in the place of its
# input. ffmpeg may end such a step with success though the disk filled up
# (a merge without its index), or fail half-way and leave its partial output
# behind; the engine would then keep the broken file, or on a retry take
# the un-fixed input for done. So each step is checked before and after, at
# the one call that runs them all, while its input is still untouched.
PostProcessingError = utils_name('PostProcessingError') or DownloadError


class StepFailed(PostProcessingError):
    """A post-processing step that could not run or did not write a whole
    file; the engine reports it as a failed post-processing, and its input
    stays for a retry."""


REMOVE_TRIES = 12  # a quarter of a second apart: a scanner holding the file lets go


def probed(ffmpeg, path, input_options=()):
    """What ffmpeg finds in the file. A probe that cannot run fails the
    step: it never lets a file pass unchecked."""
    try:
        return probe(ffmpeg, path, input_options)
    except ProbeFailed as e:
        raise StepFailed(str(e))


def remove_output(path):
    """Removes a step's output. On Windows a virus scanner may hold a file it
    has just seen written; the removal is tried again for a few seconds."""
    for attempt in range(REMOVE_TRIES):
        try:
            os.remove(path)
            return
        except FileNotFoundError:
            return
        except OSError:
            if attempt + 1 < REMOVE_TRIES:
                time.sleep(0.25)
    raise StepFailed('remove %s before retrying' % path)


def is_mpegts(path):
    try:
        with open(path, 'rb') as f:
            head = f.read(189)
    except OSError:
        return False
    return len(head) == 189 and head[0] == 0x47 and head[188] == 0x47


def streams_of(fmt):
    return int(fmt.get('acodec') != 'none') + int(fmt.get('vcodec') != 'none')


def codec_streams(pp, info):
    """The streams the step's output must hold, counted from the codecs of
    the formats it works on; None for a step that is no media step."""
    if not isinstance(info, dict):
        return None
    names = [cls.__name__ for cls in type(pp).__mro__]
    if 'FFmpegMergerPP' in names:
        return sum(streams_of(fmt) for fmt in info.get('requested_formats') or [] if isinstance(fmt, dict))
    if 'FFmpegFixupPostProcessor' in names:
        return streams_of(info)
    return None


def is_stream_copy(options):
    options = list(options)
    return any(options[i] in ('-c', '-codec') and options[i + 1] == 'copy' for i in range(len(options) - 1))


# A cut of sponsor segments joins the pieces it keeps through ffmpeg's
# concat demuxer: its input is a list of the pieces, read as that list.
CONCAT_LIST = ('-f', 'concat', '-safe', '0')


def is_concat_list(options):
    options = list(options)
    return any(options[i] == '-f' and options[i + 1] == 'concat' for i in range(len(options) - 1))


def is_cut(options):
    """Whether the options ask for a part of the input only."""
    return any(option in ('-ss', '-sseof', '-t', '-to') for option in options)


def media_of(found):
    return [stream for stream in found.streams if stream.kind in MEDIA]


# A stream copy keeps every frame whole, and drops only the container around
# the frames; what a container spends grows with its frames and packets, so
# the least a copy may weigh is reckoned per input from its size, its
# duration and, for MPEG-TS, its packets (probe.py).
# - MPEG-TS: beside the container, each frame may lose an ADTS header (AAC,
#   7 or 9 bytes) or an access unit delimiter (video, 6 bytes).
TS_FRAME_BYTES = 16
# - Other containers keep nearly every byte: an index entry a frame, and at
#   worst a fragment header a frame (fragmented MP4 of very short pieces).
OTHER_SHARE = 0.95
OTHER_FRAME_BYTES = 128
UNKNOWN_FRAMES_A_SECOND = 120  # for a stream whose rate the probe does not say
# The duration a copy keeps, give or take the rounding of its time stamps
# and a first frame that starts late.
DURATION_SLACK = 0.5
DURATION_SHARE = 0.01


def least_copy_bytes(path, found):
    """The least a stream copy of the whole input keeps of it: 0 for an input
    that holds streams a copy may drop or convert (data, subtitles)."""
    streams = media_of(found)
    if not streams or len(streams) < len(found.streams):
        return 0
    size = os.path.getsize(path)
    frames = sum((stream.rate or UNKNOWN_FRAMES_A_SECOND) * (found.duration or 0) for stream in streams)
    if is_mpegts(path):
        container = ts_container_bytes(path)
        least = 0 if container is None else size - container - TS_FRAME_BYTES * frames
    else:
        least = size * OTHER_SHARE - OTHER_FRAME_BYTES * frames
    return max(0, int(least))


class StepCheck:
    """What one ffmpeg step must leave, worked out before it runs."""
    def __init__(self, pp, info, inputs, outputs, cut=False, lists=()):
        self.pp = pp
        self.program = getattr(pp, 'executable', None)
        self.inputs = [path for path in inputs if path and os.path.isfile(path)]
        self.outputs = [path for path in outputs if path and path != '-']
        self.size = sum(os.path.getsize(path) for path in self.inputs)
        self.info = info
        self.media_step = codec_streams(pp, info) is not None
        self.cut = cut
        self.lists = set(lists)  # inputs that are concat lists
        self._probes = None

    def ensure_room(self):
        """The output takes about as much room as the inputs; a step that
        cannot fit fails before it writes anything. The margin covers an
        index larger than the inputs' and what the file system rounds up."""
        need = self.size + self.size // 50 + (64 << 10)
        for path in self.outputs:
            try:
                free = shutil.disk_usage(os.path.dirname(os.path.abspath(path))).free
            except OSError:
                continue
            if free < need:
                full = StepFailed('%d bytes free beside %s, %d needed; %s is kept for a retry'
                                  % (free, path, need, ', '.join(self.inputs) or 'the input'))
                full.quillow_tag = 'errno:ENOSPC'  # told as the full disk it is
                raise full

    def input_probes(self):
        """The inputs as ffmpeg finds them before the step runs, probed once."""
        if self._probes is None:
            self._probes = [(path, probed(self.program, path, CONCAT_LIST if path in self.lists else ()))
                            for path in self.inputs]
        return self._probes

    def expected_streams(self):
        """At least one stream; as many as the codecs say, but no more than
        the inputs hold (a format whose codecs are not known counts both)."""
        wanted = codec_streams(self.pp, self.info)
        if wanted is None:
            return 1
        held = sum(len(media_of(found)) for _, found in self.input_probes())
        return max(1, min(wanted, held) if held else wanted)

    def verify(self, path, options, wanted):
        found = probed(self.program, path) if os.path.isfile(path) else Probe([], None)
        # A media step owes its video and audio; subtitles do not stand in for them.
        held = len(media_of(found)) if self.media_step else len(found.streams)
        if held < wanted:
            raise StepFailed('%s holds %d of its %d streams (a full disk?)' % (path, held, wanted))
        if is_stream_copy(options):
            self.verify_copy(path, found, self.cut or is_cut(options))

    def verify_copy(self, path, found, cut):
        """A copy holds copies of the inputs' streams, as long as the inputs
        and, all but the container, as many bytes."""
        sources = self.input_probes()
        left = Counter((stream.kind, stream.codec) for _, source in sources for stream in media_of(source))
        for stream in media_of(found):
            if left[(stream.kind, stream.codec)] <= 0:
                raise StepFailed('%s holds a %s stream (%s) that none of its inputs holds: not a stream copy'
                                 % (path, stream.kind.lower(), stream.codec or 'codec unknown'))
            left[(stream.kind, stream.codec)] -= 1
        if cut:
            return
        longest = max((source.duration for _, source in sources if source.duration and media_of(source)), default=0)
        if found.duration is not None and found.duration < longest - DURATION_SLACK - longest * DURATION_SHARE:
            raise StepFailed('%s lasts %.2f s, too short for a stream copy of %.2f s (a full disk?)'
                             % (path, found.duration, longest))
        size, least = os.path.getsize(path), sum(least_copy_bytes(p, source) for p, source in sources)
        if size < least:
            raise StepFailed('%s has %d bytes, too few for a stream copy of %d bytes, which keeps at least %d '
                             '(a full disk?)' % (path, size, self.size, least))


# An audio extraction writes a smaller file of another codec, so neither
# the stream count nor the size tells a whole output from one cut off by a
# full disk (ffmpeg may even end such a step with success, and the engine
# would then delete the original). Its output must play as long as its input.
DECODED_TIME = re.compile(r'time=\s*(\d+):(\d\d):(\d\d(?:\.\d+)?)')
KEPT_DURATION_STEPS = ('FFmpegExtractAudioPP',)
EXTRACTION_SLACK = 0.25  # seconds: a frame's padding, an encoder's priming


def seconds_of(match):
    return int(match[0]) * 3600 + int(match[1]) * 60 + float(match[2])


def run_probe(ffmpeg, arguments, what):
    try:
        return subprocess.run([ffmpeg, '-hide_banner', '-nostdin', *arguments], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=PROBE_SECONDS,
                              creationflags=getattr(subprocess, 'CREATE_NO_WINDOW', 0)).stderr.decode('utf-8', 'replace')
    except subprocess.TimeoutExpired:
        raise StepFailed('the probe of %s took longer than %d s' % (what, PROBE_SECONDS))
    except OSError as e:
        raise StepFailed('the probe of %s could not run %s: %s' % (what, ffmpeg, e))


def decoded_duration(ffmpeg, path):
    """How long the file's first audio stream really plays, decoded to the end."""
    found = DECODED_TIME.findall(run_probe(ffmpeg, ['-i', 'file:' + path, '-map', '0:a:0', '-f', 'null', '-'], path))
    return seconds_of(found[-1]) if found else 0.0


def keeps_duration(pp):
    return any(cls.__name__ in KEPT_DURATION_STEPS for cls in type(pp).__mro__)


step_record = threading.local()  # the record the running post-processing step works on


def guarded_run(run_ffmpeg):
    def run(self, input_path_opts, output_path_opts, *args, **kwargs):
        check = StepCheck(self, getattr(step_record, 'info', None), [path for path, _ in input_path_opts],
                          [path for path, _ in output_path_opts],
                          cut=any(is_cut(options) for _, options in input_path_opts),
                          lists=[path for path, options in input_path_opts if is_concat_list(options)])
        if not check.program:
            raise StepFailed('the engine found no ffmpeg for this step')
        check.ensure_room()
        wanted = check.expected_streams()
        duration = None
        if keeps_duration(self) and len(check.inputs) == 1:
            # The input's audio as it plays: its container may state the
            # longer video's length.
            duration = decoded_duration(check.program, check.inputs[0])
        try:
            result = run_ffmpeg(self, input_path_opts, output_path_opts, *args, **kwargs)
            for path, options in output_path_opts:
                if path in check.outputs:
                    check.verify(path, options, wanted)
                    if duration:
                        played = decoded_duration(check.program, path)
                        if played < duration * 0.99 - EXTRACTION_SLACK:
                            raise StepFailed('%s plays %.2f s of its %.2f s (a full disk?); %s is kept for a retry'
                                             % (path, played, duration, check.inputs[0]))
        except BaseException:
            for path in check.outputs:
                if path not in check.inputs:
                    remove_output(path)
            raise
        return result
    run.quillow_guarded = True
    return run


def guard_ffmpeg_steps():
    """Puts the check around the engine's one call that runs ffmpeg for a
    step. Returns why it could not, if it could not."""
    try:
        from yt_dlp.postprocessor.ffmpeg import FFmpegPostProcessor
    except Exception as e:
        return 'this engine has no FFmpegPostProcessor (%s)' % e
    run_ffmpeg = getattr(FFmpegPostProcessor, 'real_run_ffmpeg', None)
    if not callable(run_ffmpeg):
        return 'this engine has no FFmpegPostProcessor.real_run_ffmpeg'
    if not getattr(run_ffmpeg, 'quillow_guarded', False):
        FFmpegPostProcessor.real_run_ffmpeg = guarded_run(run_ffmpeg)
    return ''


STEPS_UNGUARDED = guard_ffmpeg_steps()
