#!/usr/bin/env python3
"""Writes the binary report files that the report reading tests load.

The codec below writes the binary report layout by itself (little-endian
words, zero-ended strings, fields by version), so that the C++ reader is
checked against a writer that shares none of its code. Run it from
this folder; it rewrites v100.rpt ... v200.rpt.
"""
import struct


def u16(value):
    return struct.pack('<H', value & 0xFFFF)


def u32(value):
    return struct.pack('<I', value & 0xFFFFFFFF)


def string(text):
    return text.encode('latin-1') + b'\0'


def flag(value):
    return b'\x01' if value else b'\x00'


def font(family, points, bold=False, italic=False, underline=False):
    name = family.encode('latin-1') + b'\0'
    style = (1 if bold else 0) | (2 if italic else 0) | (4 if underline else 0)
    return u16(len(name)) + name + u32(points) + u32(style)


def query_open(v, table, index, name, filter_or_set, is_set=False, force=False, required='',
               style=0, group='', sort='', aggregates='', view='', template='', suffix='', prefix=''):
    out = u16(0) + string(table) + string(index)
    if v >= 101:
        out += string(name)
    out += string(filter_or_set)
    if v >= 102:
        out += flag(is_set)
    if v >= 104:
        out += flag(force)
    if v >= 105:
        out += string(required)
    if v >= 106:
        out += bytes([style & 0xFF]) + string(group) + string(sort) + string(aggregates)
    if v >= 112:
        out += string(view)
    if v >= 114:
        out += string(template) + string(suffix) + string(prefix)
    return out


def detail(kind, line_font, columns):
    out = u16(4) + u16(kind) + line_font + u16(len(columns))
    for text, width, alignment in columns:
        out += string(text) + u16(width) + u16(alignment)
    return out


def open_section(v, required, filter_text, nested):
    out = u16(7)
    if v >= 105:
        out += string(required)
    if v >= 111:
        out += string(filter_text)
    if v >= 115:
        out += flag(nested)
    return out


QUERY_CLOSE, PAGE_BREAK, CLEAR_HEADERS = u16(1), u16(2), u16(3)


def report(v, width, lines, text1='first', text2='second', stacked=1, chars_per_inch=12):
    out = b'AHRW' + ('%03u' % v).encode('ascii')
    if v >= 103:
        out += string(text1) + string(text2)
    out += u16(width) + u16(stacked)
    if v >= 109:
        if v >= 113:
            out += u32(chars_per_inch)
    else:
        out += u16(3) + b'old'
    out += u16(len(lines)) + b''.join(lines)
    return out


def sample(v, width):
    lines = [
        query_open(v, 'Shop#Customers', 'ByName', 'Shop#Cust', 'Customers#Name = "a#b"', force=True,
                   required='Orders', style=1, group='Name', sort='Balance', aggregates='total(Balance)',
                   view='V', template='T', suffix='S', prefix='P'),
        detail(0, font('Arial', 12, bold=True), [('Page {page}', 300, 2)]),
        detail(2, font('Times', 9, italic=True, underline=True), [('{Customers.Name}', 200, 0), ('x', 100, 1)]),
        QUERY_CLOSE,
        PAGE_BREAK,
        open_section(v, 'Orders', 'Customers.Balance > 0', False),
        QUERY_CLOSE,
        CLEAR_HEADERS,
    ]
    return report(v, width, lines)


if __name__ == '__main__':
    for version, width in ((100, 750), (102, 750), (108, 750), (113, 750), (150, 900), (200, 750)):
        with open('v%d.rpt' % version, 'wb') as out:
            out.write(sample(version, width))
