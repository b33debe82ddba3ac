#!/usr/bin/python3
"""Writes the fuzz targets' seed corpora under fuzz/corpus/ from the same
samples the tests use. Run by hand when the samples change; the output is
committed (a few kilobytes per target)."""
import io
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# FuzzedDataProvider: texts come from the front, each ended by "\" and one
# other byte; choices come from the back.
def provided(*texts, tail=b""):
    out = b""
    for t in texts[:-1]:
        out += t.encode("utf-8").replace(b"\\", b"\\\\") + b"\\;"
    return out + texts[-1].encode("utf-8") + tail


# --- replies of the two stores ---
put("lookupreplies", "first", '{"dataCount":2,"pageCount":1,"books":[{"name":"<span class=\'word-red\'>三体</span>：地球往事","authorName":"刘慈欣","pressName":"重庆出版社","publishedDate":"2008年01月","desc":"文化大革命&lt;br&gt;如火如荼&hellip;&lt;span id=&quot;content-all&quot;&gt;&lt;/span&gt;&ldquo;书&rdquo;&amp;nbsp;","isbn":"9787536692930","price":23.5,"imgUrl":"g/12/ab.jpg","extra":{"x":[1,2]}},{"name":"无价之书","isbn":"9787000000001"}]}')
put("lookupreplies", "first_types", '{"dataCount":1.0,"books":[{"name":5,"authorName":["a"],"pressName":{"n":"p"},"publishedDate":true,"desc":null,"isbn":9787000000001,"price":"12.5","imgUrl":7},3,"x",null,[]]}')
put("lookupreplies", "second", '{"status":0,"data":{"total":2,"itemList":[{"itemname":"活着","author":"余华","press":"作家出版社","pubdate":"2012/08","isbn":"9787506365437","price":" 20.00 ","smallimgurl":"http://127.0.0.1:9/pic/1.jpg"},{"itemname":"无价","price":"   "},1]}}')
put("lookupreplies", "second_types", '{"data":{"itemList":[{"itemname":1,"author":[],"press":false,"pubdate":{},"isbn":null,"price":12.5e-3,"smallimgurl":"\\u4e2d\\ud83d\\ude00"}]}}')

# --- settings files: key, value, then the file; the last byte picks the section ---
put("inifile", "plain", provided("bkPath", "/srv/backup/", "[repeat]\r\nlock=1\r\n[db]\r\nbkPath=/old/\r\n", tail=b"\x01"))
put("inifile", "escaped_key", provided(" a=b[c];#\\ ", "2030-05-06 07:08:09", "\xef\xbb\xbf; comment\n[LOGIN]\n  other\\=x = 2000-01-01 00:00:00\n\\s\\t\\n=1\n# x\n", tail=b"\x02"))
put("inifile", "broken", provided("BIRTH", "x\r\n[repeat]\r\nlock=1", "[WARNING\nBIRTH\n=\n[]\n[ warning ]\nbirth=3\r\r\n\\", tail=b"\x03"))

# --- date texts ---
for i, text in enumerate(["2026-03-04 05:06:07", "2026年03月04 08:30:00", "2026年3月4", "2024-02-30",
                          "2026-03-04 05", "-2026-+3-4  \t 5:-6:7", "2026-03-04\u300005:06:07"]):
    put("datetext", "d%d" % i, text)

# --- grid filters: filter, then cell; the last byte picks the column ---
for i, (column, flt, cell) in enumerate([
        (2, "tom or jerry", "Tom Sawyer"), (2, "tomORjerry or", "jerry"), (3, " >  4294967294", "4294967295"),
        (3, "<=-1", " -2 "), (1, "ry p", "harry potter"), (0, "红楼", "红楼梦"), (4, "  THE ", "Of the Man")]):
    put("gridfilter", "f%d" % i, provided(flt, cell, tail=bytes([column])))

