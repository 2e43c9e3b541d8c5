#!/usr/bin/env python3
# Writes the hand-made seed inputs of the fuzz corpora (the fuzzers add their
# own finds beside them). Run from anywhere; rewrites only the seed files.
import os, struct, zlib, random

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

def put(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'seed-' + name), 'wb') as f:
        f.write(data)

def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

def png(width, height, depth, colour, rows, interlace=0, extra=b''):
    head = struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, interlace)
    raw = b''.join(b'\0' + r for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + extra +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

rnd = random.Random(7)
def bytes_(n): return bytes(rnd.randrange(256) for _ in range(n))

# PNG: every colour type and depth, interlaced, palette with tRNS, 16-bit.
put('png_read', 'rgba8', png(3, 2, 8, 6, [bytes_(12), bytes_(12)]))
put('png_read', 'rgb8', png(2, 2, 8, 2, [bytes_(6), bytes_(6)]))
put('png_read', 'grey1', png(9, 2, 1, 0, [bytes_(2), bytes_(2)]))
put('png_read', 'grey4', png(3, 1, 4, 0, [bytes_(2)]))
put('png_read', 'greyalpha16', png(2, 1, 16, 4, [bytes_(8)]))
put('png_read', 'rgba16', png(1, 2, 16, 6, [bytes_(8), bytes_(8)]))
put('png_read', 'palette', png(4, 1, 2, 3, [bytes_(1)],
    extra=chunk(b'PLTE', bytes_(12)) + chunk(b'tRNS', b'\x00\x80')))
put('png_read', 'interlaced', png(5, 5, 8, 6, [bytes_(20) for _ in range(5)], interlace=1))
for name in ('orb.png', 'star.png'):
    with open(os.path.join(ROOT, 'examples', name), 'rb') as f:
        put('png_read', 'example-' + name, f.read())

# INI texts: the preference store's and a preset's forms, and the odd lines.
ini = (b'[Solvane]\nFORCE=20\nX=12.50\n; comment\n# other\n[multilanguage]\n'
       b'prefered=fran\xe7ais\n  key  =  value with blanks  \r\nno equals\n=empty key\n'
       b'[unclosed\nKEY=after bad section\n[Solvane]\nforce=repeated\n')
put('ini_reader', 'store', ini)
with open(os.path.join(ROOT, 'examples', 'lighted.light'), 'rb') as f:
    light = f.read()
put('ini_reader', 'preset', light)

# Preferences: INI mode (even first byte) and raw-reply mode (odd).
put('preferences', 'ini', b'\x00\x05\x10\x10\x00\x00\x00\xff\x01' +
    b'FORCE=2147483647\nSHADOW=-5\nFALLOFF=0\nMULTIPLIER=nan\nFADEMULTIPLIER=1e308\n'
    b'SHADEFORCE=-inf\nX=1e400\nY=-0\nWIN_X=none\nWIN_Y=99999999999\nPATH=/nonexistent/dir/\n'
    b'COLORS=' + b'255' * 1024 + b'\nRENDERMODE=7\nPOSITIONSOURCE=3\n')
put('preferences', 'multilanguage', b'\x02\x00\x08\x08\x11\x22\x33\x44\x00' +
    b'prefered=Deutsch\nlanguage0=FRAN\xc7AIS\nlanguage1=english\n')
put('preferences', 'raw', b'\x01\x03\x04\x04\x00\x00\x00\x00\x01' +
    b'\x02-1' + b'\xff' + b'\xfe\x00\x01' + b'9' * 256 + b'\x0512.5x' + b'\x00' +
    b'\xfe\x00\x28' + b'1' * 10240)
put('preferences', 'rawramp', b'\x01\x05\x02\x02\x00\x00\x00\x00\x00' + b'\x00' * 14 +
    b'\xfe\x00\x0c' + b'128' * 1024)

# Presets: the example files, cut and bent ones.
put('preset_file', 'lighted', b'\x01\x00' + light)
put('preset_file', 'closed-panel', b'\x00\x07' + light)
put('preset_file', 'cut', b'\x01\x00' + light[:200])
put('preset_file', 'values', b'\x01\x0b[solvane]\nforce=-2147483648\nfalloff=2147483647\n'
    b'samplesize=100000\nmultiplier=inf\nshadeforce=nan\nCOLORS=' + b'9' * 3072 + b'\n')

# Host replies: untouched, full buffers without zero, short and odd texts.
put('host_replies', 'stroke', b'\x03\x00\x08\x08\x00\x00\xff\xff\x04' +
    b'\x02\x013' + b'\x02\x0f10.5 20.25 1 2' + b'\x00' + b'\x01\x39' + b'\x02\x03-1e' +
    b'\x02\x0b255 0 0 255')
put('host_replies', 'ranges', b'\x01\x01\x04\x04\x10\x20\x30\x40\x00' +
    b'\x00' + b'\x01\x41' + (b'\x02\x0f255 128 64 255' + b'\x02\x012') * 20)
put('host_replies', 'sequence', b'\x07\x02\x05\x03\x00\x00\x00\xff\x03' +
    b'\x02\x03101' + b'\x02\x07nan inf' + b'\x02\x00' + b'\x01\x30')

# Render bands: defaults-like settings with small numbers, and raw patterns.
for i in range(4):
    put('render_band', 'random%d' % i, bytes_(64 + 300 * i))
put('render_band', 'small', bytes([5, 16, 16, 7, 8, 8]) + bytes_(12) + bytes_(11) +
    bytes_(3) + b'\x00' + b'\x02\x0f' + bytes_(1024))
# Both edge lights in Low quality with Sampling 1 over tiles of opaque,
# transparent and translucent alpha, wider than the probes' reach.
put('render_band', 'tiled-edges', bytes([0, 24, 20]) + bytes(16) + bytes([15, 28, 26]) +
    bytes([68, 13, 8, 9, 8, 48, 8, 8, 8, 9, 9]) + bytes([0, 0]) + bytes([16, 16, 255]) +
    b'\x07\xff' + bytes([0, 19, 1]) +
    bytes([0, 0, 0, 0, 130, 130, 0, 0, 0, 200, 0, 130, 0, 0, 0, 0, 0, 0,
           0, 0, 0, 0, 130, 0, 130, 0, 0, 0, 0, 210]) +
    bytes(random.Random(11).randrange(256) for _ in range(24 * 20 * 4)))

# All four but the rays, then the haze alone, with the light on row 10 of an
# image whose rows mirror about it; the host differs from the snapshot in one
# byte of an upper row, then of a lower one.
# (fade, haze, rays, shaded, lighted: 9 on, 8 off)
for name, options, layout in (('mirrored-rows', [9, 9, 8, 9, 9], 4 << 3 | 7),
                              ('mirrored-haze', [8, 9, 8, 8, 8], 11 << 3 | 6)):
    put('render_band', name, bytes([0, 24, 20]) + bytes(16) + bytes([15, 28, 26]) +
        bytes([68, 13, 8, 9, 8, 48] + options) + bytes([0, 0]) +
        bytes([16, 16, 255]) + b'\x07\xff' + bytes([0, 19, layout]) +
        (bytes([0, 0, 0, 0, 130, 130, 0, 0, 0, 200, 0, 130, 0, 0, 0, 0, 0, 0,
                0, 0, 0, 0, 130, 0, 130, 0, 0, 0, 0, 210]) if layout & 1 else b'') +
        bytes(random.Random(12).randrange(256) for _ in range(24 * 20 * 4)))

# Panel messages: known codes to the panel, others elsewhere, no data, clicks.
put('panel_messages', 'known', bytes([0, 9, 7]) + b''.join(
    bytes([16 + c]) + bytes_(32) for c in range(12)) + b'\x00\x01\x02')
put('panel_messages', 'canvas', bytes([3, 20, 20]) + (bytes([16 + 11]) +
    struct.pack('<8i', 10 << 16, 5 << 16, 0, 0, 0, 0, 0, 0)) +
    bytes([16 + 11]) + struct.pack('<8i', -2**31, 2**31 - 1, 0, 0, 0, 0, 0, 0) + b'\x02' +
    bytes([16 + 10]) + bytes(32) + b'\x02')
put('panel_messages', 'raw', bytes([1, 5, 5]) + bytes([0xC0]) + bytes_(40) +
    bytes([0x30]) + bytes_(32) + bytes([16 + 1]) + bytes(32))
