#!/usr/bin/env python3
"""Makes the help pictures (assets/medium/Help/*.svg) from the real screens.

It drives the built executable with a script against the demonstration unit (scripts/run --demo),
visits every screen that has a help picture, and takes a screenshot of it together with the frames
of its components and texts (the script's "frames" step). Each picture is the screenshot below the
menu bar, scaled down, with a frame round every control the picture's entry names and a numbered
marker beside it (on a leader line when it must stand off), and a legend of the numbers beside it.
The tool stops when the screen does not show a control, when a framed control draws a text outside
the frame it reports (the frame would not be where its pixels are), or when a marker finds no place
that leaves every text of the screen readable and stands clearly nearer its own frame than any other
callout's. The SVG embeds the scaled screenshot; the build renders it to PNG like every
other image. Run it through scripts/helppictures and commit its output.

    helppictures.py --build BUILD_DIR --out assets/medium/Help [--only NAME ...] [--keep DIR]
    helppictures.py --shots DIR --out assets/medium/Help     (again from kept screenshots)
"""
import argparse
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import textwrap
import zlib
from xml.sax.saxutils import escape, quoteattr

WIDTH, HEIGHT = 960, 580
BACKGROUND, OUTLINE, TEXT, ACCENT = "#181a1e", "#5c6673", "#c8cdd3", "#92d4ca"
MENU_BAR = 70            # points of the view covered by the menu bar, left out of the pictures
VIEW = (1024, 768)       # the view in points; the screenshots have one pixel per point
SCALE = 0.66             # screenshot points to picture points
SHOT_X, SHOT_Y = 12, 52  # where the scaled screenshot sits in the picture
LEGEND_X = SHOT_X + round(VIEW[0] * SCALE) + 18
MARKER_RADIUS = 12
LEGEND_WRAP = 23         # characters a legend line holds at its font size

LIGHT = "ThresholdMeterOff|ThresholdMeterGreen|ThresholdMeterYellow|ThresholdMeterRed"
BANDS = "+".join(f"Button{n}" for n in range(1, 9))


def lights(prefix, *states):
    """One light of several states, of which one shows at a time."""
    return "|".join(prefix + state for state in states)


def output_pair(band):
    """A band's left and right output meters with their limiter lights."""
    return "+".join([f"{band}LeftOutputMeter", f"{band}RightOutputMeter"] +
                    [lights(f"{band}{side}OutputLED", "Off", "Green", "Yellow", "Red") for side in ("Left", "Right")])

HOME = "touch 644 35\nwait-screen 3 30\nwait 1\n"  # the menu bar's home tile
WIZARD = "touch 572 35\nwait-screen 20 30\nwait 1.5\n"

