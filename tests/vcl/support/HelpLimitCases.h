#pragma once
// Help files at and one past each limit a topic's document is held to
// (vcl/HelpDocument.h), and the tables that once froze a window: the same
// cases go through the reader and through the desktop's help window
// (tests/web/help.test.mjs builds the same ones for the page).

#include "vcl/HelpDocument.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace help_samples {

struct LimitCase {
    const char* name;
    std::string file;  // topic F1 starts on line 1, its text on line 2
    std::string limit; // the message's phrase of the limit passed; empty when accepted
    std::size_t line = 0;
    // Tables of more than 128 columns, which md4c reads as tables up to
    // 0.4.8 (Debian 12) and from 0.5.1 on (Debian 13) as paragraphs: the
    // case is refused as written only where md4c reads such a table.
    bool tableOver128Columns = false;
};

inline std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.name; }

// A table of `columns` with a header row and `rows` rows, each of which
// writes out `cellsPerRow` cells and leaves the rest empty.
inline std::string Table(std::size_t columns, std::size_t rows, std::size_t cellsPerRow)
{
    std::string table = "|";
    for (std::size_t c = 0; c < columns; ++c)
        table += "h|";
    table += "\n|";
    for (std::size_t c = 0; c < columns; ++c)
        table += "---|";
    table += "\n";
    for (std::size_t r = 0; r < rows; ++r) {
        table += "|";
        for (std::size_t c = 0; c < cellsPerRow; ++c)
            table += "a|";
        table += "\n";
    }
    return table;
}

inline std::string Repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Whether this md4c reads a table of more than 128 columns as one.
inline bool WideTablesAreTables()
{
    return vcl::help::RenderTopic("T", Table(129, 1, 1), {}, true).over == vcl::help::TopicLimit::Columns;
}

inline std::string Topic(const std::string& body) { return "#topic F1 Справка\n" + body; }

inline std::vector<LimitCase> LimitCases()
{
    using namespace vcl::help;
    const std::string columns = DescribeLimit(TopicLimit::Columns);
    const std::string cells = DescribeLimit(TopicLimit::Cells);
    const std::string elements = DescribeLimit(TopicLimit::Elements);
    const std::size_t widest = kMaxTableColumns;
    const std::size_t rowsAtCellLimit = kMaxTopicCells / widest - 1; // and the header row
    std::string items; // a list of as many elements as the limit admits: the list and its items
    for (std::size_t i = 1; i < kMaxTopicElements; ++i)
        items += "-\n";
    return {
        // The tables that froze the page's old reader, as they were written:
        // a delimiter row of single dashes, which CommonMark's tables do
        // not take, so that each is a paragraph of text.
        {"FrozeThePage2048Columns2700Rows",
         Topic("|" + Repeated("a|", 2048) + "\n|" + Repeated("-|", 2048) + "\n" + Repeated("|a\n", 2700)), {}},
        {"FrozeThePage200Columns2500Rows",
         Topic("|" + Repeated("a|", 200) + "\n|" + Repeated("-|", 200) + "\n" + Repeated("|a\n", 2500)), {}},
        // Written as tables: 2 048 columns, every row padded to them, 2 million cells.
        {"Header2048Columns1000Rows", Topic(Table(2048, 1000, 1)), columns, 2, true},
        {"Table200Columns2500Rows", Topic("Таблица:\n\n" + Table(200, 2500, 1)), columns, 4, true},
        {"Table128Columns2500Rows", Topic("Таблица:\n\n" + Table(128, 2500, 1)), columns, 4},
        {"TableAtTheColumnLimit", Topic(Table(widest, 2, 1)), {}},
        {"TableOneColumnPastIt", Topic("Текст.\n\n" + Table(widest + 1, 2, 1)), columns, 4},
        {"TableAtTheCellLimit", Topic(Table(widest, rowsAtCellLimit, 1)), {}},
        {"TableOneRowPastIt", Topic("Текст.\n\n" + Table(widest, rowsAtCellLimit + 1, 1)), cells, 4},
        {"TablesAtTheCellLimit", Topic(Table(widest, rowsAtCellLimit / 2, widest) + "\nТекст.\n\n"
                                       + Table(widest, rowsAtCellLimit - rowsAtCellLimit / 2 - 1, widest)), {}},
        {"TablesOneRowPastIt", Topic(Table(widest, rowsAtCellLimit / 2, widest) + "\nТекст.\n\n"
                                     + Table(widest, rowsAtCellLimit - rowsAtCellLimit / 2, widest)),
         cells, 7 + rowsAtCellLimit / 2},
        // What once held a window up for over a second: thousands of
        // emphases side by side, as md4c reads it.
        {"StarsAndUnderscores", Topic(Repeated("*_", 3900) + "x" + Repeated("_*", 3900) + "\n"), elements, 2},
        // Empty items hold no text: the line is found by cutting the text.
        {"ListAtTheElementLimit", Topic(items), {}},
        {"ListOneItemPastIt", Topic(items + "-\n"), elements, kMaxTopicElements + 1},
    };
}

} // namespace help_samples
