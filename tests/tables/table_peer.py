#!/usr/bin/python3
"""The other side of the interoperability tests: Debian's python3-dbfread reads tables and
python3-dbf writes them.

  table_peer.py read TABLE [ENCODING]   every record as dbfread reads it
  table_peer.py write FOLDER fp|vfp     writes FOLDER/fp.dbf or vfp.dbf and prints what it holds

Both print one line per field value: KEY TAB FIELD TAB VALUE, where KEY is live:N or deleted:N (the
N-th record of that kind in file order) and VALUE is None, T or F, '=' and a number, '~' and a
double in hex, 'D' and a date, 'T' and a date and time to the millisecond, "'" and a text with
backslash escapes, or 'x' and bytes in hex. The first line of `read` is "count LIVE DELETED".
"""

import datetime
import decimal
import sys


def canonical(value, field_type, decimals):
    if value is None:
        return "'" if field_type == 'M' else 'None'
    if isinstance(value, bool):
        return 'T' if value else 'F'
    if isinstance(value, int):
        return '=' + str(value)
    if isinstance(value, float):
        if field_type == 'B':
            return '~' + value.hex()
        return '=' + format(value, '.%df' % decimals)
    if isinstance(value, decimal.Decimal):
        return '=' + str(value)
    if isinstance(value, datetime.datetime):
        return 'T' + value.strftime('%Y-%m-%d %H:%M:%S') + '.%03d' % (value.microsecond // 1000)
    if isinstance(value, datetime.date):
        return 'D' + value.isoformat()
    if isinstance(value, (bytes, bytearray)):
        return 'x' + bytes(value).hex()
    text = str(value)
    return "'" + text.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r').replace('\t', '\\t')


def emit(key, name, value, field_type, decimals):
    sys.stdout.write('%s\t%s\t%s\n' % (key, name, canonical(value, field_type, decimals)))


def read(path, encoding=None):
    import dbfread
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors='strict', load=True)
    fields = [(f.name, f.type, f.decimal_count) for f in table.fields if f.type != '0']
    sys.stdout.write('count %d %d\n' % (len(table.records), len(table.deleted)))
    for kind, records in (('live', table.records), ('deleted', table.deleted)):
        for n, record in enumerate(records, 1):
            for name, field_type, decimals in fields:
                emit('%s:%d' % (kind, n), name, record[name], field_type, decimals)


# Values that need a code page to be stored: the engine must read them back as they were written.
FP_ROWS = [
    ('Érable rouge – Acer', 17, 12.5, 0.125, datetime.date(2008, 2, 29), True, 'Red maple\r\nhardy; ÿ€'),
    ('Ilex opaca', -3, -123456.78, -0.5, None, False, ''),
    ('gone', 1, 1, 1, datetime.date(2000, 1, 1), None, 'a deleted record keeps its memo'),
    ('long memo', 99999999, 0, 0, datetime.date(1999, 12, 31), True, 'ñ' * 200 + '\r\nend'),
]
VFP_ROWS = [
    ('Érable', 2147483646, decimal.Decimal('922337203685477.5807'), datetime.datetime(2020, 5, 6, 7, 8, 9, 123000),
     3.25, 'note é', 1.5, datetime.date(2020, 1, 2), True),
    ('min', -2147483647, decimal.Decimal('-12.3456'), None, -0.1, '', None, None, False),
    ('gone', 0, decimal.Decimal('0.0001'), datetime.datetime(1999, 12, 31, 23, 59, 59), 1e-300, 'x' * 700,
     -7.25, datetime.date(1900, 3, 1), None),
]


def write_table(path, fields, dbf_type, rows, deleted, field_types):
    import dbf
    table = dbf.Table(path, fields, dbf_type=dbf_type, codepage='cp1252')
    table.open(mode=dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    for n in deleted:
        dbf.delete(table[n])
    table.close()
    names = [part.split()[0].upper() for part in fields.split(';')]
    counts = {'live': 0, 'deleted': 0}
    for n, row in enumerate(rows):
        kind = 'deleted' if n in deleted else 'live'
        counts[kind] += 1
        for name, value, (field_type, decimals) in zip(names, row, field_types):
            emit('%s:%d' % (kind, counts[kind]), name, value, field_type, decimals)


def write(folder, kind):
    if kind == 'fp':
        write_table(folder + '/fp.dbf',
                    'name C(30); serial N(8,0); price N(10,2); ratio F(12,4); added D; ok L; notes M',
                    'fp', FP_ROWS, {2}, [('C', 0), ('N', 0), ('N', 2), ('F', 4), ('D', 0), ('L', 0), ('M', 0)])
    else:
        write_table(folder + '/vfp.dbf',
                    'name C(20); qty I; cost Y; stamp T; rate B; notes M; price N(9,2); added D; ok L',
                    'vfp', VFP_ROWS, {2},
                    [('C', 0), ('I', 0), ('Y', 4), ('T', 0), ('B', 0), ('M', 0), ('N', 2), ('D', 0), ('L', 0)])


if __name__ == '__main__':
    if len(sys.argv) >= 3 and sys.argv[1] == 'read':
        read(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
    elif len(sys.argv) == 4 and sys.argv[1] == 'write' and sys.argv[3] in ('fp', 'vfp'):
        write(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
