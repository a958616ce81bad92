#!/usr/bin/env python3
"""Camera tuning data generator.

Turns one sensor's description (camera_tuning_para_<sensor>/sensor.json and
the flicker file it names) into the binary images a tuning library embeds,
plus the assembler source that embeds them with .incbin, then checks every
image against the rules the libraries promise (sizes, fixed words, exposure
tables, flicker sets). A failed check fails the build.

  gen_tuning.py <description dir> <out dir>   generate, check, write
  gen_tuning.py --check <description dir> <out dir>
                                              check images already written
  gen_tuning.py --self-test <para root>       generate every sensor in memory,
                                              check each, compare the flicker
                                              data of each group, and make
                                              sure the checks catch damaged
                                              images

The output is a function of the description only: the bulk bytes come from a
counter-mode hash (SHAKE-256) keyed by the description's seed, never from
Python's random module, so every Python version writes the same bytes.
"""

import array
import hashlib
import json
import math
import os
import struct
import sys

# Record sizes (bytes), as camera_tuning_types.h pins them.
ISP_SIZE, ISP_USED = 1039536, 882704
SHADING_SIZE, SHADING_USED = 1050652, 100160
LENS_SIZE = 70520
FEATURE_SIZE = 42928
SCENARIOS = 7
AE_PARTS = (140, 84, 1120, 124)
AE_SIZE = sum(AE_PARTS)  # 1468
AWB_SIZE = 9456
PARAMS3A_SIZE = 19348
MAP_ROWS, MAP_WORDS = 30, 12
TABLES = 50
EMPTY_ID = 55
ROWS = 200
ROW_TABLE_SIZE = ROWS * 16
RECORD_SIZE = 252
BLOCK_SIZE = 1022
FLICKER_WORDS = 35
FLICKER_MODES, FLICKER_BIN_RATIOS = 10, 2

GREEN_UNITY = 512           # green member of every (r, g, b) gain triple
MAX_TRIPLES = 64
SENSOR_GAIN_MAX = 16 * 1024  # sensible maxima of the exposure rows
ISP_GAIN_MAX = 8 * 1024
EXPOSURE_MAX = 1000000      # microseconds

FLICKER_FIXED = {13: (-194, 4721, 381, -766), 25: (-162, 2898, 247, -642),
                 29: (-30, 12, -30, 12)}

# Images in .incbin order: file name, symbol, fixed size or the size of one
# element of a counted array (with the symbol of its count).
IMAGES = (
    ("isp.bin", "kv_tuning_isp_image", ISP_SIZE, None),
    ("shading.bin", "kv_tuning_shading_image", SHADING_SIZE, None),
    ("lens.bin", "kv_tuning_lens_image", LENS_SIZE, None),
    ("feature.bin", "kv_tuning_feature_image", FEATURE_SIZE, None),
    ("ae.bin", "kv_tuning_ae", SCENARIOS * AE_SIZE, None),
    ("awb.bin", "kv_tuning_awb", SCENARIOS * AWB_SIZE, None),
    ("params3a.bin", "kv_tuning_3a_params", PARAMS3A_SIZE, None),
    ("table_map.bin", "kv_tuning_table_map", MAP_ROWS * MAP_WORDS * 4, None),
    ("table_headers.bin", "kv_tuning_table_headers", TABLES * 40, None),
    ("row_tables.bin", "kv_tuning_row_tables", ROW_TABLE_SIZE, "kv_tuning_row_table_count"),
    ("ae_records.bin", "kv_tuning_ae_records", RECORD_SIZE, "kv_tuning_ae_record_count"),
    ("ae_record_index.bin", "kv_tuning_ae_record_index", TABLES * 4, None),
    ("block.bin", "kv_tuning_block", BLOCK_SIZE, None),
    ("flicker_sets.bin", "kv_tuning_flicker_sets", FLICKER_WORDS * 4, "kv_tuning_flicker_set_count"),
    ("flicker_select.bin", "kv_tuning_flicker_select", FLICKER_MODES * FLICKER_BIN_RATIOS * 4, None),
)
BIN_NAMES = tuple(i[0] for i in IMAGES)

# What each library must carry whatever its description says: its ID, the
# kind-10 header (None: all zero), the number of empty exposure slots, the
# slot IDs where they are fixed, and its flicker group.
_IDS_50 = list(range(0, 13)) + [14, 16, 18, 20] + list(range(22, 55))
SENSORS = {
    "gc2235submipiraw":   dict(id=0x2236, feature=None, empty=0, ids=None, group="gc2235"),
    "gc030amipiraw":      dict(id=0x030A, feature=None, empty=0, ids=None, group=None),
    "gc8034mainmipiraw":  dict(id=0x8044, feature=(2672, 2008), empty=0, ids=None, group="gc2235"),
    "gc5025mipiraw":      dict(id=0x5025, feature=(2672, 2008), empty=4, ids=None, group="gc5025"),
    "s5k3h2yxmipiraw":    dict(id=0x382B, feature=(1632, 1224), empty=23, ids=None, group=None),
    "gc5005submipiraw":   dict(id=0x5006, feature=None, empty=0, ids=_IDS_50, group="gc5025",
                               first_table=(67, 100002, 1088, 8192)),
    "gc2365main2mipiraw": dict(id=0x2367, feature=None, empty=0, ids=_IDS_50, group="gc2235"),
    "gc5025submipiraw":   dict(id=0x5026, feature=(2672, 2008), empty=5, ids=_IDS_50[:45], group="gc5025"),
    "gc2385submipiraw":   dict(id=0x2386, feature=None, empty=5, ids=_IDS_50[:45], group="gc2235"),
}
# The one flicker file of each group, relative to the para root.
GROUP_FILES = {
    "gc2235": "camera_tuning_para_gc2235submipiraw/flicker.json",
    "gc5025": "camera_tuning_para_gc5025mipiraw/flicker.json",
}
# Set of each (mode, binRatio) in the gc5025 group: A … H as sets 0 … 7.
GC5025_SELECT = [[0, 1], [2, 3], [4, 5], [2, 3], [6, 7]] + [[0, 0]] * 5


