"""The lines of a Netscape cookies file as the engine's reader takes them.

The reader quotes a line it refuses whole, value and all, and the standard
library's parser under it does the same for a line that gets past the
engine's own check but not its own (an expiry of 309 digits, which is
infinite as a float, or digits like a superscript two, which str.isdigit() accepts). So
every line is checked here as both will check it, and only lines that pass
every engine version are handed on. A refused line is told by its number,
never by its text.
"""
FIELDS = 7


def problem(fields):
    """Why the engine would refuse a cookie line split at its tabs, or None."""
    if len(fields) != FIELDS:
        return 'it has %d fields, not %d' % (len(fields), FIELDS)
    expires = fields[4]
    if expires:
        # ASCII digits alone: the newest engine reads nothing else, the
        # oldest no fraction.
        if not (expires.isascii() and expires.isdigit()):
            return 'its expiry is not a whole number'
        try:
            int(float(expires))
        except (OverflowError, ValueError):
            return 'its expiry is too large'
    return None


def is_comment(entry):
    """A line the reader skips without a word (blank, '#' or '$' first)."""
    return not entry.strip() or entry.strip().startswith(('#', '$'))


def counts(text):
    """(cookies, sites) the engine's jar holds after reading `text`: one
    cookie per site, path and name, as the jar keys them."""
    keys, sites = set(), set()
    for line in text.splitlines():
        if line.startswith('#HttpOnly_'):
            line = line[len('#HttpOnly_'):]
        if is_comment(line):
            continue
        domain, _, path, _, _, name, value = line.split('\t')
        keys.add((domain, path, name or value))
        sites.add(domain.lstrip('.').lower())
    return len(keys), len(sites)
