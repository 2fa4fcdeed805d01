// Columns: the column widths of a list table, shared by the table, its view and every cell.
//
// Positions and the table's width are summed as whole numbers: each partial sum is truncated
// towards zero before the next width is added, so the lines between columns fall on whole points
// (widths 10.5, 10.5 and 20 give positions 0, 10, 20 and a width of 40). A plain value; copies are
// independent.
#pragma once

#include <utility>
#include <vector>

class Columns {
public:
    Columns() = default;
    explicit Columns(std::vector<float> widths) : m_widths(std::move(widths)) {}

    /// The width of column i. Throws OV4::OV4Exception "Invalid index supplied to RZ4Table" for an
    /// index at or past the number of columns.
    float getColumnWidth(unsigned long i) const;
    /// The x of column i's left edge: the truncated sum of the widths before it (0 for column 0).
    /// Throws as getColumnWidth.
    float getColumnPosition(unsigned long i) const;
    /// The truncated sum of every width.
    float getTotalWidth() const;
    unsigned long getColumnCount() const { return m_widths.size(); }

private:
    float sumBefore(unsigned long end) const;

    std::vector<float> m_widths;
};
