#!/usr/bin/env python3
"""A second, separate transcription of the light render pass, in Python's
64-bit reals, used to check the digests of RenderDigestTest.cpp. It draws the
same fixtures, renders every scene and config of that test in red-green-blue-
alpha order and prints the FNV-1a 64 digests in the test's table layout.

Run: python3 tests/render/render_reference.py            (prints the table)
     python3 tests/render/render_reference.py --check FILE (compares it with
     the table in FILE, RenderDigestTest.cpp; exit status 1 on a difference)
"""
import math
import re
import sys

A = 3  # alpha position: the reference works in red, green, blue, alpha order


def blank(w, h):
    return [w, h, bytearray(w * h * 4)]


def put(pic, x, y, r, g, b, alpha):
    w = pic[0]
    o = (y * w + x) * 4
    pic[2][o:o + 4] = bytes([r * alpha // 255, g * alpha // 255, b * alpha // 255, alpha])


def soft_disc(pic, cx, cy, radius, soft, r, g, b):
    for y in range(pic[1]):
        for x in range(pic[0]):
            d = math.sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy))
            c = (radius - d) / soft
            if c <= 0.0:
                continue
            c = min(c, 1.0)
            put(pic, x, y, r, g, b, int(c * 255.0))


def rect(pic, x0, y0, x1, y1, r, g, b, alpha):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(pic, x, y, r, g, b, alpha)


def shapes():
    p = blank(24, 16)
    rect(p, 4, 3, 9, 8, 200, 120, 40, 255)
    soft_disc(p, 16.5, 8.0, 5.0, 2.5, 60, 180, 220)
    rect(p, 2, 12, 20, 14, 250, 250, 90, 100)
    return p


def column():
    p = blank(1, 12)
    for y, a in enumerate([0, 0, 40, 255, 255, 255, 128, 0, 0, 255, 10, 0]):
        put(p, 0, y, 255, 200, 100, a)
    return p


def row():
    p = blank(12, 1)
    for x, a in enumerate([0, 30, 90, 200, 255, 255, 255, 255, 160, 60, 0, 0]):
        put(p, x, 0, 90, 140, 255, a)
    return p


