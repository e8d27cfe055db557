#!/usr/bin/python3
"""One port on 127.0.0.1 in front of two real proxies, for the proxy tests.

The program hands the same port to its engine as a SOCKS5 proxy and to its
thumbnail fetch as an HTTP proxy, so the tests need one port that speaks
both. A connection whose first byte is 0x05 (the SOCKS5 greeting) is passed
on to the SOCKS port, any other connection to the HTTP port; the two proxies
do all the proxying and keep their own logs.

    /usr/bin/python3 mixedport.py SOCKS_PORT HTTP_PORT [--lifetime SECONDS]

Prints the port it listens on, alone, as the first line of its output. Stops
when its standard input reaches end of file or after --lifetime seconds
(default 900).
"""

import argparse
import asyncio
import sys
import threading


async def pipe(reader, writer):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            writer.write(data)
            await writer.drain()
        if writer.can_write_eof():
            writer.write_eof()
    except (OSError, asyncio.IncompleteReadError, RuntimeError):
        pass


async def handle(reader, writer, socks_port, http_port):
    upstream_writer = None
    try:
        # The whole first piece goes on in one write: a proxy may read a
        # greeting with one receive and refuse a part of it.
        first = await reader.read(65536)
        if not first:
            return
        port = socks_port if first[:1] == b'\x05' else http_port
        upstream_reader, upstream_writer = await asyncio.open_connection('127.0.0.1', port)
        upstream_writer.write(first)
        await asyncio.gather(pipe(reader, upstream_writer), pipe(upstream_reader, writer))
    except (OSError, asyncio.IncompleteReadError):
        pass
    finally:
        for w in (writer, upstream_writer):
            if w is not None:
                w.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('socks_port', type=int)
    parser.add_argument('http_port', type=int)
    parser.add_argument('--lifetime', type=float, default=900)
    args = parser.parse_args()

    loop = asyncio.get_running_loop()
    done = asyncio.Event()

    def watch_stdin():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(done.set)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server = await asyncio.start_server(
        lambda r, w: handle(r, w, args.socks_port, args.http_port), '127.0.0.1', 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    try:
        await asyncio.wait_for(done.wait(), args.lifetime)
    except asyncio.TimeoutError:
        pass
    server.close()


if __name__ == '__main__':
    asyncio.run(main())