# name: (title, screen, panel, steps from the home screen, [(component, text)]).
# A component is a panel id, or "#TAG" for a screen built without a panel file; "A|B" takes the first
# of them that shows (lights of which one shows at a time), "A+B" frames them together (a control
# with its buttons, value and label, or every control the legend names); "A+B|C" frames A with the
# one of B and C that shows. The panel (relative to the tablet panel folder, "" for none) is what
# the test checks the ids against.
PICTURES = {
    "home": ("Home", 3, "Home", "", [
        ("SignalGenerator", "Signal generator: touch to open it"),
        ("RTA", "Analyser"),
        ("Discovery", "The unit: touch it to choose another"),
        ("GEQStereo", "Graphic EQ of the inputs"),
        ("ZRN", "Feedback suppression"),
        ("Crossover", "Crossover into the output bands"),
        ("PEQHigh+LimiterHigh+DelayHigh+PEQMid+LimiterMid+DelayMid+PEQLow+LimiterLow+DelayLow",
         "Each band's EQ, limiter and delay"),
    ]),
    "system_info": ("Utilities", 5, "Utilities", "touch 824 35\nwait-screen 5 30\nwait 1.5\n", [
        ("IPAddressValue", "The unit's network address"),
        ("FirmwareVersionValue", "The firmware in the unit"),
        ("updateWithCheckButton", "Look for a newer firmware and install it"),
        ("checkButton", "Look for updates on every connect"),
        ("ProxyEnable", "Reach the internet through a proxy"),
    ]),
    "presets": ("Presets", 6, "", "touch 752 35\nwait-screen 6 30\nwait 2\n", [
        ("#1000", "Send the chosen file to the chosen slot"),
        ("#1001", "Save the chosen slot as a file"),
        ("#10", "Store the current settings in the slot"),
        ("#11", "Recall the slot"),
        ("#12", "Rename the slot"),
        ("#22", "Rename the file"),
        ("#20", "Copy the file"),
        ("#21", "Delete the file"),
    ]),
    "meters": ("Input and Output Meters", 7, "IOMeters", "touch 960 35\nwait-screen 7 30\nwait 1.5\n", [
        ("LeftInputMeter+RightInputMeter+" + lights("LeftInputClip", "Off", "On") + "+" +
         lights("RightInputClip", "Off", "On"), "Left and right input, with clip lights"),
        (output_pair("Low"), "Low outputs, left and right, with limiter lights"),
        (output_pair("Mid"), "Mid outputs, likewise"),
        (output_pair("High"), "High outputs, likewise"),
        ("+".join(f"{band}{side}Mute" for band in ("Low", "Mid", "High") for side in ("Left", "Right")),
         "Mute one output"),
        ("MuteAll", "Mute every output"),
    ]),
    "autoeq": ("Room EQ", 8, "AutoEQ", "touch-id REQ\nwait-screen 8 30\nwait 1.5\n", [
        ("graph", "Drag a band's point to shape the room curve"),
        (BANDS, "Choose the band"),
        ("TypeBellButton+TypeLowShelfButton+TypeHighShelfButton", "Filter type"),
        ("FreqNudgeLeft+FreqSlider+FreqNudgeRight+FreqValueLabel+GainNudgeLeft+GainSlider+GainNudgeRight+"
         "GainValueLabel+QSlopeLabel+QSlopeNudgeLeft+QSlopeSlider+QSlopeNudgeRight+QSlopeValueLabel",
         "Frequency, gain and Q"),
        ("OnOffButton", "Switch the EQ on or off"),
        ("FlatRestoreButton", "Flat, and pressed again, the bands from before"),
        ("ResponseButton+TargetButton+RoomButton", "Curves shown"),
        ("RunWizard", "Measure the room again"),
    ]),
    "geq": ("Graphic EQ", 9, "GEQ", "touch-id GEQStereo\nwait-screen 9 30\nwait 1.5\n", [
        ("graph", "Drag a fader"),
        ("QuickCurveFlat+QuickCurveSmile+QuickCurveBassBoost+QuickCurveRestore",
         "Quick curves, and Restore: the curve from before them"),
        ("DrawButton", "Draw: paint across the faders"),
        ("OnOffButton", "Switch the EQ on or off"),
    ]),
    "zrn": ("Feedback Suppression", 10, "ZRN", "touch-id ZRN\nwait-screen 10 30\nwait 1.5\n", [
        ("graph", "The notches placed, one colour each"),
        ("ClearLiveButton", "Remove the live notches"),
        ("ClearAllButton", "Remove every notch"),
    ]),
    "rta": ("Analyser", 11, "RTA", "touch-id RTA\nwait-screen 11 30\nwait 1.5\n", [
        ("graph", "Level across the spectrum"),
    ]),
    "sig_gen": ("Signal Generator", 12, "SignalGenerator",
                "touch-id SignalGenerator\nwait-screen 12 30\nwait 1.5\n", [
                    ("OnOffButton", "Switch the generator on or off"),
                    ("Type", "Pink or white noise, or a tone"),
                    ("Level", "Output level"),
                    ("Frequency", "The tone's frequency"),
                ]),
    "sub-synth": ("Subharmonic Synth", 13, "SubharmonicSynth",
                  "touch-id Subharmonic\nwait-screen 13 30\nwait 1.5\n", [
                      ("EnableButton", "Switch the synth on or off"),
                      ("SubHarmonics", "Amount of subharmonics"),
                      ("SHS2436", "Level from 24 to 36 Hz"),
                      ("SHS3656", "Level from 36 to 56 Hz"),
                  ]),
    "compressor": ("Compressor", 14, "Compressor", "touch-id Compressor\nwait-screen 14 30\nwait 1.5\n", [
        ("graph", "Transfer curve: drag the threshold"),
        (LIGHT, "Level against the threshold"),
        ("ButtonOnOff", "Switch the compressor on or off"),
        ("ThresholdSlider", "Threshold"),
        ("RatioSlider", "Ratio"),
        ("GainSlider", "Make-up gain"),
        ("SilkbendSlider", "Softness of the knee"),
    ]),
    "input_delay": ("Input Delay", 15, "PreDelay", "touch-id PreDelay\nwait-screen 15 30\nwait 1.5\n", [
        ("OnOffButton", "Switch the delay on or off"),
        ("SpeakerTrack", "The speaker moves with the delay"),
        ("DelaySlider", "Delay; - and + nudge it"),
        ("TextBoxMS+miliseconds+setMS", "Type milliseconds, then Set"),
        ("TextBoxFT", "Or feet"),
        ("TextBoxMT", "Or metres"),
    ]),
    # Taken unlocked: the lock's overlay would hide the controls the legend names.
    "crossover": ("Crossover", 16, "Crossover", "touch-id Crossover\nwait-screen 16 30\nwait 1.5\n"
                  "touch-id LockUnlockButton\nwait 1\nkey return\nwait 1.5\n", [
        ("graph", "Drag a band's edge"),
        ("ButtonHighBand+ButtonMidBand+ButtonLowBand", "Choose the band"),
        ("LockUnlockButton", "Unlock to change the crossover"),
        # The two filter rows lie edge to edge: one frame, one marker.
        ("ButtonHighPassDown+HPFrequencySlider+ButtonHighPassUp+HPFrequencyValueLabel+HPSlopeType+"
         "ButtonLowPassDown+LPFrequencySlider+ButtonLowPassUp+LPFrequencyValueLabel+LPSlopeType",
         "High-pass and low-pass frequency and slope"),
        ("ButtonGainDown+GainSlider+ButtonGainUp+GainValueLabel", "Band gain"),
        ("ButtonPolarityNormal+ButtonPolarityInverted", "Polarity"),
    ]),
    "peq": ("Output EQ", 17, "PEQ", "touch-id PEQHigh\nwait-screen 17 30\nwait 1.5\n", [
        ("graph", "Drag a band's point"),
        (BANDS, "Choose the band"),
        ("TypeBellButton+TypeLowShelfButton+TypeHighShelfButton", "Filter type"),
        ("FreqNudgeLeft+FreqSlider+FreqNudgeRight+FreqValueLabel", "Frequency"),
        ("GainNudgeLeft+GainSlider+GainNudgeRight+GainValueLabel", "Gain"),
        ("QSlopeLabel+QSlopeNudgeLeft+QSlopeSlider+QSlopeNudgeRight+QSlopeValueLabel", "Q or shelf slope"),
        ("OnOffButton", "Switch the EQ on or off"),
        ("FlatRestoreButton", "Flat, and pressed again, the bands from before"),
    ]),
    "limiter": ("Limiter", 18, "Limiter", "touch-id LimiterHigh\nwait-screen 18 30\nwait 1.5\n", [
        ("graph", "Limit curve: drag the threshold"),
        (LIGHT, "Level against the threshold"),
        ("ButtonOnOff", "Switch the limiter on or off"),
        ("ThresholdSlider", "Threshold"),
        ("SilkbendSlider", "Softness of the knee"),
    ]),
    "alignment_delay": ("Output Delay", 19, "Delay", "touch-id DelayHigh\nwait-screen 19 30\nwait 1.5\n", [
        ("OnOffButtonHigh", "Switch a band's delay on or off"),
        ("DelaySliderHigh", "High outputs' delay"),
        ("DelaySliderMid", "Mid outputs' delay"),
        ("DelaySliderLow", "Low outputs' delay"),
        ("TextBoxMSHigh+milisecondsHigh+setMSHigh+TextBoxFTHigh+feetHigh+setFTHigh+TextBoxMTHigh+metersHigh+"
         "setMTHigh", "Type ms, ft or m, then Set"),
    ]),
    "wizard": ("Wizard", 20, "Wizard/MenuMain", WIZARD, [
        ("WizardSelectRunAll", "Every wizard in turn"),
        ("WizardSelectSetup", "Set up inputs, speakers and amplifiers"),
        ("WizardSelectAutoEQ", "Measure the room and set its EQ"),
        ("WizardSelectZRN", "Find and suppress feedback"),
        ("WizardSelectOptions", "Options"),
    ]),
    "wizard_autoeq_options": ("Wizard: Set-up", 20, "Wizard/MenuSetup",
                              WIZARD + "touch-id WizardSelectSetup\nwait 1.5\n", [
                                  ("SetupSelectRunAll", "The whole set-up"),
                                  ("SetupSelectInput", "Inputs only"),
                                  ("SetupSelectGEQ", "Graphic EQ only"),
                                  ("SetupSelectSpeakerAmp", "Speakers and amplifiers"),
                                  ("SetupManageTunings", "The tunings on the unit; fetch more from the store"),
                                  ("MenuBack", "Back to the wizard menu"),
                              ]),
    "wizard_options": ("Wizard: Options", 20, "Wizard/MenuOptions",
                       WIZARD + "touch-id WizardSelectOptions\nwait 1.5\n", [
                           ("SetupManageTunings", "The tunings on the unit; fetch more from the store"),
                           ("MenuBack", "Back to the wizard menu"),
                       ]),
}