def ramp():
    out = []
    for i in range(256):
        alpha = 255 - i // 3
        r, g, b = 255, 255 - i // 2, 230 - (i * 9) // 10
        out.append([r * alpha // 255, g * alpha // 255, b * alpha // 255, alpha])
    return out


def trunc(v):
    return int(v)  # toward zero


# --- the box filter
def sample_area(img, x, y, w, h):
    W, H, px = img

    def fix(s):
        if s >= 1:
            return s
        if abs(s) >= 1:
            return abs(s)
        return 1.0
    w, h = fix(w), fix(h)
    x0 = x - (w * 0.5 - 0.5)
    y0 = y - (h * 0.5 - 0.5)
    sl = sr = st = sb = False
    if x0 < 0:
        r = w + x0
        if r >= 1:
            x0, w = 0.0, r
        elif r > 0:
            x0, w, sl = r - 1, 1.0, True
        else:
            return [0, 0, 0, 0]
    if W <= x0 + w:
        if x0 >= W - 0.00001:
            return [0, 0, 0, 0]
        w = W - x0 - 0.00001
        if w < 1:
            w, sr = 1.0, True
    if y0 < 0:
        r = h + y0
        if r >= 1:
            y0, h = 0.0, r
        elif r > 0.00001:
            y0, h, st = r - 1, 1.0, True
        else:
            return [0, 0, 0, 0]
    if H <= y0 + h:
        if y0 >= H - 0.00001:
            return [0, 0, 0, 0]
        h = H - y0 - 0.00001
        if h < 1:
            h, sb = 1.0, True
    area = w * h
    L = math.floor(x0)
    R = math.floor(x0 + w)
    T = math.floor(y0)
    B = math.floor(y0 + h)
    wL = 0.0 if sl else 1 - (x0 - L)
    wR = 0.0 if sr else (x0 + w) - R
    wT = 0.0 if st else 1 - (y0 - T)
    wB = 0.0 if sb else (y0 + h) - B

    def p(c, r, k):
        return px[(r * W + c) * 4 + k]

    def rowsum(r, k):
        t = 0.0
        if not sl:
            t = wL * p(L, r, k)
        for c in range(L + 1, R):
            t += p(c, r, k)
        if not sr:
            t += wR * p(R, r, k)
        return t
    out = []
    for k in range(4):
        t = 0.0
        if not st:
            t = wT * rowsum(T, k)
        for r in range(T + 1, B):
            t += rowsum(r, k)
        if not sb:
            t += wB * rowsum(B, k)
        out.append(trunc(t * (1.0 / area)) & 0xFF)
    return out


OUTSIDE = [255, 255, 255, 255]


def sample_low(img, xi, yi, S):
    W, H, px = img
    if S == 1:
        if 1 <= xi <= W - 1 and 1 <= yi <= H - 1:
            return list(px[(yi * W + xi) * 4:(yi * W + xi) * 4 + 4])
        return OUTSIDE
    r = S - 1

    def cl(v, m):
        return min(max(v, 0), m)
    x0, x1 = cl(xi - r, W - 1), cl(xi + r, W - 1)
    y0, y1 = cl(yi - r, H - 1), cl(yi + r, H - 1)
    sums = [0, 0, 0, 0]
    n = 0
    for j in range(y0, y1 + 1):
        for i in range(x0, x1 + 1):
            for k in range(4):
                sums[k] += px[(j * W + i) * 4 + k]
            n += 1
    if n == 0:
        return OUTSIDE
    return [s // n for s in sums]


def lookup(rp, pos):
    e = pos * 255
    if e > 255 or e != e:
        e = 255.0
    if e < 0:
        e = 0.0
    i = math.floor(e)
    if i > 254:
        return [trunc(rp[255][k]) & 0xFF for k in range(4)]
    t = e - i
    return [trunc((1 - t) * rp[i][k] + t * rp[i + 1][k]) & 0xFF for k in range(4)]


def ray(img, x, y, dx, dy, lx, ly):
    W, H, px = img
    occ = n = 0
    X, Y = float(x), float(y)
    while True:
        xi, yi = trunc(X), trunc(Y)
        if xi < 0 or yi < 0 or xi >= W or yi >= H:
            break
        X += dx
        Y += dy
        occ += px[(yi * W + xi) * 4 + A]
        n += 255
        if abs(X - lx) < 1 and abs(Y - ly) < 1:
            break
    return occ, n


def probe(img, st, sigma, x, y, dx, dy, N):
    W, H, _ = img

    def samp(px_, py_):
        if st['mode'] == 0:
            return sample_low(img, trunc(px_), trunc(py_), st['size'])[A]
        return sample_area(img, px_, py_, float(st['size']), float(st['size']))[A]
    s = samp(x + sigma * dx, y + sigma * dy)
    c = 1
    k = 2
    while k <= N:
        px_ = x + sigma * k * dx
        py_ = y + sigma * k * dy
        if px_ < 0 or py_ < 0 or px_ >= W or py_ >= H:
            break
        a = samp(px_, py_)
        s += a
        c += 1
        if a == 0:
            break
        k += 1
    return s // c


def render(img, st):
    W, H, src = img
    dst = bytearray(src)
    if not (st['lighten'] or st['darken'] or st['glow'] or st['fade']):
        return dst
    eg = st['force'] * 0.04 * st['shadeforce'] * 0.01
    hd = st['force'] * st['mult'] * (0.0004 if st['rays'] else 0.0008)
    fg = 0.5 * st['fademult']
    F2 = float(st['falloff']) * float(st['falloff'])
    lnF = math.log(F2 + 1)
    lx, ly = st['lx'], st['ly']
    for y in range(H):
        for x in range(W):
            o = (y * W + x) * 4
            q = list(src[o:o + 4])
            v = [float(b) for b in dst[o:o + 4]]
            a = q[A]
            d2 = (x - lx) ** 2 + (y - ly) ** 2
            if d2 >= F2:
                if st['fade']:
                    v = [0.0, 0.0, 0.0, 0.0]
                    v[A] = 255.0
            else:
                p = math.log(d2 + 1) / lnF
                L = 1 - d2 / F2
                col = lookup(st['ramp'], p)
                f = max(col)
                if d2 <= 0:
                    dx = dy = 1.0
                else:
                    g = max(abs(lx - x), abs(ly - y))
                    dx, dy = (lx - x) / g, (ly - y) / g
                occ, n = 0.0, 255.0
                if st['rays'] and (st['glow'] or a != 0):
                    o_, n_ = ray(img, x, y, dx, dy, lx, ly)
                    occ, n = float(o_), float(n_)
                m = 0.0
                if (st['lighten'] or st['darken']) and a != 0:
                    N = L * st['shadow']
                    if st['lighten']:
                        b = probe(img, st, 1, x, y, dx, dy, N)
                        if b < a:
                            m = m + eg * (a - b)
                    if st['darken']:
                        b = probe(img, st, -1, x, y, dx, dy, N)
                        if b < a:
                            m = m - eg * (a - b)
                if m != 0:
                    s = m * L / 255
                    for k in range(4):
                        if k == A:
                            continue
                        v[k] = min(a, q[k] + s * col[k]) if s > 0 else min(a, q[k] + s * f)
                    v[A] = q[A]
                if st['glow']:
                    h = (255 - a) * (1 - p) * hd / 255
                    v = [v[k] + h * col[k] for k in range(4)]
                if st['fade']:
                    G = fg * occ
                    d = 0.0 if G >= n else L * (n - G) / n
                    Ap = max(v[A], 255 - 255 * d)
                    for k in range(4):
                        if k != A:
                            v[k] = min(Ap, v[k] * d)
                    v[A] = Ap
                if st['glow'] and st['rays']:
                    h = (1 - p) * hd * (n - occ) / n
                    v = [v[k] + h * col[k] for k in range(4)]
            for k in range(4):
                dst[o + k] = 0 if v[k] < 0 else 255 if v[k] > 255 else trunc(v[k])
    return dst


def fnv(bs):
    h = 14695981039346656037
    for b in bs:
        h ^= b
        h = (h * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


CONFIGS = [  # name, lighted, shaded, haze, fade, rays, high, sample size
    ("lighted", 1, 0, 0, 0, 0, 0, 1), ("shaded", 0, 1, 0, 0, 0, 0, 1),
    ("haze", 0, 0, 1, 0, 0, 0, 0), ("fade", 0, 0, 0, 1, 0, 0, 0),
    ("haze+rays", 0, 0, 1, 0, 1, 0, 0), ("fade+rays", 0, 0, 0, 1, 1, 0, 0),
    ("all", 1, 1, 1, 1, 0, 0, 1), ("all+rays", 1, 1, 1, 1, 1, 0, 1),
    ("all+high", 1, 1, 1, 1, 0, 1, 1), ("all+rays+high3", 1, 1, 1, 1, 1, 1, 3),
    ("edges+high0", 1, 1, 0, 0, 0, 1, 0), ("all+rays+low2", 1, 1, 1, 1, 1, 0, 2),
]
SCENES = [("shapes", shapes, 11.5, 6.25, 22), ("column", column, 0.0, 4.5, 9),
          ("row", row, 6.5, 0.0, 8), ("shapes-light-outside", shapes, -3.0, 8.0, 30)]

def table():
    rp = ramp()
    rows = []
    for sname, draw, lx, ly, fo in SCENES:
        digests = []
        for cname, li, sh, gl, fa, ra, hi, size in CONFIGS:
            st = dict(lighten=li, darken=sh, glow=gl, fade=fa, rays=ra, mode=hi, size=size,
                      force=60, shadeforce=40, shadow=6, mult=3.0, fademult=1.5,
                      lx=lx, ly=ly, falloff=fo, ramp=rp)
            digests.append(fnv(render(draw(), st)))
        rows.append((sname, digests))
    return rows


if __name__ == "__main__":
    rows = table()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        text = open(sys.argv[2]).read()
        body = text[text.index("ExpectedDigests"):]
        body = body[:body.index("};")]
        found = [int(d, 16) for d in re.findall(r"0x([0-9a-fA-F]{16})ull", body)]
        wanted = [d for _, ds in rows for d in ds]
        bad = 0
        for i, (f, w) in enumerate(zip(found, wanted)):
            if f != w:
                bad += 1
                print("%s %s: table 0x%016x, reference 0x%016x"
                      % (rows[i // len(CONFIGS)][0], CONFIGS[i % len(CONFIGS)][0], f, w))
        if len(found) != len(wanted):
            print("table has %d digests, reference %d" % (len(found), len(wanted)))
            bad += 1
        print("%d of %d digests agree" % (len(wanted) - bad, len(wanted)))
        sys.exit(1 if bad else 0)
    for sname, digests in rows:
        print("    {" + ", ".join("0x%016xull" % d for d in digests) + "},  // " + sname)
