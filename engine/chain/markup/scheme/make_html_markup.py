#!/usr/bin/env python3
"""Writes the built-in HTML markup schemes ("HTMLMARKUP") as a C++ source file.

The scheme is generated from the tables below: the character entity
references of HTML 4.01 in the order of its three entity sets, and the 91
elements with their flags, their CANCONTAIN lists (built from five recurring
groups of names) and their other lists. The text uses CRLF line ends.

It comes in two variants: with the copy rules (the no-break space preserved,
DONTCOPY elements, FONT's FACE not copied) and without them (the same text
otherwise; the preserving line of "nbsp" stays as a comment).

Usage: make_html_markup.py <output.cpp>
"""

import sys

# Character entity references: (name, code point).
LATIN1 = [
    ("nbsp", 0xA0), ("iexcl", 0xA1), ("cent", 0xA2), ("pound", 0xA3), ("curren", 0xA4),
    ("yen", 0xA5), ("brvbar", 0xA6), ("sect", 0xA7), ("uml", 0xA8), ("copy", 0xA9), ("ordf", 0xAA),
    ("laquo", 0xAB), ("not", 0xAC), ("shy", 0xAD), ("reg", 0xAE), ("macr", 0xAF), ("deg", 0xB0),
    ("plusmn", 0xB1), ("sup2", 0xB2), ("sup3", 0xB3), ("acute", 0xB4), ("micro", 0xB5),
    ("para", 0xB6), ("middot", 0xB7), ("cedil", 0xB8), ("sup1", 0xB9), ("ordm", 0xBA),
    ("raquo", 0xBB), ("frac14", 0xBC), ("frac12", 0xBD), ("frac34", 0xBE), ("iquest", 0xBF),
    ("Agrave", 0xC0), ("Aacute", 0xC1), ("Acirc", 0xC2), ("Atilde", 0xC3), ("Auml", 0xC4),
    ("Aring", 0xC5), ("AElig", 0xC6), ("Ccedil", 0xC7), ("Egrave", 0xC8), ("Eacute", 0xC9),
    ("Ecirc", 0xCA), ("Euml", 0xCB), ("Igrave", 0xCC), ("Iacute", 0xCD), ("Icirc", 0xCE),
    ("Iuml", 0xCF), ("ETH", 0xD0), ("Ntilde", 0xD1), ("Ograve", 0xD2), ("Oacute", 0xD3),
    ("Ocirc", 0xD4), ("Otilde", 0xD5), ("Ouml", 0xD6), ("times", 0xD7), ("Oslash", 0xD8),
    ("Ugrave", 0xD9), ("Uacute", 0xDA), ("Ucirc", 0xDB), ("Uuml", 0xDC), ("Yacute", 0xDD),
    ("THORN", 0xDE), ("szlig", 0xDF), ("agrave", 0xE0), ("aacute", 0xE1), ("acirc", 0xE2),
    ("atilde", 0xE3), ("auml", 0xE4), ("aring", 0xE5), ("aelig", 0xE6), ("ccedil", 0xE7),
    ("egrave", 0xE8), ("eacute", 0xE9), ("ecirc", 0xEA), ("euml", 0xEB), ("igrave", 0xEC),
    ("iacute", 0xED), ("icirc", 0xEE), ("iuml", 0xEF), ("eth", 0xF0), ("ntilde", 0xF1),
    ("ograve", 0xF2), ("oacute", 0xF3), ("ocirc", 0xF4), ("otilde", 0xF5), ("ouml", 0xF6),
    ("divide", 0xF7), ("oslash", 0xF8), ("ugrave", 0xF9), ("uacute", 0xFA), ("ucirc", 0xFB),
    ("uuml", 0xFC), ("yacute", 0xFD), ("thorn", 0xFE), ("yuml", 0xFF),
]
SPECIAL = [
    ("quot", 0x22), ("amp", 0x26), ("lt", 0x3C), ("gt", 0x3E), ("OElig", 0x152), ("oelig", 0x153),
    ("Scaron", 0x160), ("scaron", 0x161), ("Yuml", 0x178), ("circ", 0x2C6), ("tilde", 0x2DC),
    ("ensp", 0x2002), ("emsp", 0x2003), ("thinsp", 0x2009), ("zwnj", 0x200C), ("zwj", 0x200D),
    ("lrm", 0x200E), ("rlm", 0x200F), ("ndash", 0x2013), ("mdash", 0x2014), ("lsquo", 0x2018),
    ("rsquo", 0x2019), ("sbquo", 0x201A), ("ldquo", 0x201C), ("rdquo", 0x201D), ("bdquo", 0x201E),
    ("dagger", 0x2020), ("Dagger", 0x2021), ("permil", 0x2030), ("lsaquo", 0x2039),
    ("rsaquo", 0x203A), ("euro", 0x20AC),
]
SYMBOLS = [
    ("fnof", 0x192), ("Alpha", 0x391), ("Beta", 0x392), ("Gamma", 0x393), ("Delta", 0x394),
    ("Epsilon", 0x395), ("Zeta", 0x396), ("Eta", 0x397), ("Theta", 0x398), ("Iota", 0x399),
    ("Kappa", 0x39A), ("Lambda", 0x39B), ("Mu", 0x39C), ("Nu", 0x39D), ("Xi", 0x39E),
    ("Omicron", 0x39F), ("Pi", 0x3A0), ("Rho", 0x3A1), ("Sigma", 0x3A3), ("Tau", 0x3A4),
    ("Upsilon", 0x3A5), ("Phi", 0x3A6), ("Chi", 0x3A7), ("Psi", 0x3A8), ("Omega", 0x3A9),
    ("alpha", 0x3B1), ("beta", 0x3B2), ("gamma", 0x3B3), ("delta", 0x3B4), ("epsilon", 0x3B5),
    ("zeta", 0x3B6), ("eta", 0x3B7), ("theta", 0x3B8), ("iota", 0x3B9), ("kappa", 0x3BA),
    ("lambda", 0x3BB), ("mu", 0x3BC), ("nu", 0x3BD), ("xi", 0x3BE), ("omicron", 0x3BF),
    ("pi", 0x3C0), ("rho", 0x3C1), ("sigmaf", 0x3C2), ("sigma", 0x3C3), ("tau", 0x3C4),
    ("upsilon", 0x3C5), ("phi", 0x3C6), ("chi", 0x3C7), ("psi", 0x3C8), ("omega", 0x3C9),
    ("thetasym", 0x3D1), ("upsih", 0x3D2), ("piv", 0x3D6), ("bull", 0x2022), ("hellip", 0x2026),
    ("prime", 0x2032), ("Prime", 0x2033), ("oline", 0x203E), ("frasl", 0x2044), ("weierp", 0x2118),
    ("image", 0x2111), ("real", 0x211C), ("trade", 0x2122), ("alefsym", 0x2135), ("larr", 0x2190),
    ("uarr", 0x2191), ("rarr", 0x2192), ("darr", 0x2193), ("harr", 0x2194), ("crarr", 0x21B5),
    ("lArr", 0x21D0), ("uArr", 0x21D1), ("rArr", 0x21D2), ("dArr", 0x21D3), ("hArr", 0x21D4),
    ("forall", 0x2200), ("part", 0x2202), ("exist", 0x2203), ("empty", 0x2205), ("nabla", 0x2207),
    ("isin", 0x2208), ("notin", 0x2209), ("ni", 0x220B), ("prod", 0x220F), ("sum", 0x2211),
    ("minus", 0x2212), ("lowast", 0x2217), ("radic", 0x221A), ("prop", 0x221D), ("infin", 0x221E),
    ("ang", 0x2220), ("and", 0x2227), ("or", 0x2228), ("cap", 0x2229), ("cup", 0x222A),
    ("int", 0x222B), ("there4", 0x2234), ("sim", 0x223C), ("cong", 0x2245), ("asymp", 0x2248),
    ("ne", 0x2260), ("equiv", 0x2261), ("le", 0x2264), ("ge", 0x2265), ("sub", 0x2282),
    ("sup", 0x2283), ("nsub", 0x2284), ("sube", 0x2286), ("supe", 0x2287), ("oplus", 0x2295),
    ("otimes", 0x2297), ("perp", 0x22A5), ("sdot", 0x22C5), ("lceil", 0x2308), ("rceil", 0x2309),
    ("lfloor", 0x230A), ("rfloor", 0x230B), ("lang", 0x2329), ("rang", 0x232A), ("loz", 0x25CA),
    ("spades", 0x2660), ("clubs", 0x2663), ("hearts", 0x2665), ("diams", 0x2666),
]

