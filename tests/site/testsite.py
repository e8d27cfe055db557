#!/usr/bin/python3
"""Our own small video site for the end-to-end tests, on 127.0.0.1 only.

Run it with /usr/bin/python3 (standard library only; needs ffmpeg on PATH):

    /usr/bin/python3 tests/site/testsite.py [--lifetime SECONDS] [--ignore-stdin]

At start it makes a few seconds of test media with ffmpeg in a temporary
folder, listens on a free port of 127.0.0.1 and prints that port, alone, as the
first line of its standard output. It stops by itself after --lifetime
seconds (default 900), when its standard input reaches end of file (unless
--ignore-stdin), or on /_control/stop. The temporary folder is removed then.

Pages (titles are what the engine reads):
  /dash.html      "Harbor Lights Test": schema.org VideoObject JSON-LD (name,
                  duration PT4S, thumbnailUrl /thumb.jpg) whose contentUrl is the
                  DASH manifest /dash/manifest.mpd (absolute address). The
                  manifest offers mp4 video at 256x144, 426x240 and 640x360 and
                  one m4a audio stream, as SegmentTemplate + SegmentTimeline of
                  1-second segments (/dash/init-streamN.m4s,
                  /dash/chunk-streamN-0000K.m4s; streams 0-2 video, 3 audio).
  /plain.html     "Plain Clip Test": one <video> of /plain.mp4 (320x180 video
                  and audio in one file, no separate audio), poster /thumb.jpg.
  /audio.html     "Tone Only Test": one <audio> of /audio.m4a, nothing else.
  /subs.html      "Subtitled Clip Test": a <video> of /plain.mp4 holding a
                  <track> of /subs.en.vtt (English); such a page has no duration.
  /chat.html      "Chat Replay Test": like /subs.html, plus a second <track>
                  of the language "live_chat" (/chat.live_chat.vtt), as a
                  stream's chat replay comes.
  /long.html      "Long Clip Test": one <video> of /long.mp4, a single file of
                  a few MB (noisy 256x144 video and audio), too big to sit in
                  the socket buffers, so a reader that stops stalls the server.
  /embeds.html    "Several Clips Test": three <video>s, of /plain.mp4,
                  /silent.mp4 (plain.mp4 without its audio) and /long.mp4,
                  which the engine reads as a playlist of three entries.
  /feed.xml?n=N   made per request: an RSS 2.0 podcast feed (itunes namespace)
                  titled "Test Feed N" of N items (1 <= N <= 20000, else 400):
                  item k has the title "Feed Entry k", the link /entry/k.html,
                  the guid "entry-k" (not a permalink) and itunes:duration 4.
                  &low=2,4,... makes those items link to /entry/k.html?low=1;
                  &title=T titles the feed T instead; &entries=T titles
                  item k "T k" and links it to /entry/k.html?title=T%20k;
                  &from=F numbers the items from F instead of 1.
  /podcast.xml?n=N   made per request: a podcast feed as the big hosts write
                  it, titled "Test Podcast N" (or &title=T): item k is
                  "Episode k", its enclosure the MP3 /episode/k.mp3, its guid
                  "quillow-ep-k-7d1e" (no link), with itunes:title,
                  itunes:episode, itunes:duration 00:00:04, itunes:image and
                  itunes:explicit. &guids=0 leaves the guids out.
  /episode/K.mp3  for any K from 1: the same 4-second MP3 of the tone.
  /feeds.xml?lists=L&n=N[&overlap=V]   made per request: a feed "Test Feeds"
                  whose L items are feeds themselves: item j, "Part j", links
                  to /feed.xml?n=N&from=F&title=Part%20j, where part j starts
                  V entries before the end of part j - 1 (default 0), so
                  that with an overlap the same entries come in two parts.
  /go?to=P        a 302 redirect to P, a path of this site with its query.
  /entry/K.html   made per request for any K from 1: like /titled.html titled
                  "Feed Entry K", or ?title=T. With ?low=1 its stream is /dash/low.mpd,
                  the same segments with the 256x144 video and the audio only.
  /paged/list?n=N&size=S   made per request: JSON {"id": "paged-N",
                  "title": "Paged List N", "count": N, "size": S}, read by the
                  engine plugin of tests/support/engine_plugins, which reads
                  the entries from
  /paged/page?n=N&size=S&p=P   made per request: page P (from 1) of that
                  list as a JSON array of up to S entries {"id": "entry-k",
                  "title": "Feed Entry k", "url": ".../entry/k.html",
                  "duration": 4}; a page past the end is []. Both take
                  &from=F (entries from F on; the list's id is then
                  "paged-N-from-F") and the list &title=T.
  /big.html       "Big File Test": one <video> of /big.mp4, which exists only
                  after /_control/bigfile (below) has made it.
  /thumb.jpg      a 160x90 JPEG;  /thumb-wide.jpg  a 640x90 JPEG;
  /thumb-hd.jpg   a 1280x720 JPEG, the size real sites send.
  /hdthumb.html   "Real Size Thumbnail Test": like /dash.html, thumbnail /thumb-hd.jpg.
  /joined.html    "Joined Pieces Test": JSON-LD pointing at /joined/manifest.mpd,
                  a DASH manifest whose one video stream (mp2t, no size given,
                  format id 0) is two MPEG-TS pieces encoded apart
                  (/joined/piece1.ts, piece2.ts; 2 s each, time stamps of both
                  from zero), and whose audio (format id 1) is /audio.m4a.
  /titled.html?title=T   made per request: like /dash.html (same manifest and
                  thumbnail), titled T exactly (any text, UTF-8 in the query).
                  With &subs=1 like /subs.html instead (one file, subtitles).
                  With &content=hls the stream is /hls/master.m3u8: one HLS
                  variant (320x180 video and audio, 2-second TS segments) and
                  an English subtitle playlist of two WebVTT pieces. With
                  &content=pieces it is /pieces.mpd: /plain.mp4 as one plain
                  file (format id 0) and an English WebVTT subtitle track in
                  two pieces (/hls/subs1.vtt, /hls/subs2.vtt). With
                  &content=audio12 (or audio24, audio48) it is
                  /hls/audioK-master.m3u8: one HLS variant of AAC audio alone
                  (mono, K kbit/s) in 2-second TS segments /hls/audioK-N.ts
                  that hold one audio frame per PES packet.
  /nan.html       "Not A Number Test": like /dash.html, and its JSON-LD gives
                  the rating "NaN", which the engine reads as a floating-point NaN.
  /signin.html    the members' sign-in page: sets the session cookie
                  member=<SESSION> (Path=/, a day long, so browsers keep it
                  on disk) and says "Signed in".
  /members/clip.html  "Members Clip Test": like /plain.html, its video is
                  /members/clip.mp4.
  /members/hls.html  "Members Stream Test": like /titled.html with
                  &content=hls, its stream /members/hls/master.m3u8.
                  Everything under /members/ answers 403 without the session
                  cookie.
  anything else   404.

Every file is served with Range support (206 + Content-Range) and keep-alive.
Pages made per request obey the missing and hold rules below, not the others.

Control API (plain GET requests; the answer is 200 with a short text body).
A "path" is an exact request path such as /plain.mp4; a path ending in "/"
(such as /dash/) applies to every path under it; no path means every path.
  /_control/throttle?rate=B[&path=P]   send at most B bytes/s (rate=0 removes)
  /_control/limit?bytes=N[&path=P]     serve nothing past byte N: a request that
                                       starts before N gets its headers and the
                                       bytes up to N, then the connection is cut;
                                       one that starts at or after N gets 503.
                                       bytes=-1 removes the limit.
  /_control/idle?seconds=S             drop a connection whose socket stays idle
                                       (no read/write progress) for S seconds;
                                       0 means never (the default)
  /_control/sendbuffer?bytes=N         send buffer (SO_SNDBUF) of new
                                       connections; 0: the system's (default)
  /_control/lengths?send=0[&path=P]    send no length: no Content-Length, no
                                       total in Content-Range; the connection
                                       closes after the body (send=1 undoes)
  /_control/bigfile?bytes=N            make /big.mp4 of N bytes: /long.mp4 with
                                       an MP4 free box of zeros after it, so
                                       a valid file of any size, made at once
  /_control/drops?path=P               number of transfers of P that the idle
                                       rule cut off mid-body (text)
  /_control/count?path=P               number of requests for P so far (text)
  /_control/size?path=P                size of the file served at P, in bytes
                                       (-1 when there is none)
  /_control/counts                     all request counts, as JSON
  /_control/transfer?path=P            the last transfer of P as JSON: when its
                                       request came and when its last byte
                                       went, in seconds of the system's
                                       monotonic clock (CLOCK_MONOTONIC)
  /_control/missing?path=P&on=1|0      while on, P answers 404 (pages made
                                       per request too)
  /_control/hold?path=P[&after=K][&on=0]   requests for P wait unanswered,
                                       but for the next K (default 0), until
                                       on=0 or a reset releases them
  /_control/inflight?path=P            transfers of P in flight now (text)
  /_control/peak?path=P                the most transfers of P in flight at
                                       one time since the last reset (text).
                                       A transfer is in flight from its
                                       request, held or not, until just before
                                       its last byte is sent (or it is cut), an
                                       error answer (4xx, 5xx) until just before
                                       its headers end, so a request made once
                                       another one is done never counts
                                       together with it
  /_control/connections?path=P         connections open now whose last
                                       request was for P (text); the site
                                       counts one as closed once it has
                                       let go of its socket
  /_control/reset                      remove every throttle, limit, idle time,
                                       send buffer size, length, missing and
                                       hold rule (releasing held requests);
                                       zero counts and drops; peaks become the
                                       number in flight then
  /_control/stop                       stop the server
Control requests are not counted.
"""