# --- .xlsx packages, as in the tests: the office-suite layout ---
CONTENT_TYPES = '<?xml version="1.0" encoding="UTF-8"?>\n<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>'
ROOT_RELS = '<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>'
WORKBOOK = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="false"/><sheets><sheet name="图书" sheetId="1" state="visible" r:id="rId3"/><sheet name="Other" sheetId="2" state="visible" r:id="rId2"/></sheets></workbook>'
WORKBOOK_RELS = '<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>'
STYLES = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="3"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd\\ hh:mm:ss"/><numFmt numFmtId="165" formatCode="0.00&quot;m&quot;"/><numFmt numFmtId="166" formatCode="[Red]0.00"/></numFmts><fonts count="1"><font><sz val="10"/><name val="宋体"/></font></fonts><cellXfs count="6"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="164"/><xf numFmtId="49"/><xf numFmtId="165"/><xf numFmtId="166"/></cellXfs></styleSheet>'
STRINGS = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4"><si><t>书号</t></si><si><r><rPr><b/></rPr><t>红楼</t></r><r><t xml:space="preserve">梦 </t></r></si><si><t>00123</t></si><si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh></si></sst>'
SHEET_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
SHEET_TAIL = '</worksheet>'
FIRST = SHEET_HEAD + '<sheetData><row r="1" spans="1:6"><c r="A1" t="s"><v>0</v></c><c r="F1" t="s"><v>3</v></c></row><row r="2"><c r="A2"><v>9787111111111</v></c><c r="B2" t="s"><v>1</v></c><c r="C2" s="1"><v>45292</v></c><c r="D2" s="2"><v>45292.5</v></c><c r="E2"><f>1+2</f><v>3</v></c><c r="F2" s="3" t="s"><v>2</v></c></row><row r="4"><c r="A4" t="str"><f>"合"&amp;"计"</f><v>合计</v></c><c r="B4" t="b"><v>1</v></c><c r="C4" t="e"><f>1/0</f><v>#DIV/0!</v></c><c t="inlineStr"><is><t>O\'Neil &amp; Co</t></is></c><c s="4"><v>7</v></c><c r="F4" s="5"><v>2.5</v></c><c r="G4" s="1"/></row></sheetData>' + SHEET_TAIL
OTHER = SHEET_HEAD + '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><f>SUM(1,2)</f><v>3</v></c></row></sheetData>' + SHEET_TAIL
PACKAGE = [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", ROOT_RELS), ("xl/workbook.xml", WORKBOOK),
           ("xl/_rels/workbook.xml.rels", WORKBOOK_RELS), ("xl/styles.xml", STYLES),
           ("xl/sharedStrings.xml", STRINGS), ("xl/worksheets/sheet1.xml", OTHER), ("xl/worksheets/sheet2.xml", FIRST)]


def zipped(parts, method):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as z:
        for name, text in parts:
            z.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), text.encode("utf-8"), compress_type=method)
    return buffer.getvalue()


put("xlsx", "calc_deflated.xlsx", zipped(PACKAGE, zipfile.ZIP_DEFLATED))
put("xlsx", "calc_stored.xlsx", zipped(PACKAGE, zipfile.ZIP_STORED))
put("xlsx", "one_sheet.xlsx", zipped([p for p in PACKAGE if p[0] != "xl/worksheets/sheet1.xml"], zipfile.ZIP_DEFLATED))


def parts_text(parts):
    return "".join("@@%s\n%s\n" % (name, text) for name, text in parts)


put("xlsx_parts", "calc", parts_text(PACKAGE))
put("xlsx_parts", "date1904", parts_text([(n, t.replace('date1904="false"', 'date1904="true"')) for n, t in PACKAGE]))

# --- .xls: xlwt as the tests use it ---
try:
    import datetime
    import xlwt
except ImportError:
    sys.exit("xlwt is missing: apt-get install python3-xlwt")
b = xlwt.Workbook(encoding="utf-8")
s = b.add_sheet("书目")
s.write(0, 0, "书名"); s.write(0, 1, "价格"); s.write(0, 2, "入库"); s.write(0, 3, "ISBN")
s.write(1, 0, "西游记"); s.write(1, 1, 0.5); s.write(1, 2, datetime.date(2023, 3, 9), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
s.write(1, 3, 9787020002207)
s.write(2, 0, "It's"); s.write(2, 1, 12.34)
s.write(2, 2, datetime.datetime(2024, 12, 31, 8, 5, 7), xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS"))
s.write(2, 3, 42); s.write(3, 0, True); s.write(4, 5, -7); s.write(5, 1, xlwt.Formula("B2*2"))
t = b.add_sheet("second")
t.write(0, 0, "x")
buffer = io.BytesIO()
b.save(buffer)
put("xls", "xlwt_books.xls", buffer.getvalue())
b = xlwt.Workbook(encoding="utf-8")
b.add_sheet("空").write(0, 0, "时间", xlwt.easyxf(num_format_str="HH:MM:SS"))
buffer = io.BytesIO()
b.save(buffer)
put("xls", "xlwt_small.xls", buffer.getvalue())
