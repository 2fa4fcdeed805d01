#!/usr/bin/env python3
"""The committed help pictures against their screens: every picture the tool makes is there and
made from its current entry, every callout names components its screen has, every callout, with
its frame and marker, lies inside the picture's screenshot, no marker covers a text of the screen or
the frame it marks, and every marker stands clearly nearer its own frame than any other."""
import importlib.util
import os
import re
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HELP = os.path.join(ROOT, "assets", "medium", "Help")
PANELS = os.path.join(ROOT, "assets", "data", "PanelXML", "tablet")
SVG = "{http://www.w3.org/2000/svg}"

spec = importlib.util.spec_from_file_location("helppictures",
                                              os.path.join(ROOT, "tools", "helppictures", "helppictures.py"))
tool = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tool)


def panel_ids(name, seen=()):
    """The ids of a panel file and of the panels it includes."""
    if name in seen:
        return set()
    ids = set()
    with open(os.path.join(PANELS, name + ".xml")) as f:
        text = re.sub(r"<\?xml[^>]*\?>", "", f.read())
    # A panel file holds its settings and its panel side by side, with no one root.
    for element in ET.fromstring("<file>" + text + "</file>").iter():
        if element.tag == "Include":
            ids |= panel_ids(element.get("name"), seen + (name,))
        elif element.get("id"):
            ids.add(element.get("id"))
    return ids


def preset_tags():
    """The tags the presets screen gives its parts (it has no panel file)."""
    with open(os.path.join(ROOT, "src", "presets", "PresetLayer.h")) as f:
        return {"#" + n for n in re.findall(r"\bTAG_[A-Z_]+ = (\d+)", f.read())}


class HelpPicturesTest(unittest.TestCase):
    def pictures(self):
        for name in tool.PICTURES:
            path = os.path.join(HELP, name + ".svg")
            self.assertTrue(os.path.exists(path), f"{name}.svg is missing")
            yield name, ET.parse(path).getroot()

    def test_each_picture_is_made_from_its_current_entry(self):
        for name, svg in self.pictures():
            with self.subTest(picture=name):
                _, screen, panel, _, callouts = tool.PICTURES[name]
                self.assertEqual(svg.get("data-screen"), str(screen))
                self.assertEqual(svg.get("data-panel"), panel)
                drawn = [g.get("data-component") for g in svg.iter(SVG + "g") if g.get("class") == "callout"]
                self.assertEqual(len(drawn), len(callouts))
                for component, (choices, _) in zip(drawn, callouts):
                    parts, wanted = component.split("+"), choices.split("+")
                    self.assertEqual(len(parts), len(wanted), component)
                    for part, alternatives in zip(parts, wanted):
                        self.assertIn(part, alternatives.split("|"))
                self.assertEqual(len(svg.findall(SVG + "image")), 1, "no screenshot")

    def test_every_callout_names_a_component_of_its_screen(self):
        tags = preset_tags()
        for name, svg in self.pictures():
            panel = svg.get("data-panel")
            known = panel_ids(panel) if panel else tags
            for g in svg.iter(SVG + "g"):
                if g.get("class") != "callout":
                    continue
                for component in g.get("data-component").split("+"):
                    with self.subTest(picture=name, component=component):
                        self.assertIn(component, known)

    def test_every_callout_lies_inside_the_screenshot(self):
        for name, svg in self.pictures():
            image = svg.find(SVG + "image")
            x0, y0 = float(image.get("x")), float(image.get("y"))
            x1, y1 = x0 + float(image.get("width")), y0 + float(image.get("height"))
            self.assertLessEqual(x1, float(svg.get("width")))
            self.assertLessEqual(y1, float(svg.get("height")))
            for g in svg.iter(SVG + "g"):
                if g.get("class") != "callout":
                    continue
                with self.subTest(picture=name, component=g.get("data-component")):
                    left, top, width, height = (float(v) for v in g.get("data-frame").split())
                    self.assertGreater(width, 0)
                    self.assertGreater(height, 0)
                    self.assertTrue(x0 <= left and left + width <= x1 and y0 <= top and top + height <= y1,
                                    "frame outside the screenshot")
                    marker = g.find(SVG + "circle")
                    cx, cy, r = (float(marker.get(k)) for k in ("cx", "cy", "r"))
                    self.assertTrue(x0 <= cx - r and cx + r <= x1 and y0 <= cy - r and cy + r <= y1,
                                    "marker outside the screenshot")

    def test_no_marker_covers_a_text_or_its_own_frame(self):
        for name, svg in self.pictures():
            texts = [tuple(float(v) for v in t.split()) for t in svg.get("data-texts", "").split(";") if t]
            self.assertTrue(texts, f"{name}: no texts recorded")
            for g in svg.iter(SVG + "g"):
                if g.get("class") != "callout":
                    continue
                with self.subTest(picture=name, component=g.get("data-component")):
                    marker = g.find(SVG + "circle")
                    cx, cy, r = (float(marker.get(k)) for k in ("cx", "cy", "r"))
                    box = (cx - r, cy - r, cx + r, cy + r)
                    for text in texts:
                        self.assertFalse(tool.overlaps(box, text), f"the marker covers the text at {text}")
                    left, top, width, height = (float(v) for v in g.get("data-frame").split())
                    self.assertFalse(tool.overlaps(box, (left, top, left + width, top + height)),
                                     "the marker lies on the frame it marks")

    def test_every_marker_stands_by_its_own_frame(self):
        for name, svg in self.pictures():
            callouts = [g for g in svg.iter(SVG + "g") if g.get("class") == "callout"]
            frames = []
            for g in callouts:
                left, top, width, height = (float(v) for v in g.get("data-frame").split())
                frames.append((left, top, left + width, top + height))
            for g, frame in zip(callouts, frames):
                with self.subTest(picture=name, component=g.get("data-component")):
                    marker = g.find(SVG + "circle")
                    cx, cy = float(marker.get("cx")), float(marker.get("cy"))
                    self.assertTrue(tool.stands_by_its_own(cx, cy, frame, frames),
                                    f"the marker at {cx:g},{cy:g} is as near another callout's frame")


