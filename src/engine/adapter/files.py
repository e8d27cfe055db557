"""What the user wants done to a download's files, in the engine's own
terms: its speed limit, subtitle languages and post-processors."""
import inspect
import json

from .failures import trace

# The preferences, each with the post-processor that serves it and the
# arguments we give it.
NEEDS = {
    'audio': ('FFmpegExtractAudio', ('preferredcodec', 'preferredquality')),
    'metadata': ('FFmpegMetadata', ('add_metadata',)),
    'chapters': ('FFmpegMetadata', ('add_chapters',)),
    'thumbnail': ('EmbedThumbnail', ('already_have_thumbnail',)),
    'embed_subtitles': ('FFmpegEmbedSubtitle', ('already_have_subtitle',)),
    'sponsorblock': ('SponsorBlock', ('categories', 'api')),
}
CUTTER = ('ModifyChapters', ('remove_sponsor_segments',))


def postprocessor_class(key):
    try:
        from yt_dlp.postprocessor import get_postprocessor
        return get_postprocessor(key)
    except Exception:
        return None


def lacks(key, arguments):
    """Why this engine cannot run the post-processor with these arguments,
    or '' when it can."""
    cls = postprocessor_class(key)
    if cls is None:
        return 'this engine has no %s' % key
    try:
        names = inspect.signature(cls.__init__).parameters
    except (TypeError, ValueError):
        return ''
    missing = [name for name in arguments if name not in names]
    return 'this engine\'s %s takes no %s' % (key, ', '.join(missing)) if missing else ''


def ffmpeg_missing():
    try:
        from yt_dlp.postprocessor.ffmpeg import FFmpegPostProcessor
        return '' if FFmpegPostProcessor(None).available else 'ffmpeg is not installed'
    except Exception as e:
        return 'this engine cannot look for ffmpeg (%s)' % e


def sponsor_categories():
    cls = postprocessor_class('SponsorBlock')
    categories = getattr(cls, 'CATEGORIES', None) or {}
    skip = getattr(cls, 'NON_SKIPPABLE_CATEGORIES', None) or {}
    return [name for name in categories if name not in skip]


def support():
    """As JSON: a reason for each preference this engine cannot serve, which
    the dialog greys out and explains, and the segment categories it knows."""
    reasons = {}
    for name, (key, arguments) in NEEDS.items():
        reason = lacks(key, arguments) or (name == 'sponsorblock' and lacks(*CUTTER))
        if reason:
            reasons[name] = reason
    ffmpeg = ffmpeg_missing()
    if ffmpeg:
        for name in NEEDS:
            reasons.setdefault(name, ffmpeg)
    return json.dumps({'reasons': reasons, 'categories': sponsor_categories()})


def apply(params):
    """Turns the program's quillow_files setting into the engine's options,
    in the order the engine's own command line puts its post-processors:
    segments fetched, audio extracted, subtitles embedded, segments cut,
    tags and chapters written, cover embedded."""
    files = params.pop('quillow_files', None)
    if not files:
        return params
    if files.get('ratelimit'):
        params['ratelimit'] = int(files['ratelimit'])
    if files.get('subtitle_languages'):
        params['subtitleslangs'] = list(files['subtitle_languages'])
    steps = list(params.get('postprocessors') or [])
    sponsor = files.get('sponsorblock')
    if sponsor:
        categories = known_categories(sponsor.get('categories') or [])
        if categories:
            step = {'key': 'SponsorBlock', 'categories': categories, 'when': 'after_filter'}
            if sponsor.get('api'):
                step['api'] = sponsor['api']
            steps.append(step)
        else:
            sponsor = None
    audio = files.get('audio')
    if audio:
        step = {'key': 'FFmpegExtractAudio', 'preferredcodec': audio['codec'], 'nopostoverwrites': False}
        if audio.get('quality'):
            step['preferredquality'] = str(audio['quality'])
        steps.append(step)
    if files.get('embed_subtitles'):
        # Inside the file instead of beside it.
        steps.append({'key': 'FFmpegEmbedSubtitle', 'already_have_subtitle': False})
    if sponsor:
        steps.append({'key': 'ModifyChapters', 'remove_sponsor_segments': categories})
    if files.get('metadata') or files.get('chapters'):
        steps.append({'key': 'FFmpegMetadata', 'add_metadata': bool(files.get('metadata')),
                      'add_chapters': bool(files.get('chapters')), 'add_infojson': False})
    thumbnail = files.get('thumbnail')
    if thumbnail:
        # The cover is made from the thumbnail file, which goes once embedded
        # unless the user asked for it too.
        params['writethumbnail'] = True
        steps.append({'key': 'EmbedThumbnail', 'already_have_thumbnail': bool(thumbnail.get('keep'))})
    params['postprocessors'] = steps
    return params


def known_categories(categories):
    known = sponsor_categories()
    dropped = [name for name in categories if name not in known]
    if dropped:
        trace('this engine knows no segment category %s; it is not cut' % ', '.join(dropped))
    return [name for name in categories if name in known]