# Elements with the "BREAKING" flag: all but these.
NOT_BREAKING = set("""A ABBR ACRONYM ADDRESS AREA B BASEFONT BDO BIG CENTER CITE DFN EM FONT I
    IMG INS KBD Q S SAMP SMALL SPAN STRIKE STRONG SUB SUP TT U VAR""".split())
EMPTY = set("AREA BASE BASEFONT BR COL FRAME HR IMG INPUT ISINDEX LINK META PARAM".split())
TREAT_AS_EMPTY = set("SCRIPT STYLE".split())
DONT_COPY = set("B BASEFONT I".split())
DONT_TRANSLATE = set("CODE".split())
TRANSLATE_ATTRIBUTES = {"APPLET": ["ALT"], "AREA": ["ALT"], "IMG": ["ALT"]}
DONT_COPY_ATTRIBUTES = {"FONT": ["FACE"]}
GLOBAL_TRANSLATE_ATTRIBUTES = ["TITLE"]

GROUPS = {
    "inline": """A ABBR ACRONYM B BASEFONT BDO BIG BR CITE CODE DFN EM FONT I IMG INPUT KBD
        LABEL Q S SAMP SELECT SMALL SPAN STRIKE STRONG SUB SUP TEXTAREA TT U UL VAR""".split(),
    "special": "APPLET BUTTON DEL IFRAME INS MAP OBJECT SCRIPT".split(),
    "block": """ADDRESS BLOCKQUOTE CENTER DIR DIV DL FIELDSET FORM H1 H2 H3 H4 H5 H6 HR ISINDEX
        MENU NOFRAMES NOSCRIPT OL P PRE TABLE""".split(),
    "items": "DD DT FRAMESET LI TBODY TD TFOOT TH THEAD TR".split(),
    "table": "CAPTION COL COLGROUP THEAD TFOOT TBODY TR TD".split(),
}

