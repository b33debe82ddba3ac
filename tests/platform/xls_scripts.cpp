/*
 * Hands out small Python programs as text, for reading or making .xls workbooks. Each takes the
 * workbook path as its first argument: those using xlrd open it and print what they find, those
 * using xlwt save a new book there. The Python lines start at column zero because a raw literal
 * keeps every space and Python rejects an unexpected indent.
 */
#include "xls_scripts.h"

QString XlsScripts::ManyStrings()
{
    // Indexes count from zero, so a sheet of fewer than 5002 rows ends in an xlrd error with
    // nothing printed.
    return QStringLiteral(R"(
import sys, json, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([s.nrows, s.cell_value(0, 0), s.cell_value(4999, 1), s.cell_value(5000, 0), s.cell_value(5001, 0)]))
)");
}

QString XlsScripts::StyledValues()
{
    // Without formatting_info xlrd does not load the format and font lists that style() follows
    // from cell to font.
    return QStringLiteral(R"(
import sys, json, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
def style(r, c):
    xf = b.xf_list[s.cell_xf_index(r, c)]
    f = b.font_list[xf.font_index]
    return {"bold": f.bold, "weight": f.weight, "colour": f.colour_index,
            "pattern": xf.background.fill_pattern, "fill": xf.background.pattern_colour_index}
print(json.dumps({
  "names": b.sheet_names(),
  "values": [[s.cell_value(r, c) for c in range(s.ncols)] for r in range(s.nrows)],
  "isbnType": s.cell_type(2, 0),
  "header": style(0, 0), "mark": style(1, 1), "plain": style(1, 0),
  "fill22": list(b.colour_map[22])}, ensure_ascii=True))
)");
}

QString XlsScripts::XlwtBooks()
{
    // Counting from zero, row 3 stays empty and -7 stands alone at row 4, column 5, so a reader
    // meets gaps.
    return QStringLiteral(R"(
import sys, datetime, xlwt
b = xlwt.Workbook(encoding="utf-8")
s = b.add_sheet("书目")
day = xlwt.easyxf(num_format_str="YYYY-MM-DD")
stamp = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS")
s.write(0, 0, "书名"); s.write(0, 1, "价格"); s.write(0, 2, "入库"); s.write(0, 3, "ISBN")
s.write(1, 0, "西游记"); s.write(1, 1, 0.5); s.write(1, 2, datetime.date(2023, 3, 9), day); s.write(1, 3, 9787020002207)
s.write(2, 0, "It's"); s.write(2, 1, 12.34); s.write(2, 2, datetime.datetime(2024, 12, 31, 8, 5, 7), stamp); s.write(2, 3, 42)
s.write(4, 5, -7)
t = b.add_sheet("second")
t.write(0, 0, "x")
b.save(sys.argv[1])
)");
}

QString XlsScripts::XlwtMembers()
{
    return QStringLiteral(R"(
import sys, datetime, xlwt
b = xlwt.Workbook(encoding="utf-8")
s = b.add_sheet("会员")
s.write(0, 0, "姓名"); s.write(0, 1, "卡号"); s.write(0, 2, "办卡日期")
s.write(1, 0, "张三"); s.write(1, 1, 10001); s.write(1, 2, datetime.date(2022, 1, 5), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
s.write(2, 0, "李四"); s.write(2, 1, 10002.5)
s.write(3, 0, "王五"); s.write(3, 3, "旧的说明")
t = b.add_sheet("备注")
t.write(0, 0, "保留"); t.write(2, 1, 3.25)
b.save(sys.argv[1])
)");
}

QString XlsScripts::MarkFont()
{
    return QStringLiteral(R"(
import sys, json, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
f = b.font_list[b.xf_list[s.cell_xf_index(1, 3)].font_index]
print(json.dumps([f.bold, f.colour_index]))
)");
}

QString XlsScripts::LongTexts()
{
    // set(a).pop() yields one character, which describes the text only if it repeats a single
    // character; an empty text raises an error.
    return QStringLiteral(R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
a, b = s.cell_value(0, 0), s.cell_value(1, 0)
print(len(a), set(a).pop(), len(b), set(b).pop())
)");
}