import argparse
import hashlib
import html
import http.cookies
import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'support'))
import serverlife  # noqa: E402  (tests/support/serverlife.py)

DURATION = 4  # seconds of media
MEMBER_COOKIE = 'member'
SESSION = 'quillow-test-session-5f2c'  # what /signin.html sets; tests write it into cookies files too

PAGES = {
    '/dash.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Harbor Lights Test</title>
<script type="application/ld+json">
{{"@context": "https://schema.org", "@type": "VideoObject",
  "name": "Harbor Lights Test", "description": "A test pattern with a tone.",
  "duration": "PT{duration}S", "uploadDate": "2021-05-01",
  "thumbnailUrl": "{base}/thumb.jpg",
  "contentUrl": "{base}/dash/manifest.mpd"}}
</script></head>
<body><h1>Harbor Lights Test</h1></body></html>
''',
    '/nan.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Not A Number Test</title>
<script type="application/ld+json">
{{"@context": "https://schema.org", "@type": "VideoObject",
  "name": "Not A Number Test", "duration": "PT{duration}S", "uploadDate": "2021-05-01",
  "thumbnailUrl": "{base}/thumb.jpg", "contentUrl": "{base}/dash/manifest.mpd",
  "aggregateRating": {{"@type": "AggregateRating", "ratingValue": "NaN"}}}}
</script></head>
<body><h1>Not A Number Test</h1></body></html>
''',
    '/plain.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Plain Clip Test</title></head>
<body><video controls poster="{base}/thumb.jpg" src="{base}/plain.mp4"></video></body></html>
''',
    '/audio.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Tone Only Test</title></head>
<body><audio controls src="{base}/audio.m4a"></audio></body></html>
''',
    '/subs.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Subtitled Clip Test</title></head>
<body><video controls poster="{base}/thumb.jpg">
<source src="{base}/plain.mp4" type="video/mp4">
<track kind="subtitles" src="{base}/subs.en.vtt" srclang="en" label="English">
</video></body></html>
''',
    '/chat.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Chat Replay Test</title></head>
<body><video controls poster="{base}/thumb.jpg">
<source src="{base}/plain.mp4" type="video/mp4">
<track kind="subtitles" src="{base}/subs.en.vtt" srclang="en" label="English">
<track kind="subtitles" src="{base}/chat.live_chat.vtt" srclang="live_chat" label="Live chat">
</video></body></html>
''',
    '/long.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Long Clip Test</title></head>
<body><video controls poster="{base}/thumb.jpg" src="{base}/long.mp4"></video></body></html>
''',
    '/joined.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Joined Pieces Test</title>
<script type="application/ld+json">
{{"@context": "https://schema.org", "@type": "VideoObject",
  "name": "Joined Pieces Test", "duration": "PT{duration}S", "uploadDate": "2021-05-01",
  "thumbnailUrl": "{base}/thumb.jpg", "contentUrl": "{base}/joined/manifest.mpd"}}
</script></head>
<body><h1>Joined Pieces Test</h1></body></html>
''',
    '/hdthumb.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Real Size Thumbnail Test</title>
<script type="application/ld+json">
{{"@context": "https://schema.org", "@type": "VideoObject",
  "name": "Real Size Thumbnail Test", "duration": "PT{duration}S", "uploadDate": "2021-05-01",
  "thumbnailUrl": "{base}/thumb-hd.jpg", "contentUrl": "{base}/dash/manifest.mpd"}}
</script></head>
<body><h1>Real Size Thumbnail Test</h1></body></html>
''',
    '/webpthumb.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>WebP Cover Test</title>
<script type="application/ld+json">
{{"@context": "https://schema.org", "@type": "VideoObject",
  "name": "WebP Cover Test", "duration": "PT{duration}S", "uploadDate": "2021-05-01",
  "thumbnailUrl": "{base}/thumb-hd.webp", "contentUrl": "{base}/dash/manifest.mpd"}}
</script></head>
<body><h1>WebP Cover Test</h1></body></html>
''',
    '/bilingual.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Two Languages Test</title></head>
<body><video controls poster="{base}/thumb.jpg">
<source src="{base}/plain.mp4" type="video/mp4">
<track kind="subtitles" src="{base}/subs.en.vtt" srclang="en" label="English">
<track kind="subtitles" src="{base}/subs.de.vtt" srclang="de" label="Deutsch">
</video></body></html>
''',
    '/members/clip.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Members Clip Test</title></head>
<body><video controls poster="{base}/thumb.jpg" src="{base}/members/clip.mp4"></video></body></html>
''',
    '/members/hls.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Members Stream Test</title>
<script type="application/ld+json">
{{"@context": "https://schema.org", "@type": "VideoObject",
  "name": "Members Stream Test", "duration": "PT{duration}S", "uploadDate": "2021-05-01",
  "thumbnailUrl": "{base}/thumb.jpg", "contentUrl": "{base}/members/hls/master.m3u8"}}
</script></head>
<body><h1>Members Stream Test</h1></body></html>
''',
    '/signin.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Signed in</title></head>
<body><h1>Signed in</h1></body></html>
''',
    '/embeds.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Several Clips Test</title></head>
<body>
<video controls poster="{base}/thumb.jpg" src="{base}/plain.mp4"></video>
<video controls poster="{base}/thumb.jpg" src="{base}/silent.mp4"></video>
<video controls poster="{base}/thumb.jpg" src="{base}/long.mp4"></video>
</body></html>
''',
    '/big.html': '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Big File Test</title></head>
<body><video controls poster="{base}/thumb.jpg" src="{base}/big.mp4"></video></body></html>
''',
}

