class DownloadError(Exception):
    pass


class ContentTooShortError(Exception):
    pass


class ExtractorError(Exception):
    pass


def determine_ext(url, default_ext='unknown_video'):
    tail = url.partition('?')[0].rpartition('.')[2]
    return tail if tail.isalnum() else default_ext
