#!/usr/bin/env python3
"""A release host of our own on 127.0.0.1, for the engine update's tests.

  releaseserver.py make-engine PKGDIR OUT [--version V] [--broken]
      Packs the yt_dlp package found in PKGDIR into an engine file with
      make_zipapp.py. --version rewrites the version it reports; --broken
      makes its import fail.

  releaseserver.py make-case DIR --engine FILE --version V --gnupghome G
                   --key ID [--other-key ID] [--mutation M]
      Writes one release into DIR: the release record (with {base} where the
      server puts the case's own address), yt-dlp, SHA2-256SUMS, its detached
      signature, _update_spec, and behaviour.json for files served wrongly.
      Mutations: bad-sha, digest-disagrees, bad-signature, other-key, html,
      cut, missing (yt-dlp answers 404), held-back, ratelimit, endless
      (yt-dlp's bytes again and again, without a length, up to a bound).

  releaseserver.py make-deno DIR --version V
      Writes a deno release into DIR: a zip whose deno is a script that
      reports version V, and its .sha256sum, served as DIR/<zip>.

  releaseserver.py make-fixture DIR --package PKGDIR
      Writes the engines and releases of FIXTURE_ENGINES and FIXTURE_RELEASES
      below, made from the yt_dlp package in PKGDIR: DIR/engines/<name>,
      DIR/releases/<name>, and DIR/release-key.asc, the public key of the
      throw-away key that signed them (another throw-away key made the
      "other-key" signature). DIR is replaced whole, in one step at the end.

  releaseserver.py serve --root DIR [--deno-zip ZIP] [--lifetime S]
      Serves DIR/<case>/release (the record) and DIR/<case>/<file>, and the
      deno zip with its .sha256sum under /deno/. Prints its port on the first
      line, then one line per request ("GET /path"). Stops after its lifetime
      or when its standard input ends. /misbehave/<how> answers badly:
      endless (200, a body without end), endless-404 (the same as a 404),
      trickle (a byte every 0.2 seconds), redirect (to small, which answers
      well). A body without end is sent up to
      a bound, and followed by a line "SENT /path <bytes>" once it stops.
"""
import argparse
import hashlib
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

import serverlife  # next to this file

RELEASE_FILES = ('yt-dlp', 'SHA2-256SUMS', 'SHA2-256SUMS.sig', '_update_spec')
DENO_ZIP = 'deno-x86_64-unknown-linux-gnu.zip'
ENDLESS_BOUND = 512 << 20  # bytes: far more than any file here, and no more
MISBEHAVIOUR_SECONDS = 120
HTML_PAGE = (b'<!DOCTYPE html>\n<html><head><title>GitHub</title></head>'
             b'<body><p>You are being redirected.</p></body></html>\n')


def sha256(path):
    digest = hashlib.sha256()
    with open(path, 'rb') as f:
        for chunk in iter(lambda: f.read(1 << 20), b''):
            digest.update(chunk)
    return digest.hexdigest()