# Made per request from its query, so a test can pick any title.
TITLED_PAGE = '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title>
<script type="application/ld+json">
{ld}
</script></head>
<body><h1>{title}</h1></body></html>
'''

TITLED_SUBS_PAGE = '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title></head>
<body><video controls poster="{base}/thumb.jpg">
<source src="{base}/plain.mp4" type="video/mp4">
<track kind="subtitles" src="{base}/subs.en.vtt" srclang="en" label="English">
</video></body></html>
'''


# A page without a video: whatever its address says, the engine finds nothing on it.
NOTHING_PAGE = ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Members Tour</title></head>\n'
                '<body><p>Nothing to watch on this page.</p></body></html>\n')


def titled_page(base, title, subs, content='dash'):
    if subs:
        return TITLED_SUBS_PAGE.format(title=html.escape(title), base=base)
    content = {'hls': f'{base}/hls/master.m3u8', 'pieces': f'{base}/pieces.mpd',
               'low': f'{base}/dash/low.mpd',
               **{f'audio{k}': f'{base}/hls/audio{k}-master.m3u8' for k in HLS_AUDIO_KBPS}
               }.get(content, f'{base}/dash/manifest.mpd')
    ld = json.dumps({'@context': 'https://schema.org', '@type': 'VideoObject', 'name': title,
                     'duration': f'PT{DURATION}S', 'uploadDate': '2021-05-01',
                     'thumbnailUrl': f'{base}/thumb.jpg', 'contentUrl': content})
    return TITLED_PAGE.format(title=html.escape(title), ld=ld.replace('</', '<\\/'))


# Two pieces of video encoded apart, each with time stamps from zero, joined
# byte for byte by the engine as it joins any segmented stream; the audio is
# one plain m4a file. Merging them makes ffmpeg complain about the join
# (corrupt packet, time stamps going back) and still write a good file.
JOINED_MPD = '''<?xml version="1.0" encoding="utf-8"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" profiles="urn:mpeg:dash:profile:full:2011"
     type="static" mediaPresentationDuration="PT{duration}S" minBufferTime="PT2S">
 <Period id="0" start="PT0S">
  <AdaptationSet id="0" contentType="video" mimeType="video/mp2t">
   <Representation id="0" bandwidth="300000" codecs="avc1.42c00d">
    <SegmentList timescale="1" duration="{half}">
     <SegmentURL media="piece1.ts"/>
     <SegmentURL media="piece2.ts"/>
    </SegmentList>
   </Representation>
  </AdaptationSet>
  <AdaptationSet id="1" contentType="audio" mimeType="audio/mp4">
   <Representation id="1" bandwidth="64000" codecs="mp4a.40.2" audioSamplingRate="44100">
    <BaseURL>{base}/audio.m4a</BaseURL>
   </Representation>
  </AdaptationSet>
 </Period>
</MPD>
'''

# HLS: one variant of video and audio in 2-second TS segments, and an
# English subtitle track that is itself a playlist of two WebVTT pieces, so
# the engine fetches it in fragments.
HLS_MASTER = '''#EXTM3U
#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID="subs",NAME="English",LANGUAGE="en",DEFAULT=NO,AUTOSELECT=YES,URI="subs.m3u8"
#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=320x180,CODECS="avc1.42c00d,mp4a.40.2",SUBTITLES="subs"
video.m3u8
'''

# HLS audio alone at low bit rates, in 2-second TS segments that carry each
# AAC frame in a PES packet of its own, as live packagers write it: the TS
# packets then hold more headers and padding than sound, and a remux to MP4
# keeps only half to three quarters of the bytes.
HLS_AUDIO_KBPS = (12, 24, 48)
HLS_AUDIO_MASTER = '''#EXTM3U
#EXT-X-STREAM-INF:BANDWIDTH={bandwidth},CODECS="mp4a.40.2"
audio{kbps}.m3u8
'''

HLS_SUBS = '''#EXTM3U
#EXT-X-VERSION:3
#EXT-X-TARGETDURATION:{half}
#EXT-X-MEDIA-SEQUENCE:0
#EXT-X-PLAYLIST-TYPE:VOD
#EXTINF:{half}.000,
subs1.vtt
#EXTINF:{half}.000,
subs2.vtt
#EXT-X-ENDLIST
'''

