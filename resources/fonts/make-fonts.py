# Makes the three embedded fonts from Debian's font packages, renamed to the
# family names the application registers: vlfont (regular, bold) and Roboto (thin).
# Run by fontforge's Python: fontforge -lang=py -script make-fonts.py OUTDIR
#
# vlfont = Noto Sans (Latin only) + Noto Sans Arabic (Arabic, Farsi and Kurdi
# letters, with their shaping tables) + the five badge icons at U+E000..U+E004
# that the exam overlay puts in front of its badges (icons/uE00N.svg).
import os
import sys
import tempfile

import fontforge

out = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
NOTO = "/usr/share/fonts/truetype/noto/"
ROBOTO = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/"

# What vlfont keeps of the Latin font. Noto Sans also covers Greek, Cyrillic and
# Vietnamese; with all of that plus Arabic the merged mark-positioning lookups
# outgrow their 16-bit offsets and come out broken, so only Latin text,
# punctuation and common symbols stay.
LATIN_RANGES = [
    (0x0000, 0x024F),  # Basic Latin, Latin-1, Latin Extended-A/B
    (0x02B0, 0x02FF),  # spacing modifier letters
    (0x0300, 0x036F),  # combining diacritical marks
    (0x0370, 0x03FF),  # Greek (the Latin lookups share subtables with it)
    (0x2000, 0x206F),  # general punctuation (incl. direction marks)
    (0x2070, 0x209F),  # superscripts and subscripts
    (0x20A0, 0x20CF),  # currency symbols
    (0x2100, 0x215F),  # letterlike symbols, number forms
    (0x2190, 0x21FF),  # arrows
    (0x2212, 0x2212),  # minus sign
    (0x25CC, 0x25CC),  # dotted circle (shows lone marks)
    (0xA7B3, 0xA7B5),  # Latin chi and beta (alternates of the Greek letters)
    (0xAB53, 0xAB53),
    (0xFB00, 0xFB06),  # Latin ligatures
    (0xFE00, 0xFE0F),  # variation selectors
    (0xFEFF, 0xFEFF),
    (0xFFFD, 0xFFFD),
]

# Badge icons, drawn on a 24-unit grid like the application's other icons.
BADGE_ICONS = [0xE000, 0xE001, 0xE002, 0xE003, 0xE004]


def keep_latin(font):
    """Removes every encoded glyph outside LATIN_RANGES (unencoded glyphs such as
    ligatures and alternates stay: GSUB still points at them)."""
    doomed = []
    for g in font.glyphs():
        u = g.unicode
        if u < 0:
            continue
        if not any(lo <= u <= hi for lo, hi in LATIN_RANGES):
            doomed.append(g.glyphname)
    for name in doomed:
        font.removeGlyph(name)


def arabic_at_em(path, em):
    """The Arabic font, scaled to the Latin font's em when they differ, saved to a
    temporary file for mergeFonts."""
    ar = fontforge.open(path)
    if ar.em != em:
        ar.em = em  # rescales outlines, metrics and positioning
    tmp = tempfile.NamedTemporaryFile(suffix=".sfd", delete=False)
    tmp.close()
    ar.save(tmp.name)
    letters = [0x0627, 0x0628, 0x06A9, 0x06AF, 0x0644, 0x06CC, 0x067E, 0x0686, 0x0698, 0x0622, 0x0623]
    lo, hi = 0, 0
    for cp in letters:
        if cp in ar:
            bb = ar[cp].boundingBox()
            lo, hi = min(lo, bb[1]), max(hi, bb[3])
    allLo, allHi = 0, 0
    for g in ar.glyphs():
        bb = g.boundingBox()
        allLo, allHi = min(allLo, bb[1]), max(allHi, bb[3])
    ar.close()
    return tmp.name, (lo, hi), (allLo, allHi)


def add_badges(font):
    em = font.em
    for cp in BADGE_ICONS:
        g = font.createChar(cp, "uni%04X" % cp)
        g.clear()
        g.importOutlines(os.path.join(HERE, "icons", "u%04X.svg" % cp))
        g.removeOverlap()
        g.correctDirection()
        # The 24-unit grid lands on the whole em from the ascent down; shrink
        # it to sit on the baseline with the height of capital letters.
        bb = g.boundingBox()
        scale = 0.86 * em / 1000.0
        g.transform((scale, 0, 0, scale, 0, 0))
        bb = g.boundingBox()
        g.transform((1, 0, 0, 1, 70 * em / 1000.0 - bb[0], -60 * em / 1000.0 - bb[1]))
        g.width = int(round(g.boundingBox()[2] + 70 * em / 1000.0))
        g.round()


def name(font, family, style, weight):
    font.familyname = family
    font.fontname = family + "-" + style
    font.fullname = family + " " + style
    font.weight = style
    font.os2_weight = weight
    lang = "English (US)"
    # Drop the source's names so no trace of the old family is left for a
    # font database to pick up.
    font.sfnt_names = ()
    ribbi = style if style in ("Regular", "Bold") else "Regular"
    font.appendSFNTName(lang, "Family", family)
    font.appendSFNTName(lang, "SubFamily", ribbi)
    font.appendSFNTName(lang, "UniqueID", family + " " + style)
    font.appendSFNTName(lang, "Fullname", family + " " + style)
    font.appendSFNTName(lang, "PostScriptName", family + "-" + style)
    font.appendSFNTName(lang, "Version", "Version 1.0")
    font.appendSFNTName(lang, "Preferred Family", family)
    font.appendSFNTName(lang, "Preferred Styles", style)


def make_vlfont(latin, arabic, style, weight, path):
    f = fontforge.open(latin)
    keep_latin(f)
    arPath, (lo, hi), (allLo, allHi) = arabic_at_em(arabic, f.em)
    try:
        f.mergeFonts(arPath)
    finally:
        os.unlink(arPath)
    # Line metrics: room for Arabic letters (their descenders reach well below
    # Latin ones); the Windows clipping box covers every glyph, stacked marks too.
    asc = max(f.hhea_ascent, int(hi))
    desc = max(-f.hhea_descent, int(-lo))
    f.hhea_ascent, f.hhea_descent, f.hhea_linegap = asc, -desc, 0
    f.os2_typoascent, f.os2_typodescent, f.os2_typolinegap = asc, -desc, 0
    f.os2_winascent = max(asc, int(allHi))
    f.os2_windescent = max(desc, int(-allLo))
    add_badges(f)
    name(f, "vlfont", style, weight)
    f.generate(path)
    f.close()


def make_roboto_thin(path):
    f = fontforge.open(ROBOTO + "Roboto-Thin.ttf")
    name(f, "Roboto", "Thin", 250)
    f.generate(path)
    f.close()


make_vlfont(NOTO + "NotoSans-Regular.ttf", NOTO + "NotoSansArabic-Regular.ttf", "Regular", 400, out + "/fn.ttf")
make_vlfont(NOTO + "NotoSans-Bold.ttf", NOTO + "NotoSansArabic-Bold.ttf", "Bold", 700, out + "/fb.ttf")
make_roboto_thin(out + "/ft.ttf")