class DataError(Exception):
    pass


# ---------------------------------------------------------------------------
# Deterministic sources

class Rng:
    """splitmix64 keyed by (seed, stream): small deterministic choices."""

    def __init__(self, seed, stream):
        digest = hashlib.sha256(("%s/%s" % (seed, stream)).encode()).digest()
        self.state = int.from_bytes(digest[:8], "little")

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def int(self, lo, hi):
        """Uniform in lo … hi inclusive."""
        return lo + self.next() % (hi - lo + 1)

    def real(self, lo, hi):
        return lo + (hi - lo) * (self.next() >> 11) / float(1 << 53)


def noise16(seed, stream, count):
    """count pseudo-random 16-bit values in bulk."""
    raw = hashlib.shake_256(("%s/%s" % (seed, stream)).encode()).digest(2 * count)
    values = array.array("H")
    values.frombytes(raw)
    if sys.byteorder != "little":
        values.byteswap()
    return values


def le_words(values, signed=True):
    arr = array.array("i" if signed else "I", values)
    if sys.byteorder != "little":
        arr.byteswap()
    return arr.tobytes()


def le_halves(values):
    arr = array.array("H", values)
    if sys.byteorder != "little":
        arr.byteswap()
    return arr.tobytes()


def words_of(data, signed=True):
    arr = array.array("i" if signed else "I")
    arr.frombytes(data[:len(data) - len(data) % 4])
    if sys.byteorder != "little":
        arr.byteswap()
    return arr


def parse_ids(text):
    """'0-12,14,16-20' -> [0, 1, …, 12, 14, 16, …, 20]."""
    out = []
    for part in str(text).split(","):
        part = part.strip()
        if not part:
            continue
        if "-" in part[1:]:
            lo, hi = part.split("-", 1)
            out.extend(range(int(lo), int(hi) + 1))
        else:
            out.append(int(part))
    return out


# ---------------------------------------------------------------------------
# Bulk images

def isp_image(seed, sensor_id):
    """Kind 0: version 1, the sensor ID, then register sets, gamma and tone
    curves, colour matrices and noise-reduction ramps up to the used size."""
    used_words = ISP_USED // 4
    noise = noise16(seed, "isp", used_words + 4096)
    rng = Rng(seed, "isp")
    # A handful of gamma (1/1.8 … 1/2.6) and S-shaped tone curves, reused by
    # the blocks that carry them.
    gammas, tones = [], []
    for _ in range(8):
        g = rng.real(1.8, 2.6)
        curve = [round(4095 * (i / 1023.0) ** (1.0 / g)) for i in range(1024)]
        gammas.append([curve[i] | curve[i + 1] << 16 for i in range(0, 1024, 2)])
        k = rng.real(4.0, 9.0)
        lo = 1.0 / (1.0 + math.exp(k / 2))
        span = 1.0 / (1.0 + math.exp(-k / 2)) - lo
        curve = [1 + round(4094 * ((1.0 / (1.0 + math.exp(-k * (i / 511.0 - 0.5)))) - lo) / span)
                 for i in range(512)]
        tones.append([curve[i] | curve[i + 1] << 16 for i in range(0, 512, 2)])
    out = [1, sensor_id]
    n = 0
    block = 0
    while len(out) < used_words:
        kind = block % 5
        if kind == 0:    # register set: 256 small non-zero words
            out.extend(1 + noise[n + i] % 4095 for i in range(256))
            n += 256
        elif kind == 1:  # gamma curve, 1024 entries of 12 bits, two per word
            out.extend(gammas[rng.int(0, len(gammas) - 1)])
        elif kind == 2:  # colour matrix, rows summing to 256, and its limits
            for _ in range(3):
                a, b = rng.int(-90, -10), rng.int(-60, -5)
                out.extend((256 - a - b, a, b))
            out.extend(rng.int(1, 64) for _ in range(7))
        elif kind == 3:  # noise-reduction thresholds rising with gain
            base, slope = rng.int(4, 40), rng.int(1, 6)
            out.extend(base + slope * i + noise[n + i] % 8 for i in range(128))
            n += 128
        else:            # tone curve, 512 entries of 12 bits, two per word
            out.extend(tones[rng.int(0, len(tones) - 1)])
        if n > len(noise) - 4096:
            n = 0
        block += 1
    del out[used_words:]
    out[-1] = out[-1] or 1
    return le_words(out) + bytes(ISP_SIZE - ISP_USED)