# DASH: the whole clip as one plain file, and an English subtitle track in
# two WebVTT pieces (those of the HLS page), fetched in fragments.
PIECES_MPD = '''<?xml version="1.0" encoding="utf-8"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" profiles="urn:mpeg:dash:profile:full:2011"
     type="static" mediaPresentationDuration="PT{duration}S" minBufferTime="PT2S">
 <Period id="0" start="PT0S">
  <AdaptationSet id="0" contentType="video" mimeType="video/mp4">
   <Representation id="0" bandwidth="300000" codecs="avc1.42c00d,mp4a.40.2" width="320" height="180">
    <BaseURL>{base}/plain.mp4</BaseURL>
   </Representation>
  </AdaptationSet>
  <AdaptationSet id="1" contentType="text" mimeType="text/vtt" lang="en">
   <Representation id="1" bandwidth="100">
    <SegmentList timescale="1" duration="{half}">
     <SegmentURL media="{base}/hls/subs1.vtt"/>
     <SegmentURL media="{base}/hls/subs2.vtt"/>
    </SegmentList>
   </Representation>
  </AdaptationSet>
 </Period>
</MPD>
'''

VTT = '''WEBVTT

00:00:00.000 --> 00:00:02.000
Hello from the harbor.

00:00:02.000 --> 00:00:04.000
Goodbye from the harbor.
'''

CONTENT_TYPES = {
    '.html': 'text/html; charset=utf-8', '.mpd': 'application/dash+xml',
    '.m4s': 'video/iso.segment', '.ts': 'video/mp2t', '.m3u8': 'application/vnd.apple.mpegurl', '.mp4': 'video/mp4', '.m4a': 'audio/mp4',
    '.mp3': 'audio/mpeg',
    '.jpg': 'image/jpeg', '.webp': 'image/webp', '.vtt': 'text/vtt; charset=utf-8',
}


FFMPEG = ['ffmpeg', '-hide_banner', '-loglevel', 'error', '-y']


def ffmpeg(*args):
    subprocess.run([*FFMPEG, *args], check=True, stdin=subprocess.DEVNULL)


def make_media(root):
    d = str(DURATION)
    video = ['-f', 'lavfi', '-i', f'testsrc=size=640x360:rate=25:duration={d}']
    tone = ['-f', 'lavfi', '-i', f'sine=frequency=440:sample_rate=44100:duration={d}']
    h264 = ['-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-g', '25',
            '-keyint_min', '25', '-sc_threshold', '0']
    # Noise defeats compression, so a few seconds make a few MB; the encoder
    # runs beside the other jobs so the site starts hardly later.
    long_job = subprocess.Popen([*FFMPEG, '-f', 'lavfi', '-i', f'testsrc=size=256x144:rate=25:duration={d}',
                                 *tone, '-vf', 'noise=alls=60:allf=t+u', '-c:v', 'mpeg4', '-q:v', '1',
                                 '-c:a', 'aac', '-b:a', '64k', '-movflags', '+faststart',
                                 os.path.join(root, 'long.mp4')], stdin=subprocess.DEVNULL)
    try:
        make_short_media(root, video, tone, h264)
    except BaseException:
        long_job.kill()
        long_job.wait()
        raise
    if long_job.wait() != 0:
        raise subprocess.CalledProcessError(long_job.returncode, 'ffmpeg long.mp4')


