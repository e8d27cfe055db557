class DownloadError(Exception):
    pass


class ContentTooShortError(Exception):
    pass


class ExtractorError(Exception):
    pass


class UnavailableVideoError(Exception):
    pass
