#pragma once
// The heaviest topics the help's limits admit, one of each kind, and the
// program's own longest: what the help benchmarks open (bench/HelpBench.cpp
// on the desktop; bench/web/help.mjs builds the same list for the page).

#include "vcl/HelpDocument.h"

#include <string>
#include <utility>
#include <vector>

namespace help_bench {

inline std::string Repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A table of `columns` with a header row and `rows` rows, every cell written.
inline std::string Table(std::size_t columns, std::size_t rows)
{
    return "|" + Repeated("h|", columns) + "\n|" + Repeated("---|", columns) + "\n"
        + Repeated("|" + Repeated("a|", columns) + "\n", rows);
}

// Name and body of each topic; every body is within kMaxTopicSize.
inline std::vector<std::pair<std::string, std::string>> HeaviestTopics()
{
    using namespace vcl::help;
    const std::size_t rows = kMaxTopicCells / kMaxTableColumns - 1;
    return {
        {"CellLimitOneTable", Table(kMaxTableColumns, rows)},
        {"CellLimitOneTableEmptyCells", "|" + Repeated("h|", kMaxTableColumns) + "\n|"
             + Repeated("---|", kMaxTableColumns) + "\n" + Repeated("|a|\n", rows)},
        {"CellLimitTwoTables", Table(kMaxTableColumns, rows / 2) + "\nТекст.\n\n" + Table(kMaxTableColumns, rows - rows / 2 - 1)},
        {"ElementLimitList", Repeated("-\n", kMaxTopicElements - 1)},
        {"ElementsOfText", Repeated("*а* **б** `в` [г](#F1) ", 500)},
        {"NestingLimitQuotes", Repeated(std::string(kMaxTopicNesting - 1, '>') + " *цитата* текст\n\n", 120)},
        {"PlainText", Repeated("Текст справки без разметки. ", 300) + "\n"},
    };
}

} // namespace help_bench
