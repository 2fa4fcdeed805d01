#!/usr/bin/env python3
"""Writes the help pictures (assets/medium/Help/*.svg): each the outline of its screen with a few
numbered callouts, all in one look. Run it after changing a picture's entry and commit its output:

    tools/helppictures/helppictures.py assets/medium/Help
"""
import os
import sys
from xml.sax.saxutils import escape

WIDTH, HEIGHT = 960, 580
BACKGROUND, OUTLINE, TEXT, ACCENT = "#181a1e", "#5c6673", "#c8cdd3", "#92d4ca"

# name: (title, [(x, y, w, h) outlines of the screen's parts], [(x, y, callout text)])
# Outlines and callout anchors are in picture points, origin top left.
PICTURES = {
    "default": ("Help", [(40, 90, 880, 440)], [(480, 310, "Open help from any screen to see what it does")]),
    "home": ("Home", [(60, 110, 120, 70), (220, 110, 120, 70), (380, 110, 120, 70), (540, 110, 120, 70),
                      (220, 300, 120, 70), (380, 300, 120, 70), (540, 300, 120, 70)],
             [(120, 145, "Touch a block to edit its module"), (440, 420, "Lit blocks are switched on")]),
    "system_info": ("Utilities", [(60, 110, 400, 380), (500, 110, 400, 380)],
                    [(260, 300, "Unit and network details"), (700, 300, "Firmware and settings")]),
    "presets": ("Presets", [(60, 110, 520, 400), (620, 110, 280, 60), (620, 200, 280, 60)],
                [(320, 310, "Choose a preset"), (760, 140, "Recall it"), (760, 230, "Store the current one")]),
    "meters": ("IOMeters", [(80, 120, 40, 360), (140, 120, 40, 360), (300, 120, 40, 360), (360, 120, 40, 360),
                            (460, 120, 40, 360), (520, 120, 40, 360), (720, 440, 160, 60)],
               [(130, 100, "Inputs and clip lights"), (430, 100, "Outputs and limiter lights"),
                (800, 470, "Mute all outputs")]),
    "autoeq": ("Room EQ", [(60, 110, 840, 300), (60, 440, 840, 80)],
               [(480, 260, "Drag a band to shape the room curve"), (480, 480, "Band controls")]),
    "geq": ("Graphic EQ", [(60, 110, 840, 360), (60, 490, 160, 50)],
            [(480, 290, "Drag a fader, or paint across them"), (140, 515, "Draw mode")]),
    "zrn": ("Feedback Suppression", [(60, 110, 840, 300), (60, 440, 840, 80)],
            [(480, 260, "Filters found and placed"), (480, 480, "Live and fixed filters")]),
    "rta": ("Analyser", [(60, 110, 840, 360), (60, 490, 840, 50)],
            [(480, 290, "Level across the spectrum"), (480, 515, "Speed and input")]),
    "sig_gen": ("Signal Generator", [(390, 100, 180, 56), (140, 190, 620, 60), (140, 290, 700, 50),
                                     (140, 390, 700, 50)],
                [(480, 128, "On and off"), (450, 220, "Noise colour or tone"), (490, 315, "Output level"),
                 (490, 415, "Tone frequency")]),
    "sub-synth": ("Subharmonic Synth", [(390, 100, 180, 56), (140, 200, 700, 50), (140, 300, 700, 50),
                                        (140, 400, 700, 50)],
                  [(480, 128, "On and off"), (490, 225, "Amount"), (490, 325, "24 - 36 Hz"),
                   (490, 425, "36 - 56 Hz")]),
    "compressor": ("Compressor", [(60, 110, 440, 400), (540, 110, 360, 400)],
                   [(280, 310, "Transfer curve"), (720, 310, "Threshold, ratio, gain")]),
    "input_delay": ("Input Delay", [(60, 120, 840, 160), (60, 320, 840, 80)],
                    [(480, 200, "The speaker moves with the delay"), (480, 360, "Type ms, ft or m and press its unit")]),
    "crossover": ("Crossover", [(60, 110, 840, 320), (60, 450, 840, 80)],
                  [(480, 270, "Drag a band edge"), (480, 490, "Filter type and polarity")]),
    "peq": ("Output EQ", [(60, 110, 840, 300), (60, 440, 840, 80)],
            [(480, 260, "Drag a band"), (480, 480, "Band controls")]),
    "limiter": ("Limiter", [(60, 110, 440, 400), (540, 110, 360, 400)],
                [(280, 310, "Limit curve"), (720, 310, "Threshold and release")]),
    "alignment_delay": ("Output Delay", [(60, 100, 840, 130), (60, 250, 840, 130), (60, 400, 840, 130)],
                        [(480, 165, "High outputs"), (480, 315, "Mid outputs"), (480, 465, "Low outputs")]),
    "wizard": ("Wizard", [(200, 130, 560, 80), (200, 250, 560, 80), (200, 370, 560, 80)],
               [(480, 170, "Set up the system"), (480, 290, "Tune the room"), (480, 410, "Options")]),
    "wizard_autoeq_options": ("Wizard: Set Up", [(200, 130, 560, 80), (200, 250, 560, 80), (200, 370, 560, 80)],
                              [(480, 170, "Choose speakers"), (480, 290, "Choose amplifiers"),
                               (480, 410, "Run the set-up")]),
    "wizard_options": ("Wizard: Options", [(200, 130, 560, 80), (200, 250, 560, 80), (200, 370, 560, 80)],
                       [(480, 170, "Manage tunings"), (480, 290, "Microphone position"), (480, 410, "Back")]),
}


def picture(title, outlines, callouts):
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
           f'viewBox="0 0 {WIDTH} {HEIGHT}">',
           f'  <rect x="0" y="0" width="{WIDTH}" height="{HEIGHT}" rx="10" fill="{BACKGROUND}"/>',
           f'  <rect x="1" y="1" width="{WIDTH - 2}" height="{HEIGHT - 2}" rx="10" fill="none" '
           f'stroke="{OUTLINE}" stroke-width="2"/>',
           f'  <text x="{WIDTH // 2}" y="56" font-family="DejaVu Sans" font-size="30" font-weight="bold" '
           f'text-anchor="middle" fill="{TEXT}">{escape(title)}</text>']
    for x, y, w, h in outlines:
        out.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="6" fill="#2b3038" '
                   f'stroke="{OUTLINE}" stroke-width="2"/>')
    for number, (x, y, text) in enumerate(callouts, 1):
        out.append(f'  <circle cx="{x - 150}" cy="{y}" r="14" fill="{ACCENT}"/>')
        out.append(f'  <text x="{x - 150}" y="{y + 6}" font-family="DejaVu Sans" font-size="17" '
                   f'font-weight="bold" text-anchor="middle" fill="{BACKGROUND}">{number}</text>')
        out.append(f'  <text x="{x - 128}" y="{y + 7}" font-family="DejaVu Sans" font-size="19" '
                   f'fill="{TEXT}">{escape(text)}</text>')
    out.append('</svg>')
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: helppictures.py OUTPUT_FOLDER")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, (title, outlines, callouts) in PICTURES.items():
        with open(os.path.join(sys.argv[1], name + ".svg"), "w") as f:
            f.write(picture(title, outlines, callouts))


if __name__ == "__main__":
    main()
