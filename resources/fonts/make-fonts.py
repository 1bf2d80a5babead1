# Makes the three embedded fonts from Debian's font packages, renamed to the
# family names the application registers: vlfont (regular, bold) and Roboto (thin).
# Run by fontforge's Python: fontforge -lang=py -script make-fonts.py OUTDIR
import sys
import fontforge

out = sys.argv[1]
NOTO = "/usr/share/fonts/truetype/noto/"


def make(latin, arabic, family, style, weight, path):
    f = fontforge.open(latin)
    if arabic:
        f.mergeFonts(arabic)
    f.familyname = family
    f.fontname = family + "-" + style
    f.fullname = family + " " + style
    f.weight = style
    f.os2_weight = weight
    lang = "English (US)"
    f.appendSFNTName(lang, "Family", family)
    f.appendSFNTName(lang, "SubFamily", style)
    f.appendSFNTName(lang, "Fullname", family + " " + style)
    f.appendSFNTName(lang, "PostScriptName", family + "-" + style)
    f.appendSFNTName(lang, "Preferred Family", family)
    f.appendSFNTName(lang, "Preferred Styles", style)
    f.generate(path)


make(NOTO + "NotoSans-Regular.ttf", NOTO + "NotoSansArabic-Regular.ttf", "vlfont", "Regular", 400, out + "/fn.ttf")
make(NOTO + "NotoSans-Bold.ttf", NOTO + "NotoSansArabic-Bold.ttf", "vlfont", "Bold", 700, out + "/fb.ttf")
make("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Thin.ttf", None, "Roboto", "Thin", 250, out + "/ft.ttf")
