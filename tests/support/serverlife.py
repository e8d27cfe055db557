"""How our loopback test servers end by themselves: after their lifetime,
or when their standard input ends, which is when the test that started
them has gone."""
import os
import sys
import threading
import time


def stop_later(server, lifetime, watch_stdin=True):
    """Shuts `server` down after `lifetime` seconds, or earlier at the end of
    standard input unless `watch_stdin` is off. Returns at once."""
    def after_lifetime():
        time.sleep(lifetime)
        server.shutdown()
    threading.Thread(target=after_lifetime, daemon=True).start()
    if watch_stdin:
        def at_end_of_input():
            # The file descriptor, not sys.stdin: a thread still blocked in
            # the buffered reader when the lifetime ends makes the
            # interpreter abort on its way out.
            while os.read(sys.stdin.fileno(), 4096):
                pass
            server.shutdown()
        threading.Thread(target=at_end_of_input, daemon=True).start()