# (elements, CANCONTAIN, REQUIREDCONTAINERS). A CANCONTAIN part is a group
# name, "group-NAME..." for a group without some names, or an element name.
# None: the element has no CANCONTAIN list.
CONTENT = [
    ("""ABBR ACRONYM BDO BIG CODE DFN EM H1 H2 H3 H4 H5 H6 I KBD P Q S SAMP SMALL STRIKE
        STRONG SUB SUP TT U VAR""", "inline special", ""),
    ("CAPTION", "inline special", "TABLE"),
    ("DT", "inline special", "DL"),
    ("LEGEND", "inline special", "FIELDSET"),
    ("CITE", "inline", ""),
    ("A", "inline-A special", ""),
    ("B", "inline-B special", ""),
    ("LABEL", "inline-LABEL special", ""),
    ("ADDRESS", "inline special P", ""),
    ("PRE", "inline-BASEFONT-BIG-FONT-IMG-SMALL-SUB-SUP special-APPLET-OBJECT", ""),
    ("BLOCKQUOTE DEL IFRAME INS SPAN", "inline special block", ""),
    ("DD", "inline special block", "DL"),
    ("LI", "inline special block", "OL UL DIR MENU"),
    ("TH", "inline special block", "TR"),
    ("TD", "inline special block LI", "TR TABLE"),
    ("TR", "inline special block TD TH", "TBODY TFOOT THEAD"),
    ("FIELDSET", "inline special block LEGEND", ""),
    ("OBJECT", "inline special block PARAM", ""),
    ("NOFRAMES", "inline special block TITLE BODY", ""),
    ("FORM NOSCRIPT TABLE", "inline special block table", ""),
    ("BODY CENTER DIV FONT", "inline special block items", ""),
    ("APPLET", "inline special block items PARAM", ""),
    ("BUTTON", "inline-A-INPUT-LABEL-SELECT-TEXTAREA special-BUTTON-IFRAME "
               "block-FIELDSET-FORM-ISINDEX", ""),
    ("MAP", "AREA special block UL", ""),
    ("HEAD", "TITLE BASE ISINDEX SCRIPT STYLE META LINK OBJECT", ""),
    ("HTML", "HEAD BODY FRAMESET", ""),
    ("FRAMESET", "FRAMESET FRAME NOFRAMES", ""),
    ("DL", "DT DD", ""),
    ("SELECT", "OPTGROUP OPTION", ""),
    ("OPTGROUP", "OPTION", "SELECT"),
    ("DIR MENU OL UL", "LI", ""),
    ("COLGROUP", "COL", "TABLE"),
    ("TBODY TFOOT THEAD", "TR", "TABLE"),
    ("AREA", None, "MAP"),
    ("OPTION", None, "OPTGROUP SELECT"),
    ("""BASE BASEFONT BR COL FRAME HR IMG INPUT ISINDEX LINK META PARAM SCRIPT STYLE
        TEXTAREA TITLE""", None, ""),
]