# --- PNG: just what screenshots need (8-bit RGB or RGBA, not interlaced) ---------------------------

def read_png(path):
    """(width, height, rows of RGB bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, width = 8, [], 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB(A) without interlacing")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + length
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 255
        elif kind == 2:
            row = bytearray((a + b) & 255 for a, b in zip(row, previous))
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b, c = previous[i], previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = row
        if channels == 4:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[0::4], row[1::4], row[2::4]
            row = rgb
        rows.append(bytes(row))
    return width, height, rows


def write_png(width, height, rows):
    """An RGB PNG; each row filtered by Sub or Up, whichever leaves the smaller bytes."""
    out, previous = bytearray(), bytes(width * 3)
    for row in rows:
        sub = bytes((row[i] - (row[i - 3] if i >= 3 else 0)) & 255 for i in range(len(row)))
        up = bytes((a - b) & 255 for a, b in zip(row, previous))
        cost = lambda r: sum(v if v < 128 else 256 - v for v in r)
        out += b"\x01" + sub if cost(sub) <= cost(up) else b"\x02" + up
        previous = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b""))


def taps(source, target):
    """For each target sample, the (source index, weight) pairs of an area average."""
    ratio = source / target
    result = []
    for t in range(target):
        lo, hi = t * ratio, (t + 1) * ratio
        row, s = [], int(lo)
        while s < hi and s < source:
            weight = min(hi, s + 1) - max(lo, s)
            if weight > 1e-6:
                row.append((s, weight / ratio))
            s += 1
        result.append(row)
    return result


def scaled(rows, width, top, height, target_width, target_height):
    """Rows top..top+height of an RGB image, area-averaged to the target size."""
    across = taps(width, target_width)
    narrow = []
    for row in rows[top:top + height]:
        channels = [row[c::3] for c in range(3)]
        out = bytearray(target_width * 3)
        for x, pairs in enumerate(across):
            for c in range(3):
                out[3 * x + c] = min(255, int(sum(channels[c][s] * w for s, w in pairs) + 0.5))
        narrow.append(out)
    result = []
    for pairs in taps(height, target_height):
        out = [0.0] * (target_width * 3)
        for s, w in pairs:
            source = narrow[s]
            out = [o + v * w for o, v in zip(out, source)]
        result.append(bytes(min(255, int(v + 0.5)) for v in out))
    return result


# --- Capture ---------------------------------------------------------------------------------------

def capture(root, build, names, folder):
    """Runs the executable through the named screens; writes NAME.png and NAME.txt into folder."""
    steps = ["wait-screen 1", "touch-id SearchForDevices", "wait-screen 2", "wait-node 1000 30",
             "touch-node 1000", "wait-screen 3 30", "wait 3"]
    for name in names:
        steps.append(PICTURES[name][3].rstrip("\n"))
        steps += [f"screenshot {folder}/{name}.png", f"frames {folder}/{name}.txt", f"say {name}"]
        steps.append(HOME.rstrip("\n"))
    steps.append("quit")
    script = os.path.join(folder, "script.txt")
    with open(script, "w") as f:
        f.write("\n".join(steps) + "\n")
    env = dict(os.environ, RZ4_RUN_BUILD_DIR=build, SDL_VIDEODRIVER="offscreen",
               XDG_CONFIG_HOME=folder, XDG_DATA_HOME=folder, XDG_CACHE_HOME=folder)
    for proxy in ("http_proxy", "https_proxy", "ftp_proxy", "all_proxy"):
        env.pop(proxy, None)
        env.pop(proxy.upper(), None)
    result = subprocess.run([os.path.join(root, "scripts", "run"), "--demo", "--script", script],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=900)
    if result.returncode != 0:
        sys.exit("helppictures: the run failed:\n" + result.stdout)


def read_frames(path):
    """({component: (frame, shown)}, [(frame, owner, text)] of the texts that show)."""
    frames, texts = {}, []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 7 and fields[0] == "text":
                if fields[5] == "1":
                    texts.append((tuple(float(v) for v in fields[1:5]), fields[6], " ".join(fields[7:])))
            elif len(fields) == 6:
                frames[fields[0]] = (tuple(float(v) for v in fields[1:5]), fields[5] == "1")
    return frames, texts


# --- Drawing ---------------------------------------------------------------------------------------

TEXT_SLACK = 2.0    # view points a text may stand out of its component's frame (glyph bearings)
MARKER_GAP = 3      # picture points between a marker and the frame it marks
LEADER_REACH = 160  # how far (picture points) a marker may sit from its frame, on a leader line
# How much nearer its own frame a marker must stand than any other callout's (picture points), so
# that it reads as the mark of its own control; where there is room, it stands nearer still (a
# marker's width: OWN_ROOM). Frames side by side leave little more than the first.
OWN_MARGIN = 1.0
OWN_ROOM = 2 * MARKER_RADIUS


def to_picture(x, y):
    return SHOT_X + x * SCALE, SHOT_Y + (y - MENU_BAR) * SCALE


def picture_rect(frame):
    """A frame in view points as (left, top, right, bottom) in picture points."""
    x, y, w, h = frame
    left, top = to_picture(x, y)
    right, bottom = to_picture(x + w, y + h)
    return left, top, right, bottom


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def circle_box(cx, cy, r):
    return cx - r, cy - r, cx + r, cy + r


def frames_hold_their_texts(name, frames, texts, components):
    """Stops when a framed component's reported frame does not hold the texts it draws: its frame is
    then not where its pixels are, and its callout would point beside it."""
    for frame, owner, text in texts:
        if owner not in components:
            continue
        x, y, w, h = frames[owner][0]
        tx, ty, tw, th = frame
        if (tx < x - TEXT_SLACK or ty < y - TEXT_SLACK or tx + tw > x + w + TEXT_SLACK or
                ty + th > y + h + TEXT_SLACK):
            sys.exit(f"helppictures: {name}: {owner} reports its frame at {x:g},{y:g} {w:g}x{h:g} but draws "
                     f"\"{text}\" at {tx:g},{ty:g} {tw:g}x{th:g}")


def distance(rect, x, y):
    """From a point to the nearest point of a rectangle (0 inside it)."""
    dx = max(rect[0] - x, 0.0, x - rect[2])
    dy = max(rect[1] - y, 0.0, y - rect[3])
    return (dx * dx + dy * dy) ** 0.5


def nearest_other(cx, cy, box, frames):
    """How much farther than its own frame (box) the nearest other callout frame is from a marker
    at cx, cy (those that hold box do not count: the marker is outside them anyway)."""
    own = distance(box, cx, cy)
    others = [distance(c, cx, cy) for c in frames if not contains(c, box)]
    return min(others) - own if others else float("inf")


def stands_by_its_own(cx, cy, box, frames):
    """Whether a marker at cx, cy stands clearly nearer its own frame (box) than any other."""
    return nearest_other(cx, cy, box, frames) >= OWN_MARGIN


def place_marker(box, avoid, taken, bounds):
    """The centre of a marker beside box: touching none of the avoided rectangles (texts) nor a
    marker already placed, inside bounds, as near the box as can be (then on a leader line). Other
    components' frames are avoided when possible. None when no place is free."""
    r = MARKER_RADIUS
    left, top, right, bottom = box
    best = None
    for reach in range(0, LEADER_REACH + 1, 4):
        d = r + MARKER_GAP + reach
        # Beside the middle of each side first, then sliding along the sides and round the corners.
        across = [(left + right) / 2] + [left + i * 8.0 for i in range(int((right - left) / 8) + 1)]
        down = [(top + bottom) / 2] + [top + i * 8.0 for i in range(int((bottom - top) / 8) + 1)]
        candidates = ([(left - d, y) for y in down] + [(right + d, y) for y in down] +
                      [(x, top - d) for x in across] + [(x, bottom + d) for x in across] +
                      [(left - d, top - d), (right + d, top - d), (left - d, bottom + d), (right + d, bottom + d)])
        for index, (cx, cy) in enumerate(candidates):
            marker = circle_box(cx, cy, r + 1)
            if not (bounds[0] <= marker[0] and marker[2] <= bounds[2] and bounds[1] <= marker[1] and
                    marker[3] <= bounds[3]):
                continue
            if overlaps(marker, box) or any(overlaps(marker, a) for a in avoid):
                continue
            # Inside another framed control, a marker would read as one of its parts; near one, as
            # its mark.
            if any(overlaps(marker, c) and not contains(c, box) for c in avoid.callouts):
                continue
            if not stands_by_its_own(cx, cy, box, avoid.callouts):
                continue
            if any(overlaps(marker, circle_box(tx, ty, r + 2)) for tx, ty in taken):
                continue
            # A leader line that crosses another frame reads as pointing there.
            ex, ey = leader_end(box, cx, cy)
            def crosses(c):
                return any(c[0] < cx + (ex - cx) * t < c[2] and c[1] < cy + (ey - cy) * t < c[3]
                           for t in (0.2, 0.4, 0.6, 0.8))
            crossed = sum(crosses(c) for c in avoid.components if not contains(c, box))
            crowded = max(0.0, OWN_ROOM - nearest_other(cx, cy, box, avoid.callouts))
            cost = (reach + 0.001 * index + 1000 * sum(overlaps(marker, c) for c in avoid.components
                                                       if not contains(c, box)) + 200 * crossed +
                    10 * crowded)
            if best is None or cost < best[0]:
                best = (cost, cx, cy)
        if best is not None and best[0] < 1000:
            break
    return None if best is None else best[1:]