def make_short_media(root, video, tone, h264):
    os.makedirs(os.path.join(root, 'dash'))
    ffmpeg(*video, *tone, '-map', '0:v', '-map', '0:v', '-map', '0:v', '-map', '1:a', *h264,
           '-s:v:0', '256x144', '-s:v:1', '426x240', '-s:v:2', '640x360',
           '-b:v:0', '100k', '-b:v:1', '200k', '-b:v:2', '400k',
           '-c:a', 'aac', '-b:a', '64k', '-seg_duration', '1', '-use_template', '1',
           '-use_timeline', '1', '-adaptation_sets', 'id=0,streams=v id=1,streams=a',
           '-f', 'dash', os.path.join(root, 'dash', 'manifest.mpd'))
    ffmpeg(*video, *tone, *h264, '-s', '320x180', '-c:a', 'aac', '-b:a', '64k',
           '-movflags', '+faststart', os.path.join(root, 'plain.mp4'))
    ffmpeg('-i', os.path.join(root, 'plain.mp4'), '-an', '-c', 'copy', '-movflags', '+faststart',
           os.path.join(root, 'silent.mp4'))
    write_low_manifest(os.path.join(root, 'dash'))
    os.makedirs(os.path.join(root, 'members'))
    shutil.copyfile(os.path.join(root, 'plain.mp4'), os.path.join(root, 'members', 'clip.mp4'))
    ffmpeg(*tone, '-c:a', 'aac', '-b:a', '64k', os.path.join(root, 'audio.m4a'))
    ffmpeg(*tone, '-c:a', 'libmp3lame', '-b:a', '64k', os.path.join(root, 'episode.mp3'))
    ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=160x90:duration=1', '-frames:v', '1',
           os.path.join(root, 'thumb.jpg'))
    ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=640x90:duration=1', '-frames:v', '1',
           os.path.join(root, 'thumb-wide.jpg'))
    ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=1280x720:duration=1', '-frames:v', '1',
           os.path.join(root, 'thumb-hd.jpg'))
    ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=1280x720:duration=1', '-frames:v', '1',
           os.path.join(root, 'thumb-hd.webp'))
    for name in ('subs.en.vtt', 'chat.live_chat.vtt'):
        with open(os.path.join(root, name), 'w', encoding='utf-8') as f:
            f.write(VTT)
    sponsored = str(SPONSORED['qsponsortst']['duration'])
    ffmpeg('-f', 'lavfi', '-i', f'testsrc=size=320x180:rate=25:duration={sponsored}', '-f', 'lavfi', '-i',
           f'sine=frequency=440:sample_rate=44100:duration={sponsored}', *h264, '-c:a', 'aac', '-b:a', '64k',
           '-movflags', '+faststart', os.path.join(root, 'sponsored.mp4'))
    with open(os.path.join(root, 'subs.de.vtt'), 'w', encoding='utf-8') as f:
        f.write(VTT.replace('Hello from the harbor.', 'Hallo vom Hafen.').replace('Goodbye from the harbor.', 'Auf Wiedersehen.'))
    os.makedirs(os.path.join(root, 'hls'))
    ffmpeg(*video, *tone, *h264, '-s', '320x180', '-c:a', 'aac', '-b:a', '64k', '-f', 'hls',
           '-hls_time', str(DURATION // 2), '-hls_playlist_type', 'vod',
           '-hls_segment_filename', os.path.join(root, 'hls', 'video%d.ts'), os.path.join(root, 'hls', 'video.m3u8'))
    cues = VTT.split('\n\n')
    for n, cue in enumerate(cues[1:], 1):
        with open(os.path.join(root, 'hls', f'subs{n}.vtt'), 'w', encoding='utf-8') as f:
            f.write(cues[0] + '\n\n' + cue)
    with open(os.path.join(root, 'hls', 'master.m3u8'), 'w', encoding='utf-8') as f:
        f.write(HLS_MASTER)
    with open(os.path.join(root, 'hls', 'subs.m3u8'), 'w', encoding='utf-8') as f:
        f.write(HLS_SUBS.format(half=DURATION // 2))
    shutil.copytree(os.path.join(root, 'hls'), os.path.join(root, 'members', 'hls'))
    for kbps in HLS_AUDIO_KBPS:
        ffmpeg(*tone, '-c:a', 'aac', '-b:a', f'{kbps}k', '-f', 'hls', '-hls_time', str(DURATION // 2),
               '-hls_playlist_type', 'vod', '-hls_ts_options', 'pes_payload_size=0',
               '-hls_segment_filename', os.path.join(root, 'hls', f'audio{kbps}-%d.ts'),
               os.path.join(root, 'hls', f'audio{kbps}.m3u8'))
        with open(os.path.join(root, 'hls', f'audio{kbps}-master.m3u8'), 'w', encoding='utf-8') as f:
            f.write(HLS_AUDIO_MASTER.format(bandwidth=kbps * 1000, kbps=kbps))
    os.makedirs(os.path.join(root, 'joined'))
    half = str(DURATION // 2)
    for piece in ('piece1.ts', 'piece2.ts'):
        ffmpeg('-f', 'lavfi', '-i', f'testsrc=size=320x180:rate=25:duration={half}', *h264,
               '-f', 'mpegts', os.path.join(root, 'joined', piece))


def write_low_manifest(folder):
    """dash/low.mpd: the manifest with only its 144-line video and its audio,
    beside it so that it names the same segment files."""
    with open(os.path.join(folder, 'manifest.mpd'), encoding='utf-8') as f:
        text = f.read()
    text = re.sub(r'\s*<Representation id="[12]".*?</Representation>', '', text, flags=re.S)
    text = text.replace('maxWidth="640" maxHeight="360"', 'maxWidth="256" maxHeight="144"')
    with open(os.path.join(folder, 'low.mpd'), 'w', encoding='utf-8') as f:
        f.write(text)


MAX_ENTRIES = 20000

FEED = '''<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd">
<channel>
<title>{title}</title>
<link>{base}/feed.xml</link>
<description>Entries of the test site.</description>
<itunes:author>Quillow Tests</itunes:author>
{items}</channel>
</rss>
'''

FEED_ITEM = '''<item>
<title>{title}</title>
<link>{link}</link>
<guid isPermaLink="false">entry-{k}</guid>
<itunes:duration>{duration}</itunes:duration>
</item>
'''


def query_int(query, name, default=None):
    try:
        return int(query.get(name, [default])[0])
    except (TypeError, ValueError):
        return None


# Videos the site's SponsorBlock API knows: id, its length and its one
# sponsor segment. The engine asks for them only of YouTube videos, so the
# plugin testsite_sponsored.py presents /sponsored/ID.html as one.
SPONSORED = {'qsponsortst': {'duration': 8, 'segment': [3.0, 5.0], 'category': 'sponsor'}}


def skip_segments(path, query):
    """/api/skipSegments/PREFIX, as SponsorBlock answers it: every known video
    whose id's SHA-256 starts with PREFIX, with its segments of the
    categories asked for; 404 when there are none."""
    prefix = path.rsplit('/', 1)[1].lower()
    try:
        categories = json.loads(query.get('categories', ['["sponsor"]'])[0])
    except ValueError:
        return 400, 'categories is a JSON list\n', 'text/plain'
    answer = []
    for video, known in SPONSORED.items():
        digest = hashlib.sha256(video.encode('ascii')).hexdigest()
        if not prefix or not digest.startswith(prefix) or known['category'] not in categories:
            continue
        answer.append({'videoID': video, 'hash': digest, 'segments': [{
            'category': known['category'], 'actionType': 'skip', 'segment': known['segment'],
            'UUID': hashlib.sha256(b'segment ' + video.encode('ascii')).hexdigest(), 'videoDuration': known['duration'],
            'locked': 1, 'votes': 12, 'description': ''}]})
    return (200, json.dumps(answer), 'application/json') if answer else (404, 'Not Found', 'text/plain')


def feed_item(base, k, low, title):
    """Item k of the feed; a title of its own goes to its page too."""
    query = ([('low', '1')] if low else []) + ([('title', title)] if title else [])
    link = f'{base}/entry/{k}.html' + ('?' + urllib.parse.urlencode(query) if query else '')
    return FEED_ITEM.format(k=k, title=html.escape(title or f'Feed Entry {k}', quote=False),
                            link=html.escape(link, quote=False), duration=DURATION)


def feed_xml(base, query):
    """The podcast feed of /feed.xml, or None when n is out of range."""
    n, first = query_int(query, 'n'), query_int(query, 'from', 1)
    if n is None or not 1 <= n <= MAX_ENTRIES or first is None or first < 1:
        return None
    low = {int(k) for k in query.get('low', [''])[0].split(',') if k.strip().isdigit()}
    title = query.get('title', [f'Test Feed {n}'])[0]
    named = query.get('entries', [None])[0]
    items = ''.join(feed_item(base, k, k in low, f'{named} {k}' if named else None)
                    for k in range(first, first + n))
    return FEED.format(title=html.escape(title, quote=False), base=base, items=items)


PODCAST = '''<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd"
     xmlns:content="http://purl.org/rss/1.0/modules/content/">
<channel>
<title>{title}</title>
<link>{base}/podcast.html</link>
<language>en</language>
<description>Episodes of the test site.</description>
<itunes:author>Quillow Tests</itunes:author>
<itunes:image href="{base}/thumb.jpg"/>
<itunes:category text="Technology"/>
<itunes:explicit>false</itunes:explicit>
<itunes:type>episodic</itunes:type>
{items}</channel>
</rss>
'''

PODCAST_ITEM = '''<item>
<title>Episode {k}</title>
<itunes:title>Episode {k}</itunes:title>
<itunes:episode>{k}</itunes:episode>
<itunes:episodeType>full</itunes:episodeType>
<description>The tone, part {k}.</description>
<pubDate>Mon, 03 May 2021 08:00:00 +0000</pubDate>
<enclosure url="{base}/episode/{k}.mp3" length="{size}" type="audio/mpeg"/>
{guid}<itunes:duration>00:00:0{duration}</itunes:duration>
<itunes:image href="{base}/thumb.jpg"/>
<itunes:explicit>false</itunes:explicit>
</item>
'''


def podcast_xml(base, query, episode_size):
    """The podcast of /podcast.xml, or None when n is out of range."""
    n = query_int(query, 'n')
    if n is None or not 1 <= n <= MAX_ENTRIES:
        return None
    title = query.get('title', [f'Test Podcast {n}'])[0]
    guids = query.get('guids') != ['0']
    items = ''.join(PODCAST_ITEM.format(
        k=k, base=base, size=episode_size, duration=DURATION,
        guid=f'<guid isPermaLink="false">quillow-ep-{k}-7d1e</guid>\n' if guids else '') for k in range(1, n + 1))
    return PODCAST.format(title=html.escape(title, quote=False), base=base, items=items)


FEEDS_ITEM = '''<item>
<title>Part {j}</title>
<link>{link}</link>
<guid isPermaLink="false">part-{j}</guid>
</item>
'''


def feeds_xml(base, query):
    """The feed of feeds of /feeds.xml, or None when its query is out of range."""
    lists, n, overlap = query_int(query, 'lists'), query_int(query, 'n'), query_int(query, 'overlap', 0)
    if None in (lists, n, overlap) or not 1 <= lists <= 100 or not 1 <= n <= MAX_ENTRIES or not 0 <= overlap < n:
        return None
    items = ''
    for j in range(1, lists + 1):
        query = urllib.parse.urlencode([('n', n), ('from', 1 + (j - 1) * (n - overlap)), ('title', f'Part {j}')])
        items += FEEDS_ITEM.format(j=j, link=html.escape(f'{base}/feed.xml?{query}', quote=False))
    return FEED.format(title='Test Feeds', base=base, items=items)


def paged_answer(base, path, query):
    """/paged/list and /paged/page as JSON, or None when the query is out of
    range. Pages count from 1; one past the last is an empty list."""
    n, size = query_int(query, 'n'), query_int(query, 'size')
    if n is None or size is None or not 1 <= n <= MAX_ENTRIES or size < 1:
        return None
    first = query_int(query, 'from', 1)
    if first is None or first < 1:
        return None
    if path == '/paged/list':
        return json.dumps({'id': f'paged-{n}' + (f'-from-{first}' if first > 1 else ''),
                           'title': query.get('title', [f'Paged List {n}'])[0], 'count': n, 'size': size})
    page = query_int(query, 'p')
    if page is None or page < 1:
        return None
    last = first - 1 + n
    first += (page - 1) * size
    return json.dumps([{'id': f'entry-{k}', 'title': f'Feed Entry {k}', 'url': f'{base}/entry/{k}.html',
                        'duration': DURATION} for k in range(first, min(first + size, last + 1))])


def make_big_file(root, size):
    """/big.mp4 of `size` bytes: long.mp4 followed by a free box of zeros.

    The zeros are a hole in a sparse file, so even hundreds of MB take no
    time and no disk to make, and reading them costs no disk either."""
    with open(os.path.join(root, 'long.mp4'), 'rb') as f:
        media = f.read()
    padding = size - len(media)
    if padding < 8 or padding >= 2 ** 32:
        raise ValueError('size out of range')
    path = os.path.join(root, 'big.mp4')
    with open(path + '.tmp', 'wb') as f:
        f.write(media)
        f.write(padding.to_bytes(4, 'big') + b'free')
        f.truncate(size)
    os.replace(path + '.tmp', path)


def write_pages(root, base):
    # Pages are plain files like the media, so throttles and limits apply to them too.
    for path, text in PAGES.items():
        with open(os.path.join(root, path.lstrip('/')), 'w', encoding='utf-8') as f:
            f.write(text.format(base=base, duration=DURATION))
    with open(os.path.join(root, 'pieces.mpd'), 'w', encoding='utf-8') as f:
        f.write(PIECES_MPD.format(base=base, duration=DURATION, half=DURATION // 2))
    with open(os.path.join(root, 'joined', 'manifest.mpd'), 'w', encoding='utf-8') as f:
        f.write(JOINED_MPD.format(base=base, duration=DURATION, half=DURATION // 2))


class Rules:
    """Throttles, limits and counters, shared by all request threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.released = threading.Condition(self.lock)
        self.inflight = {}  # kept across resets: those transfers are still going
        self.connections = {}  # open connection -> the path of its last request (None before one)
        self.reset()

    def reset(self):
        with getattr(self, 'lock'):
            self.throttle = {}
            self.limit = {}
            self.counts = {}
            self.drops = {}
            self.transfers = {}
            self.idle = 0.0
            self.send_buffer = 0
            self.no_length = {}
            self.missing = {}
            self.held = {}
            self.peaks = dict(self.inflight)
            self.released.notify_all()

    @staticmethod
    def _rule(table, path):
        """The key of the rule of `table` that applies to `path`, or None."""
        if path in table:
            return path
        folders = [key for key in table if key.endswith('/') and path.startswith(key)]
        if folders:
            return max(folders, key=len)
        return '*' if '*' in table else None

    @classmethod
    def _match(cls, table, path):
        key = cls._rule(table, path)
        return None if key is None else table[key]

    @staticmethod
    def _keys(path):
        """Every control path that covers `path`: itself, each folder above
        it and "*"."""
        return {'*', path, *(path[:i + 1] for i, c in enumerate(path) if c == '/')}

    def lookup(self, path):
        with self.lock:
            return self._match(self.throttle, path), self._match(self.limit, path), self.idle

    def sends_length(self, path):
        with self.lock:
            return not self._match(self.no_length, path)

    def is_missing(self, path):
        with self.lock:
            return bool(self._match(self.missing, path))

    def wait_while_held(self, path):
        with self.lock:
            key = self._rule(self.held, path)
            if key is not None and self.held[key] > 0:
                self.held[key] -= 1  # one of the requests let through before the hold
                return
            self.released.wait_for(lambda: self._rule(self.held, path) is None)

    def count(self, path):
        with self.lock:
            self.counts[path] = self.counts.get(path, 0) + 1

    def began(self, path):
        with self.lock:
            for key in self._keys(path):
                self.inflight[key] = self.inflight.get(key, 0) + 1
                self.peaks[key] = max(self.peaks.get(key, 0), self.inflight[key])

    def ended(self, path):
        with self.lock:
            for key in self._keys(path):
                self.inflight[key] -= 1

    def connected(self, handler, path=None):
        with self.lock:
            self.connections[handler] = path

    def disconnected(self, handler):
        with self.lock:
            self.connections.pop(handler, None)

    def open_connections(self, path):
        with self.lock:
            return sum(1 for last in self.connections.values() if last is not None and path in self._keys(last))

    def transferred(self, path, start, end):
        with self.lock:
            self.transfers[path] = {'start': start, 'end': end}

    def dropped(self, path):
        with self.lock:
            self.drops[path] = self.drops.get(path, 0) + 1


RULES = Rules()


def stop_at(end, limit):
    """Where a transfer that should end after byte `end` stops under `limit`."""
    return end + 1 if limit is None else min(end + 1, limit)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    server_version = 'QuillowTestSite/1.0'
    flight = None  # the path of the transfer in flight, until it has landed

    def log_message(self, fmt, *args):  # keep the test output clean
        pass

    def setup(self):
        super().setup()
        RULES.connected(self)
        idle = RULES.lookup('')[2]
        self.connection.settimeout(idle or None)
        with RULES.lock:
            send_buffer = RULES.send_buffer
        if send_buffer:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, send_buffer)

    def finish(self):
        try:
            super().finish()  # may fail to flush to a reader that is gone
        finally:
            RULES.disconnected(self)

    def do_HEAD(self):
        self.handle_get(head=True)

    def do_GET(self):
        self.handle_get(head=False)

    def handle_get(self, head):
        parsed = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(parsed.path)
        if path.startswith('/_control/'):
            return self.control(path[len('/_control/'):], urllib.parse.parse_qs(parsed.query))
        RULES.count(path)
        RULES.connected(self, path)
        self.flight = path
        RULES.began(path)
        try:
            RULES.wait_while_held(path)
            self.answer(path, urllib.parse.parse_qs(parsed.query), head)
        finally:
            self.land()

    def land(self):
        """Ends this transfer in the in-flight figures, once."""
        if self.flight is not None:
            RULES.ended(self.flight)
            self.flight = None

    def answer(self, path, query, head):
        if RULES.is_missing(path):
            return self.send_bytes(404, b'Not found\n', 'text/plain', head)
        if path == '/signin.html':
            with open(os.path.join(self.server.media_root, 'signin.html'), 'rb') as f:
                body = f.read()
            return self.send_bytes(200, body, CONTENT_TYPES['.html'], head,
                                   cookie=f'{MEMBER_COOKIE}={SESSION}; Path=/; Max-Age=86400')
        made = self.made_per_request(path, query)
        if made is not None:
            status, body, ctype = made
            return self.send_bytes(status, body.encode('utf-8'), ctype, head)
        if path == '/go':
            return self.redirect(query.get('to', [''])[0], head)
        self.request_time = time.monotonic()
        if re.fullmatch(r'/episode/[1-9][0-9]*\.mp3', path):
            return self.send_file(path, os.path.join(self.server.media_root, 'episode.mp3'), head)
        if path.startswith('/members/') and not self.signed_in():
            return self.send_bytes(403, b'Members only: sign in first\n', 'text/plain', head)
        file = os.path.normpath(os.path.join(self.server.media_root, path.lstrip('/')))
        if not file.startswith(self.server.media_root + os.sep) or not os.path.isfile(file):
            return self.send_bytes(404, b'Not found\n', 'text/plain', head)
        self.send_file(path, file, head)

    def made_per_request(self, path, query):
        """(status, text, content type) of a page made from its query, or
        None for a path that is no such page."""
        base = self.server.base
        if path == '/titled.html':
            return 200, titled_page(base, query.get('title', [''])[0], query.get('subs') == ['1'],
                                    query.get('content', ['dash'])[0]), CONTENT_TYPES['.html']
        entry = re.fullmatch(r'/entry/([1-9][0-9]*)\.html', path)
        if entry:
            return 200, titled_page(base, query.get('title', [f'Feed Entry {entry.group(1)}'])[0], False,
                                    'low' if query.get('low') == ['1'] else 'dash'), CONTENT_TYPES['.html']
        if path == '/feed.xml':
            feed = feed_xml(base, query)
            if feed is None:
                return 400, f'n must be 1 to {MAX_ENTRIES}\n', 'text/plain'
            return 200, feed, 'application/rss+xml; charset=utf-8'
        status = re.fullmatch(r'/status/([1-5][0-9][0-9])(/.*)?', path)
        if status:
            return int(status.group(1)), f'The site answers {status.group(1)}\n', 'text/plain'
        if path.startswith('/nothing/'):
            return 200, NOTHING_PAGE, CONTENT_TYPES['.html']
        if path == '/podcast.xml':
            feed = podcast_xml(base, query, os.path.getsize(os.path.join(self.server.media_root, 'episode.mp3')))
            if feed is None:
                return 400, f'n must be 1 to {MAX_ENTRIES}\n', 'text/plain'
            return 200, feed, 'application/rss+xml; charset=utf-8'
        if path == '/feeds.xml':
            feed = feeds_xml(base, query)
            if feed is None:
                return 400, 'lists must be 1 to 100, n 1 to %d, overlap below n\n' % MAX_ENTRIES, 'text/plain'
            return 200, feed, 'application/rss+xml; charset=utf-8'
        if path.startswith('/api/skipSegments/'):
            return skip_segments(path, query)
        if path in ('/paged/list', '/paged/page'):
            answer = paged_answer(base, path, query)
            if answer is None:
                return 400, f'n must be 1 to {MAX_ENTRIES}, size and p at least 1\n', 'text/plain'
            return 200, answer, 'application/json'
        return None

    def redirect(self, to, head):
        # Only to a path of this site: the tests contact nothing else.
        if not to.startswith('/') or to.startswith('//'):
            return self.send_bytes(400, b'to must be a path of this site\n', 'text/plain', head)
        self.send_response(302)
        self.send_header('Location', self.server.base + to)
        self.send_header('Content-Length', '0')
        self.land()
        self.end_headers()

    def signed_in(self):
        jar = http.cookies.SimpleCookie()
        try:
            jar.load(self.headers.get('Cookie') or '')
        except http.cookies.CookieError:
            return False
        return MEMBER_COOKIE in jar and jar[MEMBER_COOKIE].value == SESSION

    def send_bytes(self, status, body, ctype, head=False, cookie=None):
        self.send_response(status)
        if cookie:
            self.send_header('Set-Cookie', cookie)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        # A reader may go on at an error's status alone, its body unread.
        if head or not body or status >= 400:
            self.land()
        self.end_headers()
        if not head:
            self.send_last(body)

    def send_last(self, data):
        """Sends the end of a body. The transfer stops counting as in flight
        just before its last byte goes: the reader cannot have it before, so
        a transfer that it starts once this one is done is never counted
        together with this one."""
        if data:
            self.wfile.write(data[:-1])
        self.land()
        self.wfile.write(data[-1:])

    def parse_range(self, size):
        header = self.headers.get('Range')
        if not header or not header.startswith('bytes='):
            return None
        first, _, last = header[len('bytes='):].split(',')[0].strip().partition('-')
        try:
            if first == '':
                start = max(0, size - int(last))
                end = size - 1
            else:
                start = int(first)
                end = min(int(last), size - 1) if last else size - 1
        except ValueError:
            return None
        return (start, end)

    def send_file(self, path, file, head):
        size = os.path.getsize(file)
        ctype = CONTENT_TYPES.get(os.path.splitext(file)[1], 'application/octet-stream')
        rng = self.parse_range(size)
        if rng and rng[0] >= size:
            self.send_response(416)
            self.send_header('Content-Range', f'bytes */{size}')
            self.send_header('Content-Length', '0')
            self.land()
            self.end_headers()
            return
        start, end = rng if rng else (0, size - 1)
        rate, limit, _ = RULES.lookup(path)
        if limit is not None and start >= limit:
            return self.send_bytes(503, b'Held back\n', 'text/plain', head)
        stop = stop_at(end, limit)
        lengths = RULES.sends_length(path)
        self.send_response(206 if rng else 200)
        self.send_header('Content-Type', ctype)
        self.send_header('Accept-Ranges', 'bytes')
        if lengths:
            self.send_header('Content-Length', str(end - start + 1))
        else:
            # Without a length only the end of the connection ends the body.
            self.send_header('Connection', 'close')
            self.close_connection = True
        if rng:
            self.send_header('Content-Range', f'bytes {start}-{end}/{size if lengths else "*"}')
        if head or stop <= start:
            self.land()
        self.end_headers()
        if head:
            return
        with open(file, 'rb') as f:
            f.seek(start)
            complete = self.copy(f, stop - start, path)
        RULES.transferred(path, self.request_time, time.monotonic())
        if not complete:
            # The reader stood still for the idle time: give up on it, as a
            # real server does with a stalled client.
            RULES.dropped(path)
            self.close_connection = True
            return
        if stop < end + 1:
            self.wfile.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def copy(self, f, length, path):
        """Sends length bytes; False when the idle rule timed the socket out."""
        sent = 0
        while sent < length:
            rate = RULES.lookup(path)[0]  # read each time so a throttle can change mid-transfer
            chunk = min(length - sent, 64 * 1024 if not rate else max(1, min(16 * 1024, int(rate) // 10)))
            data = f.read(chunk)
            if not data:
                break
            try:
                if sent + len(data) < length:
                    self.wfile.write(data)
                else:
                    self.send_last(data)
            except socket.timeout:
                return False
            sent += len(data)
            if rate:
                time.sleep(len(data) / rate)
        return True

    def control(self, command, query):
        path = query.get('path', ['*'])[0]
        answer = 'ok'
        if command == 'throttle':
            rate = float(query.get('rate', ['0'])[0])
            with RULES.lock:
                if rate > 0:
                    RULES.throttle[path] = rate
                else:
                    RULES.throttle.pop(path, None)
        elif command == 'limit':
            limit = int(query.get('bytes', ['-1'])[0])
            with RULES.lock:
                if limit >= 0:
                    RULES.limit[path] = limit
                else:
                    RULES.limit.pop(path, None)
        elif command == 'idle':
            with RULES.lock:
                RULES.idle = float(query.get('seconds', ['0'])[0])
        elif command == 'sendbuffer':
            with RULES.lock:
                RULES.send_buffer = max(0, int(query.get('bytes', ['0'])[0]))
        elif command == 'lengths':
            with RULES.lock:
                if query.get('send', ['1'])[0] == '0':
                    RULES.no_length[path] = True
                else:
                    RULES.no_length.pop(path, None)
        elif command in ('missing', 'hold'):
            table = RULES.missing if command == 'missing' else RULES.held
            after = max(0, query_int(query, 'after', '0') or 0)
            with RULES.lock:
                if query.get('on', ['1'])[0] == '1':
                    table[path] = True if command == 'missing' else after
                else:
                    table.pop(path, None)
                RULES.released.notify_all()
        elif command == 'connections':
            answer = str(RULES.open_connections(path))
        elif command in ('peak', 'inflight'):
            with RULES.lock:
                answer = str((RULES.peaks if command == 'peak' else RULES.inflight).get(path, 0))
        elif command == 'bigfile':
            try:
                make_big_file(self.server.media_root, int(query.get('bytes', ['0'])[0]))
            except ValueError as e:
                return self.send_bytes(400, f'{e}\n'.encode(), 'text/plain')
        elif command == 'drops':
            with RULES.lock:
                answer = str(RULES.drops.get(path, 0))
        elif command == 'size':
            file = os.path.normpath(os.path.join(self.server.media_root, path.lstrip('/')))
            inside_root = file.startswith(self.server.media_root + os.sep)
            answer = str(os.path.getsize(file)) if inside_root and os.path.isfile(file) else '-1'
        elif command == 'count':
            with RULES.lock:
                answer = str(RULES.counts.get(path, 0))
        elif command == 'transfer':
            with RULES.lock:
                answer = json.dumps(RULES.transfers.get(path))
        elif command == 'counts':
            with RULES.lock:
                answer = json.dumps(RULES.counts, sort_keys=True)
        elif command == 'reset':
            RULES.reset()
        elif command == 'stop':
            self.send_bytes(200, b'ok', 'text/plain')
            self.wfile.flush()
            threading.Thread(target=self.server.shutdown, daemon=True).start()
            return
        else:
            return self.send_bytes(404, b'unknown control request\n', 'text/plain')
        self.send_bytes(200, answer.encode('utf-8'), 'text/plain; charset=utf-8')


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description='Test video site on 127.0.0.1')
    parser.add_argument('--lifetime', type=float, default=900.0)
    parser.add_argument('--ignore-stdin', action='store_true')
    args = parser.parse_args()

    root = tempfile.mkdtemp(prefix='quillow-site-')
    try:
        make_media(root)
        server = Server(('127.0.0.1', 0), Handler)
        server.media_root = os.path.realpath(root)
        server.base = f'http://127.0.0.1:{server.server_address[1]}'
        write_pages(root, server.base)
        print(server.server_address[1], flush=True)
        serverlife.stop_later(server, args.lifetime, watch_stdin=not args.ignore_stdin)
        server.serve_forever(poll_interval=0.2)
        server.server_close()
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    main()