def expand(groups):
    names = []
    for part in groups.split():
        group, *without = part.split("-")
        members = GROUPS.get(group, [group])
        names += [n for n in members if n not in without and n not in names]
    return names


def wrapped(names, indent):
    lines, line = [], ""
    for name in names:
        if line and len(indent) + len(line) + len(name) >= 90:
            lines.append(indent + line.rstrip())
            line = ""
        line += name + " "
    lines.append(indent + line.rstrip())
    return lines


def name_list(keyword, names):
    return ["    <%s>" % keyword] + wrapped(names, "        ") + ["    </%s>" % keyword]


def scheme_lines(copy_rules):
    lines = ["<HALVORNSGML VERSION=0.0>",
             "<!-- Markup scheme for HTML 4.01 documents. -->",
             "<TRANSLATEATTRIBUTES>"] + wrapped(GLOBAL_TRANSLATE_ATTRIBUTES, "    ")
    lines += ["</TRANSLATEATTRIBUTES>",
              "<!-- Character references: the character entity sets of HTML 4.01. -->"]
    for name, code in LATIN1 + SPECIAL + SYMBOLS:
        line = '<CHARREF name="%s" unicodehex="%X">' % (name, code)
        if name == "nbsp":
            preserving = line[:-1] + " preserve>"
            line = preserving if copy_rules else "<!-- %s -->\r\n%s" % (preserving, line)
        lines += line.split("\r\n")
    content = {}
    for elements, can_contain, required in CONTENT:
        for element in elements.split():
            assert element not in content, element
            content[element] = (can_contain, required.split())
    assert len(content) == 91
    for element in sorted(content):
        flags = [flag for flag, members in (("EMPTY", EMPTY), ("TREATASEMPTY", TREAT_AS_EMPTY),
                                            ("DONTCOPY", DONT_COPY if copy_rules else ()),
                                            ("DONTTRANSLATE", DONT_TRANSLATE))
                 if element in members]
        if element not in NOT_BREAKING:
            flags.insert(0, "BREAKING")
        lines.append('<TAG name="%s"%s>' % (element, "".join(" " + f for f in flags)))
        can_contain, required = content[element]
        if can_contain is not None:
            lines += name_list("CANCONTAIN", expand(can_contain))
        if required:
            lines += name_list("REQUIREDCONTAINERS", required)
        if copy_rules and element in DONT_COPY_ATTRIBUTES:
            lines += name_list("DONTCOPYATTRIBUTES", DONT_COPY_ATTRIBUTES[element])
        if element in TRANSLATE_ATTRIBUTES:
            lines += name_list("TRANSLATEATTRIBUTES", TRANSLATE_ATTRIBUTES[element])
    return lines


def scheme_array(name, copy_rules):
    out = ["extern const char %s[];" % name, "extern const std::size_t %sSize;" % name,
           "const char %s[] =" % name]
    for line in scheme_lines(copy_rules):
        escaped = line.replace("\\", "\\\\").replace('"', '\\"')
        out.append('    "%s\\r\\n"' % escaped)
    out[-1] += ";"
    return out + ["const std::size_t %sSize = sizeof(%s) - 1;" % (name, name), ""]


def main():
    out = ["// Generated by engine/chain/markup/scheme/make_html_markup.py; do not edit.",
           "#include <cstddef>", "",
           "namespace pellam::chain {", ""]
    out += scheme_array("kHtmlMarkupScheme", True)
    out += scheme_array("kPlainHtmlMarkupScheme", False)
    out += ["}  // namespace pellam::chain", ""]
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
