"""The check around every ffmpeg step of the engine's post-processing."""
import os
import re
import shutil
import subprocess
import threading
import time

from .failures import DownloadError, utils_name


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


PROBE_SECONDS = 120
REMOVE_TRIES = 12  # a quarter of a second apart: a scanner holding the file lets go
STREAM_LINE = re.compile(r'^\s*Stream #\d+:\d+.*?: (Video|Audio|Subtitle|Data|Attachment)', re.MULTILINE)


def stream_kinds(ffmpeg, path):
    """The kinds of the streams ffmpeg finds in a file ('Video', 'Audio', ...),
    empty for one it cannot open. A probe that cannot run fails the step:
    it never lets a file pass unchecked."""
    try:
        run = subprocess.run([ffmpeg, '-hide_banner', '-nostdin', '-i', 'file:' + path], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=PROBE_SECONDS,
                             creationflags=getattr(subprocess, 'CREATE_NO_WINDOW', 0))
    except subprocess.TimeoutExpired:
        raise StepFailed('the probe of %s took longer than %d s' % (path, PROBE_SECONDS))
    except OSError as e:
        raise StepFailed('the probe of %s could not run %s: %s' % (path, ffmpeg, e))
    return STREAM_LINE.findall(run.stderr.decode('utf-8', 'replace'))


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


# A stream copy keeps nearly every byte; MPEG-TS spends 4 bytes of every 188
# on packet headers and pads each frame's last packet, plus ADTS headers on
# its audio, all of which a remux to MP4 drops: measured 73 % for 32 kbit/s
# audio, 91 % for 300 kbit/s video, 94 % for 3 Mbit/s video.
COPY_SHARE = 0.95
COPY_SHARE_FROM_MPEGTS = 0.70


class StepCheck:
    """What one ffmpeg step must leave, worked out before it runs."""
    def __init__(self, pp, info, inputs, outputs):
        self.pp = pp
        self.program = getattr(pp, 'executable', None)
        self.inputs = [path for path in inputs if path and os.path.isfile(path)]
        self.outputs = [path for path in outputs if path and path != '-']
        self.size = sum(os.path.getsize(path) for path in self.inputs)
        self.info = info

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

    def expected_streams(self):
        """At least one stream; as many as the codecs say, but no more than
        the inputs hold (a format whose codecs are not known counts both)."""
        wanted = codec_streams(self.pp, self.info)
        if wanted is None:
            return 1
        held = sum(len([k for k in stream_kinds(self.program, path) if k in ('Video', 'Audio')])
                   for path in self.inputs)
        return max(1, min(wanted, held) if held else wanted)

    def verify(self, path, options, wanted):
        found = stream_kinds(self.program, path) if os.path.isfile(path) else []
        if len(found) < wanted:
            raise StepFailed('%s holds %d of its %d streams (a full disk?)' % (path, len(found), wanted))
        if not is_stream_copy(options):
            return
        share = COPY_SHARE_FROM_MPEGTS if any(is_mpegts(p) for p in self.inputs) else COPY_SHARE
        size = os.path.getsize(path)
        if size < self.size * share:
            raise StepFailed('%s has %d bytes, too few for a stream copy of %d bytes (a full disk?)'
                             % (path, size, self.size))


step_record = threading.local()  # the record the running post-processing step works on


def guarded_run(run_ffmpeg):
    def run(self, input_path_opts, output_path_opts, *args, **kwargs):
        check = StepCheck(self, getattr(step_record, 'info', None), [path for path, _ in input_path_opts],
                          [path for path, _ in output_path_opts])
        if not check.program:
            raise StepFailed('the engine found no ffmpeg for this step')
        check.ensure_room()
        wanted = check.expected_streams()
        try:
            result = run_ffmpeg(self, input_path_opts, output_path_opts, *args, **kwargs)
            for path, options in output_path_opts:
                if path in check.outputs:
                    check.verify(path, options, wanted)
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
