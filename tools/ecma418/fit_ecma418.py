#!/usr/bin/env python3
"""Fits the ECMA-418-2 ear weighting cascade to the standard sample rates.

The reference design is a 22-section cascade at 48 kHz (a low shelf, twenty peaking sections in
ascending order of centre frequency, one section that shapes the top octave). For each of the
other standard rates this tool:
  1. maps the shelf through the analogue domain (inverse and forward bilinear transform),
  2. re-designs every peaking section with the same centre, gain and Q at the new rate,
  3. refines the peaking sections and the top-octave section by Levenberg-Marquardt on the
     magnitude in dB against the 48 kHz curve (up to 0.45 times the rate; above 20 kHz against
     the curve's top-octave slope, lightly weighted),
  4. refines that fit once more with the checked frequencies weighted up and aimed inside their
     spread (at least 0.01 dB, or a quarter of a narrower spread, from either edge: the 48 kHz
     curve itself lies on an edge of the spread at several frequencies, so aiming at the curve
     leaves the sets at the highest rates just outside it),
  5. checks the result against the reference curve and its allowed spread, and fails when a set
     leaves it.
Each fit stops early once three steps in a row gain less than 0.01 % of its cost.
Rates, and the two starting points of the top-octave section at rates above 44.4 kHz, are
fitted in parallel worker processes; every fit is deterministic and independent of the others.

Usage: fit_ecma418.py <48 kHz set csv> <curve csv> <output .inc> [cache folder]
The output is written only when its content changes. Pure standard library, deterministic. With a
cache folder, a checked result is kept there under a hash of this tool, its inputs and the Python
that ran it, and a later run with the same hash (another build folder) copies it instead of fitting.
"""

import concurrent.futures
import hashlib
import math
import operator
import os
import sys

RATES = [22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0]
REFERENCE_RATE = 48000.0
CHECK_MARGIN_DB = 0.0  # every set must lie inside the spread
NEUTRAL = (1.0, 0.0, 0.0, 0.0, 0.0)
GRID = 120  # log-spaced fit points below the band top
ITERATIONS = 150
REFINE_ITERATIONS = 40
CHECK_WEIGHT = 3.0  # weight of the checked frequencies in the first fit
REFINE_CHECK_WEIGHT = 10.0  # and in the refinement, which aims inside the spread
SPREAD_AIM_DB = 0.01
STALL_FRACTION = 1e-4  # a fit stops after STALL_STEPS steps in a row that gain less than this
STALL_STEPS = 3


def read_rows(path):
    rows = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            rows.append([float(x) for x in line.split(",")])
    return rows


def section_db(s, zs):
    """Magnitude in dB of section s = (b0, b1, b2, a1, a2) at the precomputed phi = sin^2(w / 2),
    in the form that keeps its precision near 0 Hz:
    |b0 + b1 z^-1 + b2 z^-2|^2 = (b0 + b1 + b2)^2 - 4 (b0 b1 + 4 b0 b2 + b1 b2) phi + 16 b0 b2 phi^2."""
    b0, b1, b2, a1, a2 = s
    n0, n1, n2 = (b0 + b1 + b2) ** 2, -4.0 * (b0 * b1 + 4.0 * b0 * b2 + b1 * b2), 16.0 * b0 * b2
    d0, d1, d2 = (1.0 + a1 + a2) ** 2, -4.0 * (a1 + 4.0 * a2 + a1 * a2), 16.0 * a2
    out = []
    for phi in zs:
        num, den = n0 + (n1 + n2 * phi) * phi, d0 + (d1 + d2 * phi) * phi
        out.append(10.0 * math.log10(num / den) if num > 0.0 and den > 0.0 else -3000.0)
    return out


def grid_points(freqs, fs):
    return [math.sin(math.pi * f / fs) ** 2 for f in freqs]


def peaking(f0, gain_db, q, fs):
    a = 10.0 ** (gain_db / 40.0)
    w0 = 2.0 * math.pi * f0 / fs
    alpha = math.sin(w0) / (2.0 * q)
    d = 1.0 + alpha / a
    return ((1.0 + alpha * a) / d, -2.0 * math.cos(w0) / d, (1.0 - alpha * a) / d, -2.0 * math.cos(w0) / d,
            (1.0 - alpha / a) / d)