def make_engine(args):
    """The engine file, packed by make_zipapp.py from the package as it is
    or from a copy with its version, or its import, changed."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import make_zipapp
    package = os.path.join(args.pkgdir, 'yt_dlp')
    if not os.path.isfile(os.path.join(package, '__init__.py')):
        sys.exit(f'no yt_dlp package in {args.pkgdir}')
    if not args.version and not args.broken:
        return make_zipapp.write(args.out, package)
    with tempfile.TemporaryDirectory() as copy:
        changed = os.path.join(copy, 'yt_dlp')
        shutil.copytree(package, changed, ignore=shutil.ignore_patterns('__pycache__', '*.pyc'))
        if args.version:
            with open(os.path.join(changed, 'version.py'), encoding='utf-8') as f:
                lines = f.read().splitlines()
            with open(os.path.join(changed, 'version.py'), 'w', encoding='utf-8') as f:
                f.write('\n'.join(f"__version__ = '{args.version}'" if line.startswith('__version__') else line
                                  for line in lines) + '\n')
        if args.broken:
            with open(os.path.join(changed, '__init__.py'), 'w', encoding='utf-8') as f:
                f.write("raise ImportError('this engine is broken on purpose')\n")
        make_zipapp.write(args.out, changed)


def sign(gnupghome, key, path):
    env = dict(os.environ, GNUPGHOME=gnupghome)
    subprocess.run(['gpg', '--batch', '--yes', '--quiet', '--local-user', key, '--output', path + '.sig',
                    '--detach-sign', path], env=env, check=True, timeout=60)


def make_case(args):
    os.makedirs(args.dir, exist_ok=True)
    engine = os.path.join(args.dir, 'yt-dlp')
    shutil.copyfile(args.engine, engine)
    sums = os.path.join(args.dir, 'SHA2-256SUMS')
    real = sha256(engine)
    other = hashlib.sha256(b'another file').hexdigest()
    with open(sums, 'w') as f:
        f.write(f'{other}  yt-dlp.exe\n{real}  yt-dlp\n{other}  yt-dlp_linux\n')
    mutation = args.mutation
    if mutation == 'bad-signature':
        # A signature of other sums: valid in form, not for this file.
        with open(sums + '.other', 'w') as f:
            f.write(f'{other}  yt-dlp\n')
        sign(args.gnupghome, args.key, sums + '.other')
        os.replace(sums + '.other.sig', sums + '.sig')
        os.remove(sums + '.other')
    else:
        sign(args.gnupghome, args.other_key if mutation == 'other-key' else args.key, sums)
    digest = real
    if mutation == 'digest-disagrees':
        digest = other
    if mutation == 'bad-sha':
        # Served bytes that neither the sums nor the digest describe.
        with open(engine, 'r+b') as f:
            f.seek(-100, os.SEEK_END)
            byte = f.read(1)
            f.seek(-100, os.SEEK_END)
            f.write(bytes([byte[0] ^ 0xFF]))
    with open(os.path.join(args.dir, '_update_spec'), 'w') as f:
        f.write('# This file is used for regulating self-update\n'
                'lock 2022.08.18.36 .+ Python 3\\.6\n'
                'lockV2 yt-dlp/yt-dlp 2022.08.18.36 .+ Python 3\\.6\n'
                'lockV2 yt-dlp/yt-dlp 2024.10.22 (?!\\w+_exe).+ Python 3\\.8\n')
        if mutation == 'held-back':
            f.write('lockV2 yt-dlp/yt-dlp 2025.08.11 zip Python 3\\.(?:9|1[01])\\b\n')
    assets = []
    for name in RELEASE_FILES:
        path = os.path.join(args.dir, name)
        assets.append({'name': name, 'size': os.path.getsize(path),
                       'digest': 'sha256:' + (digest if name == 'yt-dlp' else sha256(path)),
                       'content_type': 'application/octet-stream',
                       'browser_download_url': '{base}/' + name})
    record = {'tag_name': args.version, 'name': f'yt-dlp {args.version}', 'prerelease': False, 'assets': assets}
    with open(os.path.join(args.dir, 'release.json'), 'w') as f:
        json.dump(record, f, indent=1)
    behaviour = {}
    if mutation in ('html', 'cut', 'missing', 'endless'):
        behaviour['yt-dlp'] = mutation
    if mutation == 'ratelimit':
        behaviour['release'] = mutation
    with open(os.path.join(args.dir, 'behaviour.json'), 'w') as f:
        json.dump(behaviour, f)


# The engine files and releases of the engine update's tests, made once for
# all of them (a CTest fixture: tests/support/test_input.sh releases); the
# tests name them. Engines: name -> (the version it reports, None for the
# package's own; whether its import fails). The good engine reports the
# releases' version whatever the newest Debian engine it is made from.
FIXTURE_ENGINES = {
    'good': ('2026.12.06', False),
    'old': ('2025.04.30', False),
    '2026.12.07': ('2026.12.07', False),
    '2026.12.08': ('2026.12.08', False),
    'broken': (None, True),
}
# Releases: name -> (engine, version, mutation; see make-case).
FIXTURE_RELEASES = {
    'good': ('good', '2026.12.06', ''),
    'twice': ('good', '2026.12.06', ''),
    'bad-sha': ('good', '2026.12.06', 'bad-sha'),
    'digest-disagrees': ('good', '2026.12.06', 'digest-disagrees'),
    'bad-signature': ('good', '2026.12.06', 'bad-signature'),
    'other-key': ('good', '2026.12.06', 'other-key'),
    'html': ('good', '2026.12.06', 'html'),
    'cut': ('good', '2026.12.06', 'cut'),
    'missing-file': ('good', '2026.12.06', 'missing'),
    'import-fails': ('broken', '2026.12.06', ''),
    'other-version': ('2026.12.07', '2026.12.06', ''),
    'held-back': ('good', '2026.12.06', 'held-back'),
    'daily': ('good', '2026.12.06', 'held-back'),
    'ratelimit': ('good', '2026.12.06', 'ratelimit'),
    # One after the other, each a day newer.
    'first': ('good', '2026.12.06', ''),
    'second': ('2026.12.07', '2026.12.07', ''),
    'third': ('2026.12.08', '2026.12.08', ''),
    'endless': ('good', '2026.12.06', 'endless'),
    'locks': ('good', '2026.12.06', 'held-back'),
    'private': ('good', '2026.12.06', 'held-back'),
    'own-deno': ('good', '2026.12.06', 'held-back'),
}
# deno releases: name -> the version their deno reports (see make-deno).
FIXTURE_DENOS = {
    'old-deno': '2.2.9',
}
RELEASE_KEY = 'release@127.0.0.1'
OTHER_KEY = 'other@127.0.0.1'


def gpg(gnupghome, *args):
    subprocess.run(['gpg', '--batch', '--quiet', *args], env=dict(os.environ, GNUPGHOME=gnupghome), check=True,
                   timeout=60)


def make_fixture(args):
    out = os.path.abspath(args.dir)
    partial = out + '.partial'
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(os.path.join(partial, 'engines'))
    # Short: gpg-agent puts its socket in the home folder.
    gnupghome = tempfile.mkdtemp(prefix='qgpg')
    try:
        for user in ('Quillow test release <%s>' % RELEASE_KEY, 'Someone else <%s>' % OTHER_KEY):
            gpg(gnupghome, '--passphrase', '', '--quick-gen-key', user, 'ed25519', 'sign', 'never')
        gpg(gnupghome, '--armor', '--output', os.path.join(partial, 'release-key.asc'), '--export', RELEASE_KEY)
        for name, (version, broken) in FIXTURE_ENGINES.items():
            make_engine(argparse.Namespace(pkgdir=args.package, out=os.path.join(partial, 'engines', name),
                                           version=version, broken=broken))
        for name, (engine, version, mutation) in FIXTURE_RELEASES.items():
            make_case(argparse.Namespace(dir=os.path.join(partial, 'releases', name),
                                         engine=os.path.join(partial, 'engines', engine), version=version,
                                         gnupghome=gnupghome, key=RELEASE_KEY, other_key=OTHER_KEY,
                                         mutation=mutation))
        for name, version in FIXTURE_DENOS.items():
            make_deno(argparse.Namespace(dir=os.path.join(partial, 'releases', name), version=version))
    finally:
        subprocess.run(['gpgconf', '--kill', 'all'], env=dict(os.environ, GNUPGHOME=gnupghome), timeout=30)
        shutil.rmtree(gnupghome, ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)
    os.replace(partial, out)


def make_deno(args):
    """A deno release whose deno only reports its version."""
    os.makedirs(args.dir, exist_ok=True)
    zip_path = os.path.join(args.dir, DENO_ZIP)
    script = ('#!/bin/sh\n'
              f'echo "deno {args.version} (stable, release, x86_64-unknown-linux-gnu)"\n'
              'echo "v8 12.0.0"\n')
    with zipfile.ZipFile(zip_path, 'w') as archive:
        member = zipfile.ZipInfo('deno')
        member.external_attr = 0o755 << 16
        archive.writestr(member, script)
    with open(zip_path + '.sha256sum', 'w') as f:
        f.write(f'{sha256(zip_path)}  {DENO_ZIP}\n')
    with open(os.path.join(args.dir, 'behaviour.json'), 'w') as f:
        json.dump({}, f)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def send_body(self, status, body, kind, headers=()):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def send_endless(self, status, seed):
        """A body without a length, sent until the client hangs up or the
        bound is reached; then says how much went out."""
        self.send_response(status)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Connection', 'close')
        self.end_headers()
        self.close_connection = True
        self.connection.settimeout(MISBEHAVIOUR_SECONDS)
        chunk = (seed * (1 + (1 << 16) // len(seed)))[:1 << 16]
        sent = 0
        end = time.monotonic() + MISBEHAVIOUR_SECONDS
        try:
            while sent < ENDLESS_BOUND and time.monotonic() < end:
                self.wfile.write(chunk)
                sent += len(chunk)
        except OSError:
            pass
        print('SENT', self.path, sent, flush=True)

    def send_trickle(self):
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Content-Length', str(1 << 20))
        self.end_headers()
        self.close_connection = True
        try:
            for _ in range(int(MISBEHAVIOUR_SECONDS / 0.2)):
                self.wfile.write(b'x')
                self.wfile.flush()
                time.sleep(0.2)
        except OSError:
            pass

    def misbehave(self, how):
        if how == 'endless':
            return self.send_endless(200, b'\x00yt-dlp')
        if how == 'endless-404':
            return self.send_endless(404, b'Not Found ')
        if how == 'trickle':
            return self.send_trickle()
        if how == 'redirect':
            return self.send_body(302, b'moved\n', 'text/plain', [('Location', '/misbehave/small')])
        if how == 'small':
            return self.send_body(200, b'a small file\n', 'application/octet-stream')
        return self.send_body(404, b'not found\n', 'text/plain')

    def do_GET(self):
        print('GET', self.path, flush=True)
        parts = self.path.split('?')[0].strip('/').split('/')
        if len(parts) != 2 or parts[0] in ('', '.', '..') or parts[1] in ('', '.', '..'):
            return self.send_body(404, b'not found\n', 'text/plain')
        case, name = parts
        if case == 'deno':
            return self.serve_deno(name)
        if case == 'misbehave':
            return self.misbehave(name)
        folder = os.path.join(self.server.root, case)
        try:
            with open(os.path.join(folder, 'behaviour.json')) as f:
                behaviour = json.load(f).get(name)
        except OSError:
            return self.send_body(404, b'no such release\n', 'text/plain')
        if behaviour == 'ratelimit':
            return self.send_body(403, b'{"message": "API rate limit exceeded for 127.0.0.1."}', 'application/json',
                                  [('X-RateLimit-Limit', '60'), ('X-RateLimit-Remaining', '0'),
                                   ('X-RateLimit-Reset', str(int(time.time()) + 1800))])
        if behaviour == 'html':
            return self.send_body(200, HTML_PAGE, 'text/html; charset=utf-8')
        if behaviour == 'missing':
            return self.send_body(404, b'Not Found', 'text/plain; charset=utf-8')
        if name == 'release':
            with open(os.path.join(folder, 'release.json'), encoding='utf-8') as f:
                text = f.read().replace('{base}', f'http://127.0.0.1:{self.server.server_address[1]}/{case}')
            return self.send_body(200, text.encode('utf-8'), 'application/json; charset=utf-8')
        if name not in RELEASE_FILES + (DENO_ZIP, DENO_ZIP + '.sha256sum'):
            return self.send_body(404, b'not found\n', 'text/plain')
        try:
            with open(os.path.join(folder, name), 'rb') as f:
                body = f.read()
        except OSError:
            return self.send_body(404, b'not found\n', 'text/plain')
        if behaviour == 'endless':
            return self.send_endless(200, body)
        if behaviour == 'cut':
            # Announces the whole file, sends half of it and hangs up.
            self.send_response(200)
            self.send_header('Content-Type', 'application/octet-stream')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_body(200, body, 'application/octet-stream')

    def serve_deno(self, name):
        zip_path = self.server.deno_zip
        if not zip_path:
            return self.send_body(404, b'not found\n', 'text/plain')
        if name == DENO_ZIP + '.sha256sum':
            return self.send_body(200, f'{self.server.deno_sha256}  {DENO_ZIP}\n'.encode(), 'text/plain')
        if name != DENO_ZIP:
            return self.send_body(404, b'not found\n', 'text/plain')
        self.send_response(200)
        self.send_header('Content-Type', 'application/zip')
        self.send_header('Content-Length', str(os.path.getsize(zip_path)))
        self.end_headers()
        with open(zip_path, 'rb') as f:
            shutil.copyfileobj(f, self.wfile, 1 << 20)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that hangs up on a bad answer is what the tests expect.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def serve(args):
    server = Server(('127.0.0.1', 0), Handler)
    server.root = os.path.realpath(args.root)
    server.deno_zip = args.deno_zip
    server.deno_sha256 = sha256(args.deno_zip) if args.deno_zip else ''
    print(server.server_address[1], flush=True)
    serverlife.stop_later(server, args.lifetime)
    server.serve_forever(poll_interval=0.2)
    server.server_close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest='command', required=True)
    engine = commands.add_parser('make-engine')
    engine.add_argument('pkgdir')
    engine.add_argument('out')
    engine.add_argument('--version')
    engine.add_argument('--broken', action='store_true')
    case = commands.add_parser('make-case')
    case.add_argument('dir')
    case.add_argument('--engine', required=True)
    case.add_argument('--version', required=True)
    case.add_argument('--gnupghome', required=True)
    case.add_argument('--key', required=True)
    case.add_argument('--other-key')
    case.add_argument('--mutation', default='')
    deno = commands.add_parser('make-deno')
    deno.add_argument('dir')
    deno.add_argument('--version', required=True)
    fixture = commands.add_parser('make-fixture')
    fixture.add_argument('dir')
    fixture.add_argument('--package', required=True)
    server = commands.add_parser('serve')
    server.add_argument('--root', required=True)
    server.add_argument('--deno-zip')
    server.add_argument('--lifetime', type=float, default=600.0)
    args = parser.parse_args()
    {'make-engine': make_engine, 'make-case': make_case, 'make-fixture': make_fixture, 'make-deno': make_deno,
     'serve': serve}[args.command](args)


if __name__ == '__main__':
    main()