class HelpPicturesToolTest(unittest.TestCase):
    # A text box that reported its frame half a box right and up of where it drew: its text lies
    # outside the reported frame.
    SHIFTED = {"TextBoxMS": ((200.0, 470.0, 170.0, 48.0), True)}
    DRAWN = {"TextBoxMS": ((115.0, 494.0, 170.0, 48.0), True)}
    TEXTS = [((121.0, 508.0, 68.0, 28.0), "TextBoxMS", "10.00"), ((295.0, 504.0, 36.0, 28.0), "-", "ms")]

    def test_a_frame_that_does_not_hold_its_own_text_stops_the_tool(self):
        with self.assertRaises(SystemExit) as stopped:
            tool.frames_hold_their_texts("input_delay", self.SHIFTED, self.TEXTS, {"TextBoxMS"})
        self.assertIn("TextBoxMS reports its frame at 200,470 170x48 but draws \"10.00\"", str(stopped.exception))
        tool.frames_hold_their_texts("input_delay", self.DRAWN, self.TEXTS, {"TextBoxMS"})

    def test_a_marker_stands_beside_its_control_clear_of_every_text(self):
        box = tool.picture_rect(self.DRAWN["TextBoxMS"][0])
        texts = [tool.picture_rect(frame) for frame, _, _ in self.TEXTS]
        # Texts hem the box in on the left and the right: the marker goes above or below.
        texts.append((box[0] - 40, box[1], box[0] - 1, box[3]))
        bounds = (tool.SHOT_X, tool.SHOT_Y, tool.SHOT_X + 676, tool.SHOT_Y + 461)
        cx, cy = tool.place_marker(box, tool.Avoid(texts, [box], [box]), [], bounds)
        r = tool.MARKER_RADIUS
        marker = (cx - r, cy - r, cx + r, cy + r)
        self.assertFalse(tool.overlaps(marker, box))
        for text in texts:
            self.assertFalse(tool.overlaps(marker, text), text)

    def test_a_marker_stands_by_its_own_control_not_beside_another(self):
        # Two controls in a row, the second framed by another callout, texts left of, above and
        # below the first: the place nearest the first, beside its right edge, is as near the
        # other frame, and the marker goes further out instead.
        box, other = (100.0, 200.0, 160.0, 230.0), (190.0, 200.0, 250.0, 230.0)
        frames = [box, other]
        texts = [(60.0, 195.0, 98.0, 235.0), (60.0, 170.0, 180.0, 198.0), (60.0, 232.0, 180.0, 260.0)]
        self.assertFalse(tool.stands_by_its_own(175.0, 215.0, box, frames))
        self.assertTrue(tool.stands_by_its_own(130.0, 290.0, box, frames))
        bounds = (tool.SHOT_X, tool.SHOT_Y, tool.SHOT_X + 676, tool.SHOT_Y + 461)
        cx, cy = tool.place_marker(box, tool.Avoid(texts, frames, frames), [], bounds)
        self.assertTrue(tool.stands_by_its_own(cx, cy, box, frames), (cx, cy))
        r = tool.MARKER_RADIUS
        for rect in [box] + texts:
            self.assertFalse(tool.overlaps((cx - r, cy - r, cx + r, cy + r), rect), rect)

if __name__ == "__main__":
    unittest.main()
