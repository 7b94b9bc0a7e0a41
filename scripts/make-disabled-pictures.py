#!/usr/bin/env python3
"""Makes the disabled picture NAME-disabled.svg of each toolbar picture.

The disabled look is the classic one: every dark part of the picture in grey
with a white copy one pixel to the lower right, the light parts left out;
outlined shapes keep only their outlines.
Run it after changing a picture in editor/pictures/.
"""
import pathlib
import re
import sys

COLOR = re.compile(r'(fill|stroke)="(#[0-9A-Fa-f]{6})"')
SKIP = ('icon', 'logo')


def luminance(hex_color):
    r, g, b = (int(hex_color[i:i + 2], 16) for i in (1, 3, 5))
    return (0.299 * r + 0.587 * g + 0.114 * b) / 255


def recolor(body, dark, light):
    return COLOR.sub(lambda m: f'{m.group(1)}="{dark if luminance(m.group(2)) < 0.6 else light}"', body)


def hollow(body):
    """An outlined shape keeps only its outline, so inner parts stay visible."""
    def element(m):
        tag = m.group(0)
        if re.search(r'stroke="#', tag):
            tag = re.sub(r'fill="#[0-9A-Fa-f]{6}"', 'fill="none"', tag)
        return tag
    return re.sub(r'<[a-z]+ [^>]*>', element, body)


def main(folder):
    for path in sorted(pathlib.Path(folder).glob('*.svg')):
        name = path.stem
        if name.endswith('-disabled') or name.endswith('-down') or name in SKIP:
            continue
        text = path.read_text(encoding='utf-8')
        head, rest = text.split('>', 1)
        body, _ = rest.rsplit('</svg>', 1)
        body = hollow(body.replace('fill="#FFFFFF"', 'fill="none"'))
        shadow = recolor(body, '#FFFFFF', 'none')
        grey = recolor(body, '#808080', 'none')
        out = (f'{head}>\n  <g transform="translate(1,1)">{shadow}  </g>\n'
               f'  <g>{grey}  </g>\n</svg>\n')
        path.with_name(f'{name}-disabled.svg').write_text(out, encoding='utf-8')


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'editor/pictures')