def peaking_params(s, fs):
    """Centre (Hz), gain (dB) and Q of a peaking section with b1 = a1 and b0 + b2 = 1 + a2."""
    b0, b1, b2, a1, a2 = s
    d = 2.0 / (1.0 + a2)
    cosw = max(-1.0, min(1.0, -a1 * d / 2.0))
    w0 = math.acos(cosw)
    alpha_over_a = d - 1.0
    alpha_times_a = b0 * d - 1.0
    a_sq = alpha_times_a / alpha_over_a
    alpha = math.sqrt(alpha_times_a * alpha_over_a)
    q = math.sin(w0) / (2.0 * alpha)
    return w0 * fs / (2.0 * math.pi), 20.0 * math.log10(a_sq), q


def remap_bilinear(s, fs_from, fs_to):
    """Maps a biquad through the analogue domain: z -> s at fs_from, s -> z at fs_to."""
    b0, b1, b2, a1, a2 = s
    k = 2.0 * fs_from
    # H(z) with z = (k + s)/(k - s): multiply through by (k - s)^2.
    def analog(c0, c1, c2):
        # c0 (k+s)^2 + c1 (k+s)(k-s) + c2 (k-s)^2 as coefficients of s^2, s, 1
        return (c0 - c1 + c2, 2.0 * k * (c0 - c2), k * k * (c0 + c1 + c2))
    nb = analog(b0, b1, b2)
    na = analog(1.0, a1, a2)
    kk = 2.0 * fs_to
    # s = kk (z - 1)/(z + 1): multiply by (z + 1)^2, coefficients of z^-0, z^-1, z^-2.
    def digital(p2, p1, p0):
        return (p2 * kk * kk + p1 * kk + p0, 2.0 * p0 - 2.0 * p2 * kk * kk, p2 * kk * kk - p1 * kk + p0)
    db = digital(*nb)
    da = digital(*na)
    return (db[0] / da[0], db[1] / da[0], db[2] / da[0], da[1] / da[0], da[2] / da[0])


def stable(s):
    a1, a2 = s[3], s[4]
    return abs(a2) < 0.9999 and abs(a1) < 1.0 + a2 - 1e-9