class Avoid(list):
    """The texts a marker must leave readable, the callouts' frames it must stay out of, and the
    component frames it should spare."""
    def __init__(self, texts, callouts, components):
        super().__init__(texts)
        self.callouts = callouts
        self.components = components


def contains(outer, inner):
    return outer[0] <= inner[0] and outer[1] <= inner[1] and inner[2] <= outer[2] and inner[3] <= outer[3]


def leader_end(box, cx, cy):
    """The point of box nearest the marker's centre, where its leader line ends."""
    return min(max(cx, box[0]), box[2]), min(max(cy, box[1]), box[3])


def picture(name, shot, frames_and_texts):
    frames, texts = frames_and_texts
    title, screen, panel, _, callouts = PICTURES[name]
    shot_width, shot_height = round(VIEW[0] * SCALE), round((VIEW[1] - MENU_BAR) * SCALE)
    bounds = (SHOT_X, SHOT_Y, SHOT_X + shot_width, SHOT_Y + shot_height)
    width, height, rows = shot
    if (width, height) != VIEW:
        sys.exit(f"helppictures: {name}: the screenshot is {width} x {height}, not {VIEW[0]} x {VIEW[1]}")
    png = write_png(shot_width, shot_height, scaled(rows, width, MENU_BAR, height - MENU_BAR,
                                                     shot_width, shot_height))
    shown = lambda c: c in frames and frames[c][1] and min(frames[c][0][2:]) > 0
    chosen = []
    for choices, _ in callouts:
        parts = []
        for part in choices.split("+"):
            found = [c for c in part.split("|") if shown(c)]
            if not found:
                sys.exit(f"helppictures: {name}: the screen does not show {part}")
            parts.append(found[0])
        chosen.append(parts)
    frames_hold_their_texts(name, frames, texts, {c for parts in chosen for c in parts})

    def clipped(rect):
        return (max(rect[0], bounds[0]), max(rect[1], bounds[1]), min(rect[2], bounds[2]),
                min(rect[3], bounds[3]))
    text_boxes = [clipped(picture_rect(frame)) for frame, _, _ in texts]
    text_boxes = [t for t in text_boxes if t[0] < t[2] and t[1] < t[3]]
    boxes = []
    for parts in chosen:
        rects = [picture_rect(frames[c][0]) for c in parts]
        # A little room round the frame, so its line does not touch what it frames.
        boxes.append(clipped((min(r[0] for r in rects) - 2, min(r[1] for r in rects) - 2,
                              max(r[2] for r in rects) + 2, max(r[3] for r in rects) + 2)))
    component_boxes = [clipped(picture_rect(f)) for f, seen in frames.values() if seen]
    avoid = Avoid(text_boxes, boxes, component_boxes + boxes)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           f'width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}" '
           f'data-screen="{screen}" data-panel={quoteattr(panel)} '
           f'data-texts="{";".join(" ".join(f"{v:.1f}" for v in t) for t in text_boxes)}">',
           f'  <rect x="0" y="0" width="{WIDTH}" height="{HEIGHT}" rx="10" fill="{BACKGROUND}"/>',
           f'  <text x="{SHOT_X}" y="36" font-family="DejaVu Sans" font-size="24" font-weight="bold" '
           f'fill="{TEXT}">{escape(title)}</text>',
           f'  <image x="{SHOT_X}" y="{SHOT_Y}" width="{shot_width}" height="{shot_height}" '
           f'xlink:href="data:image/png;base64,{base64.b64encode(png).decode()}"/>',
           f'  <rect x="{SHOT_X}" y="{SHOT_Y}" width="{shot_width}" height="{shot_height}" fill="none" '
           f'stroke="{OUTLINE}" stroke-width="2"/>']
    legend_y = SHOT_Y + 14
    taken = []
    r = MARKER_RADIUS
    # Markers of small frames first: they have the fewest free places around them.
    order = sorted(range(len(callouts)), key=lambda i: -(boxes[i][2] - boxes[i][0]) * (boxes[i][3] - boxes[i][1]))
    centres = {}
    for i in order:
        place = place_marker(boxes[i], avoid, taken, bounds)
        if place is None:
            sys.exit(f"helppictures: {name}: no free place for marker {i + 1} beside {'+'.join(chosen[i])}")
        centres[i] = place
        taken.append(place)
    for i, marker in enumerate(circle_box(*centres[j], r) for j in range(len(callouts))):
        for t in text_boxes:
            if overlaps(marker, t):
                sys.exit(f"helppictures: {name}: marker {i + 1} covers a text")
        if not stands_by_its_own(*centres[i], boxes[i], boxes):
            sys.exit(f"helppictures: {name}: marker {i + 1} stands nearer another callout's frame than its own")
    for number, ((_, text), parts, box) in enumerate(zip(callouts, chosen, boxes), 1):
        left, top, right, bottom = box
        cx, cy = centres[number - 1]
        ex, ey = leader_end(box, cx, cy)
        out += [f'  <g class="callout" data-component={quoteattr("+".join(parts))} '
                f'data-frame="{left:.1f} {top:.1f} {right - left:.1f} {bottom - top:.1f}">',
                f'    <rect x="{left:.1f}" y="{top:.1f}" width="{right - left:.1f}" height="{bottom - top:.1f}" '
                f'rx="3" fill="none" stroke="{ACCENT}" stroke-width="2"/>']
        if abs(ex - cx) + abs(ey - cy) > r + MARKER_GAP + 2:
            out.append(f'    <line x1="{cx:.1f}" y1="{cy:.1f}" x2="{ex:.1f}" y2="{ey:.1f}" stroke="{ACCENT}" '
                       f'stroke-width="2"/>')
        out += [f'    <circle cx="{cx:.1f}" cy="{cy:.1f}" r="{r}" fill="{ACCENT}" stroke="{BACKGROUND}" '
                f'stroke-width="2"/>',
                f'    <text x="{cx:.1f}" y="{cy + 5:.1f}" font-family="DejaVu Sans" font-size="14" '
                f'font-weight="bold" text-anchor="middle" fill="{BACKGROUND}">{number}</text>',
                '  </g>']
        lines = textwrap.wrap(text, LEGEND_WRAP)
        out += [f'  <circle cx="{LEGEND_X + r}" cy="{legend_y}" r="{r}" fill="{ACCENT}"/>',
                f'  <text x="{LEGEND_X + r}" y="{legend_y + 5}" font-family="DejaVu Sans" font-size="14" '
                f'font-weight="bold" text-anchor="middle" fill="{BACKGROUND}">{number}</text>']
        for i, line in enumerate(lines):
            out.append(f'  <text x="{LEGEND_X + 2 * r + 8}" y="{legend_y + 6 + 21 * i}" font-family="DejaVu Sans" '
                       f'font-size="16" fill="{TEXT}">{escape(line)}</text>')
        legend_y += 21 * len(lines) + 16
    if legend_y > HEIGHT:
        sys.exit(f"helppictures: {name}: the legend runs off the picture")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def default_picture():
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
            f'viewBox="0 0 {WIDTH} {HEIGHT}">\n'
            f'  <rect x="0" y="0" width="{WIDTH}" height="{HEIGHT}" rx="10" fill="{BACKGROUND}"/>\n'
            f'  <text x="{WIDTH // 2}" y="{HEIGHT // 2}" font-family="DejaVu Sans" font-size="22" '
            f'text-anchor="middle" fill="{TEXT}">Open help from any screen to see what it does</text>\n'
            '</svg>\n')