def shading_image(seed):
    """Kind 2: 5, 664, then lens-shading gain grids (17 × 13 points, four
    colour channels, 4096 = unity, 16 bits each) for a row of colour
    temperatures, up to the used size."""
    rng = Rng(seed, "shading")
    noise = noise16(seed, "shading", 4096)
    halves = []
    need = (SHADING_USED - 8) // 2
    grid = 0
    n = 0
    while len(halves) < need:
        falloff = [rng.real(0.35, 0.9) for _ in range(4)]
        cx, cy = rng.real(7.6, 8.4), rng.real(5.6, 6.4)
        for ch in range(4):
            for y in range(13):
                for x in range(17):
                    r2 = ((x - cx) / 8.0) ** 2 + ((y - cy) / 6.0) ** 2
                    halves.append(round(4096 * (1.0 + falloff[ch] * r2)) + noise[n % 4096] % 4)
                    n += 1
        grid += 1
    del halves[need:]
    return le_words([5, 664]) + le_halves(halves) + bytes(SHADING_SIZE - SHADING_USED)


def lens_image(seed, first_word):
    """Kind 6: first word 0 or 1, then 2, 20, 2000; twenty focus steps, a
    2 × 512 focus-distance table and calibration words; the rest reserved."""
    rng = Rng(seed, "lens")
    inf, macro = rng.int(80, 160), rng.int(600, 900)
    steps = [inf + (macro - inf) * i // 19 for i in range(20)]
    table = []
    for curve in range(2):
        bend = rng.real(1.2, 2.0)
        table.extend(inf + i // 4 + round((macro - inf) * (i / 511.0) ** bend) + curve for i in range(512))
    calib = [rng.int(1, 1023) for _ in range(60)]
    words = [first_word, 2, 20, 2000] + steps + table + calib
    data = le_words(words)
    return data + bytes(LENS_SIZE - len(data))


def feature_image(seed, header):
    """Kind 10: all zero, or the active size then a 16 × 12 window grid of
    phase-difference calibration (four words per window)."""
    if header is None:
        return bytes(FEATURE_SIZE)
    rng = Rng(seed, "feature")
    words = list(header) + [16, 12]
    for y in range(12):
        for x in range(16):
            words.extend((rng.int(200, 900), rng.int(-64, 64) or 1,
                          rng.int(900, 1100), rng.int(1, 255)))
    data = le_words(words)
    return data + bytes(FEATURE_SIZE - len(data))


def scenario_records(seed, stream, size, layout):
    """Seven records of the same structure whose values differ per scenario.
    layout: (word count, lo, hi, reserved?) pieces; reserved pieces are zero in
    every scenario; every other word moves by a per-word step per scenario,
    and the first word of the record always moves."""
    rng = Rng(seed, stream)
    base, step = [], []
    for count, lo, hi, reserved in layout:
        for _ in range(count):
            if reserved:
                base.append(0)
                step.append(0)
            else:
                base.append(rng.int(lo, hi))
                step.append(rng.int(0, 3))
    if len(base) * 4 != size:
        raise DataError("%s: layout is %d bytes, not %d" % (stream, len(base) * 4, size))
    step[0] = step[0] or 1
    return [le_words([b + s * d if b else 0 for b, d in zip(base, step)])
            for s in range(SCENARIOS)]


def ae_image(seed):
    """Seven AE records of four parts (140, 84, 1120, 124 bytes)."""
    parts = [
        scenario_records(seed, "ae0", 140, [(31, 1, 4096, False), (4, 0, 0, True)]),
        scenario_records(seed, "ae1", 84, [(20, 1, 255, False), (1, 0, 0, True)]),
        scenario_records(seed, "ae2", 1120, [(250, 1, 1023, False), (30, 0, 0, True)]),
        scenario_records(seed, "ae3", 124, [(28, 1, 100, False), (3, 0, 0, True)]),
    ]
    return b"".join(b"".join(p[s] for p in parts) for s in range(SCENARIOS))


def awb_image(seed):
    """Seven AWB records: light-source gains, preference gains, a statistics
    window table, reserved words."""
    recs = scenario_records(seed, "awb", AWB_SIZE, [
        (60, 256, 2048, False),   # light-source gains and their positions
        (40, 1, 1023, False),     # preference and convergence
        (2200, 1, 511, False),    # statistics windows
        (64, 0, 0, True),         # reserved
    ])
    return b"".join(recs)


def params3a_image(seed, triples):
    """The further 3A parameters. Layout of the start (the libraries' tests
    read it): word 0 = N, the number of gain triples (1 … 64); words 1 … 3N
    = N triples {red, 512, blue}, from warm to cold light; then opaque
    parameter words and a zero tail."""
    rng = Rng(seed, "params3a")
    words = [triples]
    for i in range(triples):
        t = i / max(triples - 1, 1)
        red = round(560 + 560 * t ** 1.1) + rng.int(-8, 8)
        blue = round(1480 - 840 * t ** 0.8) + rng.int(-8, 8)
        words.extend((red, GREEN_UNITY, blue))
    total = PARAMS3A_SIZE // 4
    tail = 96
    words.extend(rng.int(1, 4095) for _ in range(total - tail - len(words)))
    words.extend([0] * tail)
    return le_words(words)


def record_image(seed, count):
    """count distinct 252-byte AE records (63 words each)."""
    out = []
    for k in range(count):
        rng = Rng(seed, "record%d" % k)
        words = [k + 1, rng.int(40, 60), rng.int(1, 8)]
        words += [rng.int(1, 1023) for _ in range(40)]
        words += sorted(rng.int(1, 4096) for _ in range(16))
        words += [0] * (63 - len(words))
        out.append(le_words(words))
    return b"".join(out)


def block_image(seed):
    """The 1022-byte block: a 511-entry logarithmic curve of 16 bits."""
    rng = Rng(seed, "block")
    scale = rng.int(3000, 4000)
    return le_halves(1 + round(scale * math.log1p(i) / math.log1p(510)) for i in range(511))


# ---------------------------------------------------------------------------
# Exposure tables

def row_table(shape):
    """One row table from its shape {rows, exposure [from, to], sensorGain
    [from, to], ispGain [from, to], knee}: exposure rises geometrically over
    every row; the sensor gain holds its first value up to the knee (fraction
    of the rows) and then rises geometrically to its last value; the ISP gain
    rises over the rows after the knee as well. 200 rows, zero tail."""
    rows = int(shape["rows"])
    e0, e1 = shape["exposure"]
    g0, g1 = shape["sensorGain"]
    i0, i1 = shape.get("ispGain", (1024, 1024))
    knee = int(round(float(shape.get("knee", 0.5)) * (rows - 1)))
    if not 2 <= rows <= ROWS or not 0 <= knee < rows - 1:
        raise DataError("row table %s: rows or knee out of range" % shape)
    words = []
    prev = 0
    for r in range(rows):
        t = r / (rows - 1)
        e = round(e0 * (e1 / e0) ** t)
        e = max(e, prev + 1)
        if r == rows - 1:
            e = e1
        prev = e
        u = 0.0 if r <= knee else (r - knee) / (rows - 1 - knee)
        g = round(g0 * (g1 / g0) ** u)
        isp = round(i0 * (i1 / i0) ** u)
        words.extend((e, g, isp, 0))
    words.extend([0] * (4 * (ROWS - rows)))
    return le_words(words)


def exposure_tables(desc):
    shapes = desc["rowTables"]
    row_tables = [row_table(s) for s in shapes]
    headers = []
    for group in desc["tables"]:
        pairs = group["rowTables"]
        for k, tid in enumerate(parse_ids(group["ids"])):
            first, second = pairs[k % len(pairs)]
            rows = int(shapes[first]["rows"])
            headers.append([tid, rows] + list(group["params"]) + [first, second])
    empty = desc.get("empty")
    if empty:
        for _ in range(int(empty["count"])):
            headers.append([EMPTY_ID, 0] + list(empty["params"]) + [-1, -1])
    if len(headers) != TABLES:
        raise DataError("%d exposure-table slots described, not %d" % (len(headers), TABLES))
    for h in headers:
        if len(h) != 10:
            raise DataError("table %d: six header words expected" % h[0])
    table_map = []
    for k, row in enumerate(desc["map"]):
        ids = parse_ids(row)
        if len(ids) != 10:
            raise DataError("map row %d: %d table IDs, not 10" % (k + 1, len(ids)))
        table_map.extend([k + 1, 0] + ids)
    for _ in range(MAP_ROWS - len(desc["map"])):
        table_map.extend([-1] + [0] * 11)
    return (le_words(table_map), le_words([w for h in headers for w in h]),
            b"".join(row_tables))


# ---------------------------------------------------------------------------
# Description

def load_description(desc_dir):
    desc_dir = os.path.abspath(desc_dir)
    path = os.path.join(desc_dir, "sensor.json")
    with open(path) as f:
        desc = json.load(f)
    flicker_path = os.path.normpath(os.path.join(desc_dir, desc["flicker"]))
    with open(flicker_path) as f:
        flicker = json.load(f)
    return desc, flicker, [path, flicker_path]


def flicker_images(flicker):
    names = list(flicker["sets"])
    sets = [flicker["sets"][n] for n in names]
    select = []
    for row in flicker["select"]:
        select.extend(names.index(n) if n in names else -1 for n in row)
    return le_words([w for s in sets for w in s]), le_words(select)


def generate(desc, flicker):
    seed = desc["seed"]
    sensor_id = int(desc["id"], 0) if isinstance(desc["id"], str) else int(desc["id"])
    table_map, headers, row_tables = exposure_tables(desc)
    records = int(desc["aeRecords"])
    if not 1 <= records <= TABLES:
        raise DataError("aeRecords must be 1 … 50")
    index = [min(k, records - 1) for k in range(TABLES)]
    sets, select = flicker_images(flicker)
    feature = desc.get("featureHeader")
    return {
        "isp.bin": isp_image(seed, sensor_id),
        "shading.bin": shading_image(seed),
        "lens.bin": lens_image(seed, int(desc["lensFirstWord"])),
        "feature.bin": feature_image(seed, tuple(feature) if feature else None),
        "ae.bin": ae_image(seed),
        "awb.bin": awb_image(seed),
        "params3a.bin": params3a_image(seed, int(desc["gainTriples"])),
        "table_map.bin": table_map,
        "table_headers.bin": headers,
        "row_tables.bin": row_tables,
        "ae_records.bin": record_image(seed, records),
        "ae_record_index.bin": le_words(index),
        "block.bin": block_image(seed),
        "flicker_sets.bin": sets,
        "flicker_select.bin": select,
    }


# ---------------------------------------------------------------------------
# Checks

def check(sensor, images, flicker_file=None):
    """Every rule the images of one sensor must obey; returns the faults."""
    faults = []

    def fault(msg, *args):
        faults.append(msg % args if args else msg)

    facts = SENSORS.get(sensor)
    if facts is None:
        return ["'%s' is not one of the nine sensors" % sensor]
    for name, _sym, unit, counted in IMAGES:
        data = images.get(name)
        if data is None:
            fault("%s missing", name)
        elif (len(data) % unit if counted else len(data) != unit) or (counted and not data):
            fault("%s is %d bytes, not %s%d", name, len(data), "a non-empty multiple of " if counted else "", unit)
    if faults:
        return faults

    # Constant images.
    isp = images["isp.bin"]
    w = words_of(isp[:8], signed=False)
    if (w[0], w[1]) != (1, facts["id"]):
        fault("kind 0 begins %d, %d, not 1, %d", w[0], w[1], facts["id"])
    if any(isp[ISP_USED:]):
        fault("kind 0 has non-zero bytes past %d", ISP_USED)
    if not any(isp[ISP_USED - 4:ISP_USED]):
        fault("kind 0 ends before %d bytes", ISP_USED)
    used = words_of(isp[:ISP_USED])
    if used.count(0) > len(used) // 4:
        fault("kind 0 is more than a quarter zero words")

    shading = images["shading.bin"]
    w = words_of(shading[:8])
    if (w[0], w[1]) != (5, 664):
        fault("kind 2 begins %d, %d, not 5, 664", w[0], w[1])
    if any(shading[SHADING_USED:]):
        fault("kind 2 has non-zero bytes past %d", SHADING_USED)
    if not any(shading[SHADING_USED - 4:SHADING_USED]):
        fault("kind 2 ends before %d bytes", SHADING_USED)
    if words_of(shading[:SHADING_USED]).count(0):
        fault("kind 2 has zero words in its grids")

    w = words_of(images["lens.bin"][:16])
    if w[0] not in (0, 1) or tuple(w[1:4]) != (2, 20, 2000):
        fault("kind 6 begins %s, not 0 or 1, then 2, 20, 2000", list(w))

    feature = images["feature.bin"]
    if facts["feature"] is None:
        if any(feature):
            fault("kind 10 must be all zero in this library")
    else:
        w = words_of(feature[:8])
        if tuple(w) != facts["feature"]:
            fault("kind 10 begins %s, not %s", list(w), list(facts["feature"]))

    # AE and AWB: seven records of one structure, values differing.
    def scenario_check(label, data, size, parts):
        recs = [data[s * size:(s + 1) * size] for s in range(SCENARIOS)]
        for p_off, p_size in parts:
            pieces = [r[p_off:p_off + p_size] for r in recs]
            if len(set(pieces)) != SCENARIOS:
                fault("%s part at %d: scenarios not all different", label, p_off)
            zeros = [tuple(i for i, v in enumerate(words_of(p)) if v == 0) for p in pieces]
            if len(set(zeros)) != 1:
                fault("%s part at %d: scenarios differ in structure (zero words)", label, p_off)
    offs = [sum(AE_PARTS[:i]) for i in range(4)]
    scenario_check("AE", images["ae.bin"], AE_SIZE, list(zip(offs, AE_PARTS)))
    scenario_check("AWB", images["awb.bin"], AWB_SIZE, [(0, AWB_SIZE)])

    # 3A parameters: the gain triples at the start.
    p = words_of(images["params3a.bin"])
    n = p[0]
    if not 1 <= n <= MAX_TRIPLES:
        fault("3A parameters: %d gain triples, not 1 … %d", n, MAX_TRIPLES)
    else:
        for i in range(n):
            r, g, b = p[1 + 3 * i:4 + 3 * i]
            if g != GREEN_UNITY or not 256 <= r <= 4096 or not 256 <= b <= 4096:
                fault("3A gain triple %d is (%d, %d, %d)", i, r, g, b)

    # Exposure tables.
    h = words_of(images["table_headers.bin"])
    headers = [h[10 * k:10 * k + 10] for k in range(TABLES)]
    rt = images["row_tables.bin"]
    n_rt = len(rt) // ROW_TABLE_SIZE
    real = [x for x in headers if x[0] != EMPTY_ID]
    empties = headers[len(real):]
    if any(x[0] == EMPTY_ID for x in real) or len(real) + len(empties) != TABLES:
        fault("empty exposure tables are not all in the trailing slots")
    if len(empties) != facts["empty"]:
        fault("%d empty exposure-table slots, not %d", len(empties), facts["empty"])
    ids = [x[0] for x in real]
    if facts["ids"] is not None and ids != facts["ids"]:
        fault("slot table IDs %s, not %s", ids, facts["ids"])
    if any(b <= a for a, b in zip(ids, ids[1:])) or any(not 0 <= i < EMPTY_ID for i in ids):
        fault("slot table IDs not ascending, distinct and below %d: %s", EMPTY_ID, ids)
    for x in empties:
        if x[1] != 0 or x[8] != -1 or x[9] != -1:
            fault("empty table slot with rows %d, row tables %d, %d", x[1], x[8], x[9])
    used_rt = set()
    row_count = {}
    for x in real:
        tid, rows = x[0], x[1]
        if not 1 <= rows <= ROWS:
            fault("table %d: %d rows", tid, rows)
            continue
        for ref in (x[8], x[9]):
            if not 0 <= ref < n_rt:
                fault("table %d: row table %d of %d", tid, ref, n_rt)
                continue
            used_rt.add(ref)
            if row_count.setdefault(ref, rows) != rows:
                fault("row table %d taken with %d and %d rows", ref, row_count[ref], rows)
    if used_rt != set(range(n_rt)):
        fault("row tables %s are taken by no table", sorted(set(range(n_rt)) - used_rt))
    for ref, rows in sorted(row_count.items()):
        w = words_of(rt[ref * ROW_TABLE_SIZE:(ref + 1) * ROW_TABLE_SIZE])
        if any(w[4 * rows:]):
            fault("row table %d: non-zero rows past its %d", ref, rows)
        prev = 0
        for r in range(rows):
            e, g, i, z = w[4 * r:4 * r + 4]
            if not prev < e <= EXPOSURE_MAX:
                fault("row table %d row %d: exposure %d after %d", ref, r, e, prev)
                break
            if not 1024 <= g <= SENSOR_GAIN_MAX or not 1024 <= i <= ISP_GAIN_MAX or z:
                fault("row table %d row %d: gains %d, %d, word %d", ref, r, g, i, z)
                break
            prev = e
    first = facts.get("first_table")
    if first and real and not faults:
        for ref in (real[0][8], real[0][9]):
            w = words_of(rt[ref * ROW_TABLE_SIZE:(ref + 1) * ROW_TABLE_SIZE])
            last = 4 * (real[0][1] - 1)
            got = (w[0], w[last], w[1], w[last + 1])
            if got != first:
                fault("first table runs exposure %d → %d, sensor gain %d → %d, not %s", *(got + (first,)))

    m = words_of(images["table_map.bin"])
    keys = [m[12 * k] for k in range(MAP_ROWS)]
    used_rows = len([k for k in keys if k != -1])
    if used_rows == 0 or keys != list(range(1, used_rows + 1)) + [-1] * (MAP_ROWS - used_rows):
        fault("table map keys %s: not 1, 2, 3 … then -1", keys)
    present = set(ids)
    for k in range(MAP_ROWS):
        row = m[12 * k:12 * k + 12]
        if row[1] != 0:
            fault("table map row %d: word 1 is %d", k, row[1])
        if keys[k] != -1 and not set(row[2:]) <= present:
            fault("table map row %d names tables %s not in a slot", k, sorted(set(row[2:]) - present))
        if keys[k] == -1 and any(row[1:]):
            fault("unused table map row %d is not zero", k)

    recs = images["ae_records.bin"]
    d = len(recs) // RECORD_SIZE
    if len({recs[k * RECORD_SIZE:(k + 1) * RECORD_SIZE] for k in range(d)}) != d:
        fault("the %d 252-byte records are not all different", d)
    idx = list(words_of(images["ae_record_index.bin"]))
    if d > TABLES or idx[:d] != list(range(d)) or any(i != idx[d - 1] for i in idx[d:]):
        fault("record index %s: not 0 … %d then one record repeated", idx, d - 1)

    # Flicker.
    fs = words_of(images["flicker_sets.bin"])
    s_count = len(fs) // FLICKER_WORDS
    sets = [tuple(fs[FLICKER_WORDS * k:FLICKER_WORDS * (k + 1)]) for k in range(s_count)]
    for k, s in enumerate(sets):
        head = s[0:9]
        if any(b <= a for a, b in zip(head, head[1:])) or head[0] < 70 or head[8] > 230:
            fault("flicker set %d: words 0 … 8 %s not ascending within 70 … 230", k, list(head))
        for at, vals in FLICKER_FIXED.items():
            if s[at:at + 4] != vals:
                fault("flicker set %d: words %d … %d are %s, not %s", k, at, at + 3, list(s[at:at + 4]), list(vals))
        if not (0 <= s[33] <= 4 and 0 <= s[34] <= 4):
            fault("flicker set %d: counts %d, %d not within 0 … 4", k, s[33], s[34])
    if len(set(sets)) != s_count:
        fault("flicker sets are not all different")
    if s_count > 1:
        for lo, hi in ((9, 13), (17, 25)):
            if len({s[lo:hi] for s in sets}) == 1:
                fault("flicker words %d … %d are the same in every set", lo, hi - 1)
    sel = list(words_of(images["flicker_select.bin"]))
    pairs = [sel[2 * m:2 * m + 2] for m in range(FLICKER_MODES)]
    if any(not 0 <= v < s_count for v in sel):
        fault("flicker selection %s names sets outside 0 … %d", sel, s_count - 1)
    elif set(sel) != set(range(s_count)):
        fault("flicker sets %s are selected by no pair", sorted(set(range(s_count)) - set(sel)))
    if facts["group"] == "gc2235":
        if (s_count != 5 or any(a != b for a, b in pairs)
                or any(pairs[m] != pairs[0] for m in range(5, 10))
                or len({pairs[m][0] for m in range(5)}) != 5):
            fault("gc2235sub group: five sets, one for modes 0 and 5 … 9 and one each for 1 … 4, "
                  "binRatio making no difference; got %s", pairs)
    elif facts["group"] == "gc5025":
        if s_count != 8 or pairs != GC5025_SELECT:
            fault("gc5025 group: eight sets selected as %s, got %s", GC5025_SELECT, pairs)
    if flicker_file is not None and facts["group"] is not None:
        want = GROUP_FILES[facts["group"]]
        if not flicker_file.replace(os.sep, "/").endswith(want):
            fault("flicker data must come from the group's file %s, not %s", want, flicker_file)
    return faults


# ---------------------------------------------------------------------------
# Output

ASM_HEAD = """\
/* Generated by gen_tuning.py from %s: the tuning data of %s. */
\t.section .rodata
"""


def assembler(sensor, source, out_dir, counts):
    lines = [ASM_HEAD % (source, sensor)]
    for name, sym, _unit, counted in IMAGES:
        path = os.path.join(os.path.abspath(out_dir), name)
        lines.append("\t.balign 16\n\t.globl %s\n\t.hidden %s\n\t.type %s, %%object\n%s:\n"
                     "\t.incbin \"%s\"\n\t.size %s, . - %s\n" % (sym, sym, sym, sym, path, sym, sym))
        if counted:
            lines.append("\t.balign 16\n\t.globl %s\n\t.hidden %s\n\t.type %s, %%object\n%s:\n"
                         "\t.long %d\n\t.size %s, 4\n" % (counted, counted, counted, counted,
                                                          counts[counted], counted))
    lines.append("\t.section .note.GNU-stack,\"\",%progbits\n")
    return "".join(lines)


def sensor_of(desc_dir):
    base = os.path.basename(os.path.normpath(desc_dir))
    prefix = "camera_tuning_para_"
    if not base.startswith(prefix):
        raise DataError("%s is not a camera_tuning_para_<sensor> folder" % desc_dir)
    return base[len(prefix):]


def build_checked(desc_dir):
    sensor = sensor_of(desc_dir)
    desc, flicker, inputs = load_description(desc_dir)
    if desc.get("sensor") != sensor:
        raise DataError("description names sensor %r, folder %r" % (desc.get("sensor"), sensor))
    images = generate(desc, flicker)
    faults = check(sensor, images, inputs[1])
    return sensor, images, inputs, faults


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                os.utime(path)
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def report(sensor, faults):
    for f in faults:
        sys.stderr.write("gen_tuning: %s: %s\n" % (sensor, f))
    sys.stderr.write("gen_tuning: %s: %d fault(s) in the tuning data\n" % (sensor, len(faults)))


def main_generate(desc_dir, out_dir):
    sensor, images, inputs, faults = build_checked(desc_dir)
    if faults:
        report(sensor, faults)
        return 1
    os.makedirs(out_dir, exist_ok=True)
    for name, data in images.items():
        write_if_changed(os.path.join(out_dir, name), data)
    counts = {
        "kv_tuning_row_table_count": len(images["row_tables.bin"]) // ROW_TABLE_SIZE,
        "kv_tuning_ae_record_count": len(images["ae_records.bin"]) // RECORD_SIZE,
        "kv_tuning_flicker_set_count": len(images["flicker_sets.bin"]) // (FLICKER_WORDS * 4),
    }
    asm_path = os.path.join(out_dir, "tuning_data.S")
    write_if_changed(asm_path, assembler(sensor, "camera_tuning_para_" + sensor, out_dir, counts).encode())
    # Inputs for the build's dependency scan (the flicker file may be shared).
    dep = "%s: %s\n" % (asm_path.replace(" ", "\\ "), " ".join(p.replace(" ", "\\ ") for p in inputs))
    write_if_changed(os.path.join(out_dir, "tuning_data.d"), dep.encode())
    return 0


def main_check(desc_dir, out_dir):
    sensor = sensor_of(desc_dir)
    desc, _flicker, inputs = load_description(desc_dir)
    images = {}
    for name in BIN_NAMES:
        try:
            with open(os.path.join(out_dir, name), "rb") as f:
                images[name] = f.read()
        except OSError:
            pass
    faults = check(sensor, images, inputs[1])
    if faults:
        report(sensor, faults)
        return 1
    print("gen_tuning: %s: tuning data checked" % sensor)
    return 0


def _set_words(data, index, values):
    w = words_of(data)
    for k, v in enumerate(values):
        w[index + k] = v
    return le_words(w)


# Damage done to a good sensor's images, and a word of the fault the checks
# must then report. Each entry: sensor, description, image, change.
FAULTS = (
    ("gc5005submipiraw", "wrong sensor ID in kind 0", "isp.bin", lambda d: _set_words(d, 1, [20485]), "kind 0 begins"),
    ("gc5005submipiraw", "kind 0 data past the used size", "isp.bin",
     lambda d: d[:ISP_USED] + b"\x01" + d[ISP_USED + 1:], "non-zero bytes past"),
    ("gc5005submipiraw", "kind 0 cut short", "isp.bin",
     lambda d: d[:ISP_USED - 4] + bytes(len(d) - ISP_USED + 4), "ends before"),
    ("gc2235submipiraw", "kind 2 header", "shading.bin", lambda d: _set_words(d, 1, [663]), "kind 2 begins"),
    ("gc2235submipiraw", "kind 6 first word 2", "lens.bin", lambda d: _set_words(d, 0, [2]), "kind 6 begins"),
    ("gc2235submipiraw", "kind 10 not zero", "feature.bin", lambda d: _set_words(d, 0, [2672, 2008]), "all zero"),
    ("s5k3h2yxmipiraw", "kind 10 header of the 5 Mpixel sensors", "feature.bin",
     lambda d: _set_words(d, 0, [2672, 2008]), "kind 10 begins"),
    ("gc030amipiraw", "AE scenario 3 equals scenario 2", "ae.bin",
     lambda d: d[:3 * AE_SIZE] + d[2 * AE_SIZE:3 * AE_SIZE] + d[4 * AE_SIZE:], "not all different"),
    ("gc030amipiraw", "AWB scenario 1 equals scenario 0", "awb.bin",
     lambda d: d[:AWB_SIZE] * 2 + d[2 * AWB_SIZE:], "not all different"),
    ("gc030amipiraw", "green gain 513", "params3a.bin", lambda d: _set_words(d, 2, [513]), "gain triple"),
    ("gc030amipiraw", "no gain triples", "params3a.bin", lambda d: _set_words(d, 0, [0]), "gain triples"),
    ("gc5025submipiraw", "table ID 50 in place of an empty slot", "table_headers.bin",
     lambda d: _set_words(d, 450, [50]), "empty"),
    ("gc5025mipiraw", "empty slot with a row table", "table_headers.bin",
     lambda d: _set_words(d, 499, [0]), "empty table slot"),
    ("gc2365main2mipiraw", "slot IDs swapped", "table_headers.bin",
     lambda d: _set_words(_set_words(d, 0, [1]), 10, [0]), "slot table IDs"),
    ("gc8034mainmipiraw", "row count past 200", "table_headers.bin", lambda d: _set_words(d, 1, [201]), "rows"),
    ("gc8034mainmipiraw", "exposure falling", "row_tables.bin", lambda d: _set_words(d, 4, [1]), "exposure"),
    ("gc8034mainmipiraw", "sensor gain below unity", "row_tables.bin", lambda d: _set_words(d, 1, [1000]), "gains"),
    ("gc8034mainmipiraw", "fourth row word set", "row_tables.bin", lambda d: _set_words(d, 3, [1]), "gains"),
    ("gc8034mainmipiraw", "row past the count", "row_tables.bin",
     lambda d: _set_words(d, 4 * ROWS - 4, [5]), "past its"),
    ("gc5005submipiraw", "first table ends at 100001", "row_tables.bin",
     lambda d: _set_words(d, 4 * 119, [100001]), "first table"),
    ("gc2385submipiraw", "map row key 3 missing", "table_map.bin", lambda d: _set_words(d, 24, [4]), "keys"),
    ("gc2385submipiraw", "map names an absent table", "table_map.bin", lambda d: _set_words(d, 2, [53]), "not in a slot"),
    ("gc2385submipiraw", "map word 1 set", "table_map.bin", lambda d: _set_words(d, 1, [1]), "word 1"),
    ("gc5025mipiraw", "two equal 252-byte records", "ae_records.bin",
     lambda d: d[:RECORD_SIZE] * 2 + d[2 * RECORD_SIZE:], "not all different"),
    ("gc5025mipiraw", "index of a trailing place changed", "ae_record_index.bin",
     lambda d: _set_words(d, 49, [0]), "record index"),
    ("gc2235submipiraw", "flicker word 14 changed", "flicker_sets.bin", lambda d: _set_words(d, 14, [4720]), "words 13"),
    ("gc2235submipiraw", "flicker words 0 … 8 unordered", "flicker_sets.bin", lambda d: _set_words(d, 3, [60]), "ascending"),
    ("gc2235submipiraw", "flicker count 5", "flicker_sets.bin", lambda d: _set_words(d, 33, [5]), "counts"),
    ("gc2235submipiraw", "binRatio 2 of mode 1 takes another set", "flicker_select.bin",
     lambda d: _set_words(d, 3, [0]), "gc2235sub group"),
    ("gc5005submipiraw", "mode 4 binRatio 2 takes set G", "flicker_select.bin",
     lambda d: _set_words(d, 9, [6]), "gc5025 group"),
    ("s5k3h2yxmipiraw", "selection names a missing set", "flicker_select.bin",
     lambda d: _set_words(d, 0, [9]), "outside"),
)


def self_test(root):
    """Every sensor generates and passes; the flicker data of each group is
    identical; generation is repeatable; damaged images are refused."""
    failures = 0
    built = {}
    for sensor in SENSORS:
        _s, images, _inputs, faults = build_checked(os.path.join(root, "camera_tuning_para_" + sensor))
        if faults:
            report(sensor, faults)
            failures += 1
        built[sensor] = images
    again = build_checked(os.path.join(root, "camera_tuning_para_gc030amipiraw"))[1]
    if again != built["gc030amipiraw"]:
        sys.stderr.write("gen_tuning: generating twice gave different bytes\n")
        failures += 1
    for group in GROUP_FILES:
        members = [s for s in SENSORS if SENSORS[s]["group"] == group]
        for name in ("flicker_sets.bin", "flicker_select.bin"):
            if len({built[s][name] for s in members}) != 1:
                sys.stderr.write("gen_tuning: %s differs within the %s group\n" % (name, group))
                failures += 1
    for sensor, what, name, change, expect in FAULTS:
        images = dict(built[sensor])
        images[name] = change(images[name])
        faults = check(sensor, images)
        if not any(expect in f for f in faults):
            sys.stderr.write("gen_tuning: damage not caught: %s (%s): %s\n" % (sensor, what, faults))
            failures += 1
    if failures:
        sys.stderr.write("gen_tuning: self-test: %d failure(s)\n" % failures)
        return 1
    print("gen_tuning: self-test: %d sensors, %d damaged images refused" % (len(SENSORS), len(FAULTS)))
    return 0


def main(argv):
    try:
        if len(argv) == 3 and argv[0] == "--check":
            return main_check(argv[1], argv[2])
        if len(argv) == 2 and argv[0] == "--self-test":
            return self_test(argv[1])
        if len(argv) == 2 and not argv[0].startswith("-"):
            return main_generate(argv[0], argv[1])
    except (DataError, OSError, KeyError, ValueError, TypeError, IndexError) as e:
        sys.stderr.write("gen_tuning: %s: %s\n" % (argv[-2] if len(argv) > 1 else "", e))
        return 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