def solve(m, v):
    """Solves m x = v by Gaussian elimination with partial pivoting."""
    n = len(v)
    a = [row[:] + [v[i]] for i, row in enumerate(m)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[p] = a[p], a[c]
        if abs(a[c][c]) < 1e-300:
            return None
        for r in range(c + 1, n):
            f = a[r][c] / a[c][c]
            if f != 0.0:
                row_r, row_c = a[r], a[c]
                for k in range(c, n + 1):
                    row_r[k] -= f * row_c[k]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (a[r][n] - sum(a[r][k] * x[k] for k in range(r + 1, n))) / a[r][r]
    return x


class Model:
    """Parameters: peaking sections as (ln f0, gain dB, ln Q); the top section as raw coefficients."""

    def __init__(self, shelf, peaks, top, fs):
        self.shelf = shelf
        self.peaks = [[math.log(f0), g, math.log(q)] for f0, g, q in peaks]
        self.top = list(top)
        self.fs = fs

    def vector(self):
        v = []
        for p in self.peaks:
            v.extend(p)
        v.extend(self.top)
        return v

    def set_vector(self, v):
        for i in range(len(self.peaks)):
            self.peaks[i] = list(v[3 * i:3 * i + 3])
        self.top = list(v[3 * len(self.peaks):])

    def peak_section(self, p):
        f0 = min(math.exp(p[0]), 0.49 * self.fs)
        return peaking(f0, p[1], math.exp(p[2]), self.fs)

    def sections(self):
        return [self.shelf] + [self.peak_section(p) for p in self.peaks] + [tuple(self.top)]

    def valid(self):
        for ln_f0, gain_db, ln_q in self.peaks:
            if not (math.log(5.0) < ln_f0 < math.log(0.49 * self.fs)) or abs(gain_db) > 40.0:
                return False
            if not (math.log(0.02) < ln_q < math.log(50.0)):
                return False
        return all(stable(s) for s in self.sections())


def total_db(sections, zs):
    tot = [0.0] * len(zs)
    for s in sections:
        for i, d in enumerate(section_db(s, zs)):
            tot[i] += d
    return tot


def fit(model, freqs, target, weights, iterations):
    zs = grid_points(freqs, model.fs)
    fixed_db = section_db(model.shelf, zs)

    def residuals(m):
        tot = total_db(m.sections()[1:], zs)
        return [w * (fixed_db[i] + tot[i] - target[i]) for i, w in enumerate(weights)]

    def cost(r):
        return sum(x * x for x in r)

    r = residuals(model)
    c = cost(r)
    stalled = 0  # accepted steps in a row that lowered the cost by less than STALL_FRACTION
    lam = 1e-3
    n_peaks = len(model.peaks)
    for _ in range(iterations):
        v = model.vector()
        n = len(v)
        # Jacobian column by column; each parameter touches one section only.
        columns = []
        sections = model.sections()
        base_db = [section_db(s, zs) for s in sections[1:]]
        for j in range(n):
            if j < 3 * n_peaks:
                k = j // 3
                base = base_db[k]
                h = 1e-6 if j % 3 != 1 else 1e-5
                p = list(model.peaks[k])
                p[j % 3] += h
                pert = section_db(model.peak_section(p), zs)
            else:
                base = base_db[-1]
                h = 1e-7
                t = list(model.top)
                t[j - 3 * n_peaks] += h
                pert = section_db(tuple(t), zs)
            columns.append([weights[i] * (pert[i] - base[i]) / h for i in range(len(zs))])
        jtj = [[0.0] * n for _ in range(n)]
        for p in range(n):
            for q in range(p, n):
                jtj[p][q] = jtj[q][p] = sum(map(operator.mul, columns[p], columns[q]))
        jtr = [sum(map(operator.mul, columns[p], r)) for p in range(n)]
        improved = False
        for _ in range(8):
            m = [row[:] for row in jtj]
            for p in range(n):
                m[p][p] += lam * (jtj[p][p] + 1e-9)
            step = solve(m, [-x for x in jtr])
            if step is None:
                lam *= 10.0
                continue
            candidate = Model(model.shelf, [], [], model.fs)
            candidate.peaks = [list(p) for p in model.peaks]
            candidate.top = list(model.top)
            candidate.set_vector([a + b for a, b in zip(v, step)])
            if candidate.valid():
                rc = residuals(candidate)
                cc = cost(rc)
                if cc < c:
                    stalled = stalled + 1 if c - cc < STALL_FRACTION * c else 0
                    model.set_vector(candidate.vector())
                    r, c = rc, cc
                    lam = max(lam / 3.0, 1e-9)
                    improved = True
                    break
            lam *= 10.0
        if not improved or stalled >= STALL_STEPS:
            break
    return model


def reference_db(reference, freqs):
    return total_db(reference, grid_points(freqs, REFERENCE_RATE))


def excess(row, value):
    return max(row[2] - value, value - row[3], 0.0)


def problem(fs, reference, curve):
    """The fit points, targets, weights and starting design of one rate."""
    fmax = 0.45 * fs
    band_top = min(fmax, 20000.0)
    check = [row for row in curve if row[0] < fmax]
    freqs = [10.0 * (band_top / 10.0) ** (i / (GRID - 1.0)) for i in range(GRID)]
    freqs += [row[0] for row in check]
    target = reference_db(reference, freqs)
    aimed = list(target)
    for i, row in enumerate(check):
        aim = min(SPREAD_AIM_DB, 0.25 * (row[3] - row[2]))
        aimed[GRID + i] = min(max(aimed[GRID + i], row[2] + aim), row[3] - aim)
    weights = [1.0] * GRID + [CHECK_WEIGHT] * len(check)
    refine_weights = [1.0] * GRID + [REFINE_CHECK_WEIGHT] * len(check)
    if fmax > 20000.0:
        # Top-octave slope of the reference for extrapolation above 20 kHz.
        d16, d20 = reference_db(reference, [16000.0, 20000.0])
        slope = (d20 - d16) / math.log2(20000.0 / 16000.0)
        extra = [20000.0 * (fmax / 20000.0) ** (i / 29.0) for i in range(1, 30)]
        freqs += extra
        target += [d20 + slope * math.log2(f / 20000.0) for f in extra]
        aimed += [d20 + slope * math.log2(f / 20000.0) for f in extra]
        weights += [0.0] * len(extra)
        refine_weights += [0.0] * len(extra)

    shelf = remap_bilinear(reference[0], REFERENCE_RATE, fs)
    peaks = []
    for s in reference[1:21]:
        f0, g, q = peaking_params(s, REFERENCE_RATE)
        if f0 > 0.4 * fs:
            # Out of band at this rate: start neutral inside the band and let the fit use it.
            f0, g, q = 0.4 * fs * (0.9 ** len([p for p in peaks if p[0] >= 0.3 * fs])), 0.0, 1.0
        peaks.append((f0, g, q))
    remapped_top = remap_bilinear(reference[21], REFERENCE_RATE, fs)
    starts = [(remapped_top if stable(remapped_top) else NEUTRAL, 0.005)]
    if fmax > 20000.0:
        starts.append((NEUTRAL, 0.01))
    return {"freqs": freqs, "target": target, "aimed": aimed, "weights": weights,
            "refine_weights": refine_weights, "shelf": shelf, "peaks": peaks, "starts": starts,
            "check": check}


def fit_start(job):
    """Fits one rate from one starting point; returns (largest excess, rms excess, sections, check dB)."""
    fs, start, reference, curve = job
    p = problem(fs, reference, curve)
    top, extra_weight = p["starts"][start]
    freqs = p["freqs"]

    def above_band(w):
        return [extra_weight if f > 20000.0 else x for f, x in zip(freqs, w)]

    model = fit(Model(p["shelf"], p["peaks"], top, fs), freqs, p["target"], above_band(p["weights"]), ITERATIONS)
    model = fit(model, freqs, p["aimed"], above_band(p["refine_weights"]), REFINE_ITERATIONS)
    sections = model.sections()
    check = p["check"]
    got = total_db(sections, grid_points([row[0] for row in check], fs))
    excesses = [excess(row, value) for row, value in zip(check, got)]
    return (max(excesses), math.sqrt(sum(e * e for e in excesses) / len(excesses)), sections, got)


def write_if_changed(path, content):
    if not os.path.exists(path) or open(path).read() != content:
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "w") as f:
            f.write(content)