def main():
    parser = argparse.ArgumentParser(description="Makes the help pictures from the real screens.")
    parser.add_argument("--build", help="a build folder holding the executables and resources")
    parser.add_argument("--out", required=True, help="the folder of the pictures (assets/medium/Help)")
    parser.add_argument("--only", nargs="*", default=None, help="make only these pictures")
    parser.add_argument("--keep", help="keep the screenshots and frames in this folder")
    parser.add_argument("--shots", help="draw from the screenshots and frames kept in this folder")
    args = parser.parse_args()
    if not (args.build or args.shots):
        parser.error("--build or --shots is needed")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    names = args.only or list(PICTURES)
    for name in names:
        if name not in PICTURES:
            sys.exit(f"helppictures: no picture {name}")
    folder = args.shots or args.keep or tempfile.mkdtemp(prefix="helppictures")
    os.makedirs(folder, exist_ok=True)
    try:
        if not args.shots:
            capture(root, os.path.abspath(args.build), names, os.path.abspath(folder))
        os.makedirs(args.out, exist_ok=True)
        for name in names:
            svg = picture(name, read_png(os.path.join(folder, name + ".png")),
                          read_frames(os.path.join(folder, name + ".txt")))
            with open(os.path.join(args.out, name + ".svg"), "w") as f:
                f.write(svg)
        with open(os.path.join(args.out, "default.svg"), "w") as f:
            f.write(default_picture())
    finally:
        if not (args.keep or args.shots):
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
