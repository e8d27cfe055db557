"""The adapter between the program's calls and the engine.

Kept in Python because it subclasses an engine class; everything that
crosses back to the program is plain data. The engine is imported before
it (loader.py). These are the calls the program makes; the modules hold
one concern each.
"""
from .cookies import count_cookies, open_signed_in, signin_note, use_cookie_folder
from .failures import failure_kind, failure_tag
from .files import support as files_support
from .instance import (clear_cache, close_instance, download, extract, open_instance, set_progress_hooks,
                       take_audio_out, warm_up)
from .lists import read_list
from .runtime import identity, use_js_runtime

__all__ = ['clear_cache', 'close_instance', 'count_cookies', 'download', 'extract', 'failure_kind', 'failure_tag',
           'files_support', 'identity', 'open_instance', 'open_signed_in', 'read_list', 'set_progress_hooks',
           'signin_note', 'take_audio_out', 'use_cookie_folder', 'use_js_runtime', 'warm_up']