def cache_path(folder, inputs):
    digest = hashlib.sha256(sys.version.encode())
    for path in [os.path.abspath(__file__)] + inputs:
        with open(path, "rb") as f:
            digest.update(f.read())
    return os.path.join(folder, "RyxEcma418Sets-%s.inc" % digest.hexdigest()[:32])


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    cached = cache_path(sys.argv[4], sys.argv[1:3]) if len(sys.argv) == 5 else None
    if cached and os.path.exists(cached):
        with open(cached) as f:
            write_if_changed(sys.argv[3], f.read())
        print("ecma418: the fitted sets of an earlier run with the same inputs (%s)" % cached)
        return 0
    reference = [tuple(r[1:6]) for r in read_rows(sys.argv[1])]
    curve = read_rows(sys.argv[2])
    if len(reference) != 22:
        print("expected 22 sections at 48 kHz", file=sys.stderr)
        return 1

    fitted = [fs for fs in RATES if fs != REFERENCE_RATE]
    jobs = [(fs, start, reference, curve) for fs in fitted
            for start in range(len(problem(fs, reference, curve)["starts"]))]
    workers = max(1, min(len(jobs), os.cpu_count() or 1))
    try:
        with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
            results = list(pool.map(fit_start, jobs))
    except (OSError, RuntimeError):  # RuntimeError: a broken process pool
        # No worker processes here (a restricted sandbox): the same fits, one after the other.
        results = [fit_start(job) for job in jobs]

    best = {}
    for (fs, _, _, _), result in zip(jobs, results):
        if fs not in best or result[:2] < best[fs][:2]:
            best[fs] = result

    sets = []
    failures = []
    for fs in RATES:
        if fs == REFERENCE_RATE:
            sets.append(reference)
            continue
        worst, _, sections, got = best[fs]
        sets.append(sections)
        check = [row for row in curve if row[0] < 0.45 * fs]
        for row, value in zip(check, got):
            if excess(row, value) > CHECK_MARGIN_DB:
                failures.append("%g Hz set: %.4f dB at %g Hz, allowed %.2f to %.2f" % (fs, value, row[0], row[2],
                                                                                          row[3]))
        inside = min(min(value - row[2], row[3] - value) for row, value in zip(check, got))
        print("ecma418: %6.0f Hz fitted, largest excess over the spread %.4f dB, closest to an edge %.4f dB"
              % (fs, worst, inside))

    if failures:
        for line in failures:
            print("ecma418: " + line, file=sys.stderr)
        return 1

    text = ["// Generated by tools/ecma418/fit_ecma418.py; do not edit."]
    for fs, sections in zip(RATES, sets):
        text.append("{ // %d Hz" % int(fs))
        for s in sections:
            text.append("    {%s}," % ", ".join(repr(float(x)) for x in s))
        text.append("},")
    content = "\n".join(text) + "\n"
    write_if_changed(sys.argv[3], content)
    if cached:
        # Written whole under another name first: a build folder fitting at the same time never
        # reads half a file.
        os.makedirs(os.path.dirname(cached), exist_ok=True)
        partial = "%s.%d" % (cached, os.getpid())
        with open(partial, "w") as f:
            f.write(content)
        os.replace(partial, cached)
    return 0


if __name__ == "__main__":
    sys.exit(main())
